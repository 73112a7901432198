// The rayobj command: puts primitives into the object pool.
//
//   rayobj objname -create kind [-center x y z] [-radius r] [-normal x y z]
//          [-mov d] [-v0 x y z] [-v1 x y z] [-v2 x y z] [-material name]
//
// The options are those of commands/object_options.h.  The object name is not
// stored; it is the material name unless -material is given.  Each -create
// or -auxcreate starts another object of the kind that follows it; the
// call's one material serves them all.  A call is all or nothing: the
// objects are gathered aside and reach the pool only once every one of
// them is complete and there is room for all.  The result is the handle
// of each object made (commands/object_handles.h), in order: a list when
// there are several.

#include <cstdio>

#include "commands/commands.h"
#include "commands/object_handles.h"
#include "commands/object_options.h"
#include "commands/option_scanner.h"
#include "scene/console.h"
#include "scene/scene.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"
#include "trace/spatial_index.h"

static const char rayobj_usage[] =
    "Usage: rayobj objname -create plane -normal x y z -radius nr -material name  ";

// Checks everything the call will act on; sets the error result and
// returns TCL_ERROR if anything is wrong.
static int check_call(Tcl_Interp *interp, const object_call *call)
{
    if (call->objects.empty()) {
        return command_error(interp,
                             "rayobj: nothing to create: give -create or -auxcreate and a kind");
    }
    if (check_object_kinds(interp, "rayobj", call) != TCL_OK) return TCL_ERROR;
    int direct = 0, auxiliary = 0;
    for (const staged_object &staged : call->objects) {
        if (staged.auxiliary) {
            auxiliary++;
        } else {
            direct++;
        }
    }
    if (direct > direct_room()) {
        return command_error(
            interp, "rayobj: the object pool is full (%d objects made with -create)", aux_base);
    }
    if (auxiliary > aux_room()) {
        return command_error(interp,
                             "rayobj: the object pool is full (%d objects made with -auxcreate)",
                             max_objects - aux_base);
    }
    return TCL_OK;
}

int rayobj_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 1) return usage_error(interp, rayobj_usage);

    object_call call;
    if (scan_object_options(interp, argc, argv, &call) != TCL_OK) return TCL_ERROR;
    if (check_call(interp, &call) != TCL_OK) return TCL_ERROR;

    for (staged_object &staged : call.objects) {
        if (staged.auxiliary) chatter("AUUUUUUUUUUUUUUUX\n");
        scene_object *obj = &staged.record;
        complete_object(obj, find_object_kind(staged.kind.c_str()), &call);
        int slot = staged.auxiliary ? create_aux_object() : create_object();
        place_object(slot, obj);
        if (staged.auxiliary) request_index_rebuild();
        char handle[object_handle_size];
        format_object_handle(slot, handle);
        Tcl_AppendElement(interp, handle);
    }
    return TCL_OK;
}
