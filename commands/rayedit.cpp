// The rayedit command: changes or removes an object that rayobj made.
//
//   rayedit handle [-center x y z] [-radius r] [-normal x y z] [-mov d]
//           [-v0 x y z] [-v1 x y z] [-v2 x y z] [-material name]
//   rayedit handle -delete
//   rayedit meshhandle -delete
//   rayedit meshhandle ?-material name? ?-scale s? ?-translate x y z?
//           ?-rotate ax ay az?                      (commands/meshes.h)
//
// The options are rayobj's (commands/object_options.h), read into a copy of
// the object, which is completed as rayobj completes a new one: bounds,
// 1 / radius, triangle edges and the reflective shading follow the change,
// and an indexed object is indexed again before the next frame.  The
// object keeps its material unless -material names another.  A refused
// call changes nothing; the result is the handle.

#include <cstring>
#include <vector>

#include "commands/commands.h"
#include "commands/meshes.h"
#include "commands/object_handles.h"
#include "commands/object_options.h"
#include "commands/option_scanner.h"
#include "scene/scene.h"
#include "trace/mesh.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"
#include "trace/spatial_index.h"

static const char rayedit_usage[] =
    "Usage: rayedit handle ?-center x y z? ?-radius r? ?-normal x y z? ?-mov d? "
    "?-v0 x y z? ?-v1 x y z? ?-v2 x y z? ?-material name?  or  rayedit handle -delete";

// Whether the geometry that places an object in the index changed.
static int bounds_changed(const scene_object *a, const scene_object *b)
{
    return a->min_x != b->min_x || a->max_x != b->max_x || a->min_y != b->min_y ||
           a->max_y != b->max_y || a->min_z != b->min_z || a->max_z != b->max_z;
}

// Removes the object; an indexed one leaves the index before the next
// frame.
static int delete_object(Tcl_Interp *interp, int slot, int argc)
{
    if (argc != 3) {
        return command_error(interp, "rayedit: -delete takes no other options");
    }
    remove_object(slot);
    if (slot >= aux_base) request_index_rebuild();
    return TCL_OK;
}

int rayedit_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2) return usage_error(interp, rayedit_usage);
    if (is_mesh_handle(argv[1])) return rayedit_mesh(interp, argc, argv);
    int slot = find_object_handle(interp, "rayedit", argv[1]);
    if (slot < 0) return TCL_ERROR;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "-delete") == 0) return delete_object(interp, slot, argc);
    }
    if (object_pool[slot].kind == &mesh_kind) {
        return command_error(interp, "rayedit: %s is a mesh: change it through its mesh handle",
                             argv[1]);
    }

    // The object is staged as the call's one object, so the geometry
    // options write into its copy; the handle is not among the words.
    object_call call;
    call.takes_name = 0;
    call.changes_object = 1;
    scene_object *obj = &object_pool[slot];
    const object_kind *kind = kind_of_object(obj);
    call.objects.push_back(staged_object{*obj, kind->name, slot >= aux_base});
    std::vector<const char *> words(argv + 1, argv + argc);
    words[0] = "rayedit";
    if (scan_object_options(interp, argc - 1, words.data(), &call) != TCL_OK) return TCL_ERROR;
    if (call.objects.size() != 1) {
        return command_error(interp,
                             "rayedit: -create and -auxcreate make new objects: use rayobj");
    }
    if (check_object_kinds(interp, "rayedit", &call) != TCL_OK) return TCL_ERROR;

    scene_object *changed = &call.objects.front().record;
    complete_object(changed, kind, &call);
    int reindex = slot >= aux_base && bounds_changed(obj, changed);
    place_object(slot, changed);
    if (reindex) request_index_rebuild();
    Tcl_SetObjResult(interp, Tcl_NewStringObj(argv[1], -1));
    return TCL_OK;
}
