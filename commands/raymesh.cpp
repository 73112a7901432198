// The raymesh command: loads a Wavefront OBJ or PLY model as indexed
// triangles.
//
//   raymesh name -file model.obj|model.ply ?-material m? ?-scale s?
//           ?-translate x y z? ?-rotate ax ay az? ?-flat?
//
// The model becomes one indexed object of the mesh kind (trace/mesh.h),
// whatever its size: its triangles (faces of more corners are split into
// fans) in a store of their own, under a hierarchy of their own.  The
// model is scaled, then turned about x, then y, then z (degrees), then
// moved.  Triangles are shaded smooth, with the file's vertex normals or,
// for the corners that have none, normals made from the faces around each
// vertex weighted by their angle there; -flat shades each with its face
// normal (the right-hand side of v0 v1 v2).  Textured materials map the
// file's texture coordinates (the picture's lower left at 0 0, its upper
// right at 1 1, repeated outside); a triangle whose corners have none
// takes the picture's upper left corner at v0, its top edge along v0 v1
// and its left edge along v0 v2, as rayobj's triangles do.  The material
// is "default" unless -material names one; the name word is not stored.
// The file is read and checked whole before anything reaches the pool: a
// bad file, or a pool without room for one more indexed object, is
// refused with nothing made.  The result is the mesh's handle
// (commands/meshes.h).
//
// rayedit places the mesh again with another scale, turn or move (each
// option it is not given keeps its value) by rewriting the placement in
// its object's record: its triangles and their hierarchy stay as built;
// only the scene's index, which holds the mesh's box, is built again
// before the next frame.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "commands/commands.h"
#include "commands/meshes.h"
#include "commands/object_options.h"
#include "commands/option_scanner.h"
#include "scene/mesh_model.h"
#include "scene/scene.h"
#include "scene/vec.h"
#include "trace/mesh.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"
#include "trace/spatial_index.h"

namespace {

const char raymesh_usage[] =
    "Usage: raymesh name -file model.obj|model.ply ?-material name? ?-scale s? "
    "?-translate x y z? ?-rotate ax ay az? ?-flat?";

// Where a mesh's model is placed: scaled, turned about x, y, z (degrees),
// moved.
struct mesh_placement {
    float scale = 1;
    float translate[3] = {0, 0, 0};
    float rotate[3] = {0, 0, 0};
};

// One loaded mesh: its object's slot and the generation that names it
// there, and the placement as the script gave it (rayedit starts from it).
struct mesh_entry {
    int slot;
    uint32_t generation;
    mesh_placement placement;
};

// The meshes one interpreter made, by number.
struct mesh_registry {
    int last_number = 0;
    std::map<int, mesh_entry> meshes;
};

const char registry_key[] = "raytracer meshes";

void free_registry(ClientData data, Tcl_Interp *) { delete static_cast<mesh_registry *>(data); }

mesh_registry *registry_of(Tcl_Interp *interp)
{
    auto *registry = static_cast<mesh_registry *>(Tcl_GetAssocData(interp, registry_key, nullptr));
    if (!registry) {
        registry = new mesh_registry;
        Tcl_SetAssocData(interp, registry_key, free_registry, registry);
    }
    return registry;
}

enum { option_file, option_material, option_scale, option_translate, option_rotate, option_flat };

const scan_option mesh_options[] = {
    {"-file", scan_text, 0},        {"-material", scan_text, 0}, {"-scale", scan_floats, 1},
    {"-translate", scan_floats, 3}, {"-rotate", scan_floats, 3}, {"-flat", scan_flag, 0},
};

// The words of a raymesh call, or of a rayedit call on a mesh (which
// starts from the mesh's placement and refuses -file and -flat).
struct mesh_call {
    std::string name, file, material;
    int name_given = 0, file_given = 0, material_given = 0, flat = 0;
    mesh_placement placement;
    int placement_given = 0;
};

scan_result mesh_option(void *ctx, Tcl_Interp *, int option, scan_target *target)
{
    mesh_call *call = static_cast<mesh_call *>(ctx);
    switch (option) {
    case option_file:
        call->file_given = 1;
        target->text = &call->file;
        break;
    case option_material:
        call->material_given = 1;
        target->text = &call->material;
        break;
    case option_scale: target->floats = &call->placement.scale; break;
    case option_translate: target->floats = call->placement.translate; break;
    case option_rotate: target->floats = call->placement.rotate; break;
    default: call->flat = 1; break;
    }
    call->placement_given |=
        option == option_scale || option == option_translate || option == option_rotate;
    return scan_continue;
}

scan_result mesh_positional(void *ctx, Tcl_Interp *interp, const char *word)
{
    mesh_call *call = static_cast<mesh_call *>(ctx);
    if (call->name_given) {
        command_error(interp, "raymesh: extra word \"%s\": the mesh is already named \"%s\"", word,
                      call->name.c_str());
        return scan_failed;
    }
    call->name = word;
    call->name_given = 1;
    return scan_continue;
}

// Checks what a call would apply besides the file: the material name's
// length and the scale.  command names the call in messages.
int check_mesh_call(Tcl_Interp *interp, const char *command, const mesh_call &call)
{
    if (call.material.size() > name_size - 1) {
        return command_error(interp, "%s: name \"%s\" is longer than %d characters", command,
                             call.material.c_str(), name_size - 1);
    }
    if (!(call.placement.scale > 0)) {
        return command_error(interp, "%s: -scale must be greater than 0, got %g", command,
                             static_cast<double>(call.placement.scale));
    }
    return TCL_OK;
}

// Turns about x, then y, then z by the angles in degrees.
struct rotation {
    float m[3][3];

    explicit rotation(const float degrees[3])
    {
        const double k = M_PI / 180;
        const double cx = std::cos(degrees[0] * k), sx = std::sin(degrees[0] * k);
        const double cy = std::cos(degrees[1] * k), sy = std::sin(degrees[1] * k);
        const double cz = std::cos(degrees[2] * k), sz = std::sin(degrees[2] * k);
        const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
        const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
        const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
        double yx[3][3], zyx[3][3];
        multiply(ry, rx, yx);
        multiply(rz, yx, zyx);
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) m[i][j] = static_cast<float>(zyx[i][j]);
        }
    }
    static void multiply(const double a[3][3], const double b[3][3], double out[3][3])
    {
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
            }
        }
    }
    vec3 apply(const vec3 &p) const
    {
        return vec3{m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z,
                    m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                    m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
    }
};

// Writes the placement into a mesh object's record.
void place_mesh_object(const mesh_placement &at, scene_object *record)
{
    const rotation turn(at.rotate);
    place_mesh(record, turn.m, at.scale, vec3{at.translate[0], at.translate[1], at.translate[2]});
}

// Whether a mesh's object is still where raymesh put it (not removed by
// its slot's handle, its slot not taken by another object, the pool not
// emptied by a reset).
int mesh_live(const mesh_entry &mesh)
{
    const scene_object *obj = &object_pool[mesh.slot];
    return obj->generation == mesh.generation && obj->kind == &mesh_kind;
}

}  // namespace

int is_mesh_handle(const char *word)
{
    if (std::strncmp(word, "mesh", 4) != 0 || word[4] == '\0') return 0;
    int digits = 0;
    for (const char *p = word + 4; *p; p++, digits++) {
        if (*p < '0' || *p > '9') return 0;
    }
    return digits <= 9;  // an int
}

int raymesh_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 1) return usage_error(interp, raymesh_usage);
    mesh_call call;
    const scan_handlers handlers = {mesh_option, mesh_positional};
    if (option_scanner(interp, argc, argv, mesh_options,
                       sizeof mesh_options / sizeof mesh_options[0], &handlers, &call) != TCL_OK) {
        return TCL_ERROR;
    }
    if (!call.file_given) return command_error(interp, "raymesh: -file model.obj is missing");
    if (check_mesh_call(interp, "raymesh", call) != TCL_OK) return TCL_ERROR;

    if (aux_room() == 0) {
        return command_error(interp, "raymesh: the pool's %d indexed objects are all taken",
                             max_objects - aux_base);
    }
    mesh_model model;
    std::string error;
    if (!read_mesh_file(call.file.c_str(), &model, &error)) {
        return command_error(interp, "raymesh: %s", error.c_str());
    }
    std::shared_ptr<const mesh_shape> shape = make_mesh_shape(model, call.flat);
    model = mesh_model{};

    object_call material_call;
    material_call.command = "raymesh";
    material_call.material_given = 1;
    material_call.material_name = call.material_given ? call.material : "default";
    const int slot = create_aux_object();
    scene_object record{};
    record.mesh = shape.get();
    place_mesh_object(call.placement, &record);
    complete_object(&record, &mesh_kind, &material_call);
    place_object(slot, &record);
    own_mesh(slot, std::move(shape));
    request_index_rebuild();

    mesh_registry *registry = registry_of(interp);
    const int number = ++registry->last_number;
    registry->meshes[number] = mesh_entry{slot, object_pool[slot].generation, call.placement};
    char handle[32];
    std::snprintf(handle, sizeof handle, "mesh%d", number);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(handle, -1));
    return TCL_OK;
}

int rayedit_mesh(Tcl_Interp *interp, int argc, const char **argv)
{
    mesh_registry *registry = registry_of(interp);
    const int number = std::atoi(argv[1] + 4);
    auto found = registry->meshes.find(number);
    if (found == registry->meshes.end()) {
        if (number > 0 && number <= registry->last_number) {
            return command_error(interp, "rayedit: mesh %s was deleted", argv[1]);
        }
        return command_error(interp, "rayedit: no mesh %s", argv[1]);
    }
    mesh_entry &mesh = found->second;
    if (argc == 3 && std::strcmp(argv[2], "-delete") == 0) {
        if (mesh_live(mesh)) remove_object(mesh.slot);
        registry->meshes.erase(found);
        request_index_rebuild();
        return TCL_OK;
    }

    // The mesh's handle is not among the words the scanner reads.
    mesh_call call;
    call.placement = mesh.placement;
    std::vector<const char *> words(argv + 1, argv + argc);
    words[0] = "rayedit";
    const scan_handlers handlers = {mesh_option, nullptr};
    if (option_scanner(interp, argc - 1, words.data(), mesh_options,
                       sizeof mesh_options / sizeof mesh_options[0], &handlers, &call) != TCL_OK) {
        return TCL_ERROR;
    }
    if (call.file_given || call.flat || argc == 2) {
        return command_error(interp,
                             "rayedit: a mesh takes -delete, or any of -material name, -scale s, "
                             "-translate x y z and -rotate ax ay az");
    }
    if (check_mesh_call(interp, "rayedit", call) != TCL_OK) return TCL_ERROR;
    if (!mesh_live(mesh)) {
        return command_error(interp, "rayedit: mesh %s was deleted through its object's handle",
                             argv[1]);
    }

    object_call material_call;
    material_call.command = "rayedit";
    material_call.changes_object = 1;
    material_call.material_given = call.material_given;
    material_call.material_name = call.material;
    mesh.placement = call.placement;
    scene_object record = object_pool[mesh.slot];
    place_mesh_object(mesh.placement, &record);
    complete_object(&record, &mesh_kind, &material_call);
    place_object(mesh.slot, &record);
    if (call.placement_given) request_index_rebuild();
    Tcl_SetObjResult(interp, Tcl_NewStringObj(argv[1], -1));
    return TCL_OK;
}
