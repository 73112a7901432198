// The raycam command: eye, target, field of view and fog.
//
//   raycam [-from x y z] [-lookat x y z] [-fog_color r g b]
//          [-fog_start t] [-fog_depth n] [-fov degrees]
//
// Eye and target are kept between calls, and every call re-aims the
// camera at them, so a call that only changes the fog keeps the view.  A
// refused call changes nothing: the values are gathered in a copy.

#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "commands/option_scanner.h"
#include "scene/camera.h"

static const char raycam_usage[] =
    "Usage: raycam -from x y z -lookat x y z -fog_color r g b -fog_start n -fog_depth n "
    "-fov degrees";

enum {
    option_from,
    option_lookat,
    option_fog_color,
    option_fog_start,
    option_fog_depth,
    option_fov,
};

// In the order an unknown option's message lists them.  -fog_depth is
// stored as its reciprocal, the fog weight per unit of distance.
static const scan_option raycam_options[] = {
    {"-from", scan_floats, 3},          {"-lookat", scan_floats, 3},
    {"-fog_color", scan_floats, 3},     {"-fog_start", scan_floats, 1},
    {"-fog_depth", scan_reciprocal, 0}, {"-fov", scan_floats, 1},
};
static const int raycam_option_count = sizeof raycam_options / sizeof raycam_options[0];

// The script-set values as the call leaves them.
struct raycam_call {
    vec3 from, lookat, fog_color;
    float fog_start, fog_scale;
    int aimed;  // -from or -lookat was given
    float fov;  // vertical field of view in degrees, when fov_given
    bool fov_given;
};

static scan_result raycam_option(void *ctx, Tcl_Interp *, int option, scan_target *target)
{
    raycam_call *call = static_cast<raycam_call *>(ctx);
    switch (option) {
    case option_fog_start: target->floats = &call->fog_start; break;
    case option_fog_depth: target->floats = &call->fog_scale; break;
    case option_from:
        target->floats = &call->from.x;
        call->aimed = 1;
        break;
    case option_fog_color: target->floats = &call->fog_color.x; break;
    case option_lookat:
        target->floats = &call->lookat.x;
        call->aimed = 1;
        break;
    case option_fov:
        target->floats = &call->fov;
        call->fov_given = true;
        break;
    }
    return scan_continue;
}

// The eye moves to the stored point and looks at the stored target.  When
// the two coincide, or the view runs along the up reference (or a point is
// not a number), the camera stays as it was and a warning says why; the
// call still succeeds, since the fog it set is valid.
int raycam_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 1) return usage_error(interp, raycam_usage);

    raycam_call call = {camera_from, camera_lookat, fog_color, fog_start, fog_scale, 0, 0, false};
    const scan_handlers handlers = {raycam_option, nullptr};
    if (option_scanner(interp, argc, argv, raycam_options, raycam_option_count, &handlers, &call) !=
        TCL_OK) {
        return TCL_ERROR;
    }
    if (call.fov_given && !(call.fov > 0 && call.fov < 180)) {
        // The last -fov given is the one that counts.
        const char *word = "";
        for (int i = 1; i + 1 < argc; i++) {
            if (std::strcmp(argv[i], "-fov") == 0) word = argv[i + 1];
        }
        Tcl_SetObjResult(interp,
                         Tcl_ObjPrintf("raycam: -fov expects an angle in degrees between 0 and "
                                       "180 (both excluded), got \"%s\"",
                                       word));
        return TCL_ERROR;
    }
    if (call.fov_given) set_field_of_view(call.fov);
    camera_from = call.from;
    camera_lookat = call.lookat;
    fog_color = call.fog_color;
    fog_start = call.fog_start;
    fog_scale = call.fog_scale;
    if (call.aimed) camera_aimed = 1;

    const vec3 previous_from = current_camera->from;
    current_camera->from = camera_from;
    if (look_at(current_camera, &camera_lookat)) return TCL_OK;

    current_camera->from = previous_from;
    const vec3 &from = camera_from;
    const vec3 &at = camera_lookat;
    if (at.x == from.x && at.y == from.y && at.z == from.z) {
        std::fprintf(stderr,
                     "raycam: eye and target are the same point (%g, %g, %g); "
                     "the camera keeps its previous position and direction\n",
                     at.x, at.y, at.z);
    } else {
        std::fprintf(stderr,
                     "raycam: the view from (%g, %g, %g) to (%g, %g, %g) runs along the up "
                     "axis or is not a number; the camera keeps its previous position and "
                     "direction\n",
                     from.x, from.y, from.z, at.x, at.y, at.z);
    }
    return TCL_OK;
}
