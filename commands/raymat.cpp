// The raymat command: appends a named material to the material table.
//
//   raymat name [-color r g b] [-self_ilum w] [-reflect f] [-texture tex]
//          [-envtexture tex] [-radial n] [-radbright f] [-badshadows]
//
// The name may stand before, between or after the options; "-selfilum",
// the spelling of the usage line, is "-self_ilum".  Textures are found by
// the names raytex gave them, so they must exist first.  A refused call
// prints nothing and appends nothing.

#include <climits>
#include <cstdio>
#include <string>

#include "commands/commands.h"
#include "commands/option_scanner.h"
#include "scene/console.h"
#include "scene/scene.h"

static const char raymat_usage[] =
    "Usage: raymat materialname -color r g b -radbright 1 -selfilum factor -reflect factor "
    "-texture name -radial nr -envtexture name -badshadows";

enum {
    option_color,
    option_self_ilum,
    option_reflect,
    option_texture,
    option_envtexture,
    option_radial,
    option_radbright,
    option_badshadows,
    option_selfilum,
};

// In the order an unknown option's message lists them.
static const scan_option raymat_options[] = {
    {"-color", scan_floats, 3},     {"-self_ilum", scan_floats, 1}, {"-reflect", scan_floats, 1},
    {"-texture", scan_text, 0},     {"-envtexture", scan_text, 0},  {"-radial", scan_floats, 1},
    {"-radbright", scan_floats, 1}, {"-badshadows", scan_flag, 0},  {"-selfilum", scan_floats, 1},
};
static const int raymat_option_count = sizeof raymat_options / sizeof raymat_options[0];

// Which textures the material uses: -texture sets 1, each -envtexture
// adds 2.  1 uses the surface texture, 2 the environment texture, 3 both;
// any other value neither.
enum {
    choice_texture = 1,
    choice_envtexture = 2,
    choice_both = 3,
};

// What the options gather, with the values a bare name gets.
struct raymat_call {
    std::string name;
    int name_given = 0;
    vec3 color = {1, 1, 1};
    float radial = 0;  // stored truncated toward zero
    float radbright = 0;
    float self_ilum = 0;
    float reflect = 0;
    int bad_shadows = 0;
    std::string texture_name;
    std::string envtexture_name;
    int texture_choice = 0;
};

static scan_result raymat_option(void *ctx, Tcl_Interp *, int option, scan_target *target)
{
    raymat_call *call = static_cast<raymat_call *>(ctx);
    switch (option) {
    case option_color: target->floats = &call->color.x; break;
    case option_radial: target->floats = &call->radial; break;
    case option_radbright: target->floats = &call->radbright; break;
    case option_badshadows: call->bad_shadows = 1; break;
    case option_self_ilum:
    case option_selfilum: target->floats = &call->self_ilum; break;
    case option_reflect: target->floats = &call->reflect; break;
    case option_texture:
        call->texture_choice = choice_texture;
        target->text = &call->texture_name;
        break;
    case option_envtexture:
        call->texture_choice += choice_envtexture;
        target->text = &call->envtexture_name;
        break;
    }
    return scan_continue;
}

// The one word that is no option and no value names the material; a
// second such word (a stray number after "-color r g b", say) is refused.
static scan_result raymat_positional(void *ctx, Tcl_Interp *interp, const char *word)
{
    raymat_call *call = static_cast<raymat_call *>(ctx);
    if (call->name_given) {
        command_error(interp, "raymat: extra word \"%s\": the material is already named \"%s\"",
                      word, call->name.c_str());
        return scan_failed;
    }
    call->name = word;
    call->name_given = 1;
    return scan_continue;
}

// A float truncated toward zero; values beyond the int range are clamped
// and a non-number gives 0.
static int truncate_to_int(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

// Index of a texture the material uses.  A name in no table leaves the
// material without that texture (entry 0), with a warning.
static int used_texture(const std::string &texture, const char *option)
{
    int index = find_texture(texture.c_str());
    if (index >= 0) return index;
    std::fprintf(stderr, "raymat: no texture named \"%s\" (%s); the material goes without it\n",
                 texture.c_str(), option);
    return 0;
}

static int check_name(Tcl_Interp *interp, const std::string &name, const char *what)
{
    if (name.size() <= name_size - 1) return TCL_OK;
    return command_error(interp, "raymat: %s \"%s\" is longer than %d characters", what,
                         name.c_str(), name_size - 1);
}

int raymat_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 1) return usage_error(interp, raymat_usage);

    raymat_call call;
    const scan_handlers handlers = {raymat_option, raymat_positional};
    if (option_scanner(interp, argc, argv, raymat_options, raymat_option_count, &handlers, &call) !=
        TCL_OK) {
        return TCL_ERROR;
    }

    if (!call.name_given) return command_error(interp, "raymat: no material name given");
    if (check_name(interp, call.name, "material name") != TCL_OK ||
        check_name(interp, call.texture_name, "texture name") != TCL_OK ||
        check_name(interp, call.envtexture_name, "texture name") != TCL_OK) {
        return TCL_ERROR;
    }
    if (material_count >= max_materials) {
        return command_error(interp, "raymat: the material table is full (%d materials)",
                             max_materials);
    }

    chatter("material %s\n", call.name.c_str());
    chatter("color %f %f %f ref %f self %f \n", call.color.x, call.color.y, call.color.z,
            call.reflect, call.self_ilum);
    chatter("%d %d\n", find_texture(call.texture_name.c_str()), call.texture_choice);

    int uses_texture = call.texture_choice == choice_texture || call.texture_choice == choice_both;
    int uses_envtexture =
        call.texture_choice == choice_envtexture || call.texture_choice == choice_both;
    int texture_index = uses_texture ? used_texture(call.texture_name, "-texture") : 0;
    int envtexture_index = uses_envtexture ? used_texture(call.envtexture_name, "-envtexture") : 0;

    material *mat =
        create_material(call.color.x, call.color.y, call.color.z, call.self_ilum, texture_index,
                        envtexture_index, call.reflect, call.name.c_str());
    mat->radial = truncate_to_int(call.radial);
    mat->radbright = call.radbright;
    if (call.bad_shadows) mat->shadow_ids = 0;
    // The surface texture's slot picks the batch its quads are drawn in;
    // only a material that has the surface texture gets one.
    mat->texture_id = texture_table[texture_index].texture_id;
    return TCL_OK;
}
