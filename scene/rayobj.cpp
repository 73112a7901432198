// The rayobj command: puts primitives into the object pool.
//
//   rayobj objname -create kind [-center x y z] [-radius r] [-normal x y z]
//          [-mov d] [-v0 x y z] [-v1 x y z] [-v2 x y z] [-material name]
//
// The object name is not stored; it is the default material name.  Each
// -create or -auxcreate starts another object of the kind that follows it;
// the call's one material name serves them all.  A call is all or nothing:
// the objects are gathered aside and reach the pool only once every one of
// them is complete and there is room for all.

#include <cstdio>
#include <deque>
#include <string>

#include "app/option_scanner.h"
#include "scene/commands.h"
#include "scene/scene.h"
#include "trace/primitives.h"
#include "trace/shading.h"
#include "trace/spatial_index.h"

static const char rayobj_usage[] =
    "Usage: rayobj objname -create plane -normal x y z -radius nr -material name  ";

enum {
    option_normal,
    option_center,
    option_v0,
    option_v1,
    option_v2,
    option_create,
    option_auxcreate,
    option_material,
    option_mov,
    option_radius,
};

// Compared in this order.
static const scan_option rayobj_options[] = {
    {"-normal", scan_floats, 3},
    {"-center", scan_floats, 3},
    {"-v0", scan_floats, 3},
    {"-v1", scan_floats, 3},
    {"-v2", scan_floats, 3},
    {"-create", scan_immediate, 0},     // arms the kind word
    {"-auxcreate", scan_immediate, 0},  // arms the kind word
    {"-material", scan_text, 0},
    {"-mov", scan_floats, 1},
    {"-radius", scan_floats, 1},
};
static const int rayobj_option_count = sizeof rayobj_options / sizeof rayobj_options[0];

// One object of the call, before it reaches the pool.
struct staged_object {
    scene_object record;  // zeroed, then the geometry the options give
    std::string kind;     // the word after its -create / -auxcreate
    int auxiliary;
};

struct rayobj_call {
    // A deque: adding an object never moves the ones before it.
    std::deque<staged_object> objects;
    std::string name;  // object name or -material value: the last one given
    int material_given = 0;
    int material_warned = 0;
};

// Where a numeric option writes in the current (latest) object.
static float *option_destination(scene_object *obj, int option)
{
    switch (option) {
    case option_normal: return &obj->normal.x;
    case option_center: return &obj->center.x;
    case option_v0: return &obj->v0.x;
    case option_v1: return &obj->v1.x;
    case option_v2: return &obj->v2.x;
    case option_mov: return &obj->mov;
    default: return &obj->radius;
    }
}

static scan_result rayobj_option(void *ctx, Tcl_Interp *interp, int option, scan_target *target)
{
    rayobj_call *call = static_cast<rayobj_call *>(ctx);
    if (option == option_create || option == option_auxcreate) {
        call->objects.push_back(staged_object{scene_object{}, std::string(),
                                              option == option_auxcreate});
        target->text = &call->objects.back().kind;
        return scan_continue;
    }
    if (option == option_material) {
        call->material_given = 1;
        target->text = &call->name;
        return scan_continue;
    }
    if (call->objects.empty()) {
        command_error(interp,
                      "rayobj: %s comes before -create or -auxcreate: there is no object to set",
                      rayobj_options[option].name);
        return scan_failed;
    }
    target->floats = option_destination(&call->objects.back().record, option);
    return scan_continue;
}

static scan_result rayobj_positional(void *ctx, Tcl_Interp *, const char *word)
{
    static_cast<rayobj_call *>(ctx)->name = word;
    return scan_continue;
}

// The material named by the call's name buffer.  A name in no table gives
// the all-zero material, drawn black, with one warning per call: a
// forgotten raymat should be easy to see.
static const material *named_material(rayobj_call *call)
{
    int index = find_material(call->name.c_str());
    if (index >= 0) return &material_table[index];
    if (!call->material_warned) {
        std::fprintf(stderr, "rayobj: no material named \"%s\"; the object is drawn black\n",
                     call->name.c_str());
        call->material_warned = 1;
    }
    return &missing_material;
}

// Fills in what an object's kind and material decide, in this order:
// slots and material by kind, bounds (spheres and cubes), the -material
// override, 1 / radius, the shading, the triangle edges.  Reflectiveness
// is decided here once; a later material does not change the object.
static void complete_object(scene_object *obj, const object_kind *kind, rayobj_call *call)
{
    obj->intersect = kind->intersect;
    obj->surface_normal = kind->surface_normal;
    obj->texture_coords = kind->texture_coords;
    obj->material = kind->uses_default_material ? default_material : named_material(call);
    if (kind->has_bounds) {
        obj->min_x = obj->center.x - obj->radius;
        obj->max_x = obj->center.x + obj->radius;
        obj->min_z = obj->center.z - obj->radius;
        obj->max_z = obj->center.z + obj->radius;
        obj->min_y = obj->center.y - obj->radius;
        obj->max_y = obj->center.y + obj->radius;
    }
    if (call->material_given) obj->material = named_material(call);
    obj->inverse_radius = 1 / obj->radius;
    obj->shade = plain_shade;
    if (obj->material->reflect != 0) {
        obj->shade = reflective_shade;
        std::printf("REFLECTIF OBJ !!!");
    }
    obj->edge1 = vec3{obj->v1.x - obj->v0.x, obj->v1.y - obj->v0.y, obj->v1.z - obj->v0.z};
    obj->edge2 = vec3{obj->v2.x - obj->v0.x, obj->v2.y - obj->v0.y, obj->v2.z - obj->v0.z};
}

// Checks everything the call will act on; sets the error result and
// returns TCL_ERROR if anything is wrong.
static int check_call(Tcl_Interp *interp, const rayobj_call *call)
{
    if (call->objects.empty()) {
        return command_error(interp,
                             "rayobj: nothing to create: give -create or -auxcreate and a kind");
    }
    int direct = 0, auxiliary = 0;
    for (const staged_object &staged : call->objects) {
        const char *option = staged.auxiliary ? "-auxcreate" : "-create";
        if (staged.kind.empty()) {
            return command_error(interp,
                                 "rayobj: %s needs a kind: plane, disc, sphere, cube or triangle",
                                 option);
        }
        if (!find_object_kind(staged.kind.c_str())) {
            return command_error(interp,
                                 "rayobj: unknown kind \"%s\" after %s: "
                                 "use plane, disc, sphere, cube or triangle",
                                 staged.kind.c_str(), option);
        }
        if (staged.auxiliary) {
            auxiliary++;
        } else {
            direct++;
        }
    }
    if (call->name.size() > name_size - 1) {
        return command_error(interp, "rayobj: name \"%s\" is longer than %d characters",
                             call->name.c_str(), name_size - 1);
    }
    if (direct > aux_base - object_count) {
        return command_error(interp,
                             "rayobj: the object pool is full (%d objects made with -create)",
                             aux_base);
    }
    if (auxiliary > max_objects - aux_object_count) {
        return command_error(interp,
                             "rayobj: the object pool is full (%d objects made with -auxcreate)",
                             max_objects - aux_base);
    }
    return TCL_OK;
}

// Every object of the call is completed the same way, with the call's one
// name buffer as its material name.
int rayobj_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 1) return usage_error(interp, rayobj_usage);

    rayobj_call call;
    const scan_handlers handlers = {rayobj_option, rayobj_positional};
    if (option_scanner(interp, argc, argv, rayobj_options, rayobj_option_count, &handlers, &call) !=
        TCL_OK) {
        return TCL_ERROR;
    }
    if (check_call(interp, &call) != TCL_OK) return TCL_ERROR;

    for (staged_object &staged : call.objects) {
        if (staged.auxiliary) std::printf("AUUUUUUUUUUUUUUUX\n");
        scene_object *obj = &staged.record;
        complete_object(obj, find_object_kind(staged.kind.c_str()), &call);
        int slot = staged.auxiliary ? create_aux_object() : create_object();
        object_pool[slot] = *obj;
        if (staged.auxiliary) request_index_rebuild();
    }
    return TCL_OK;
}
