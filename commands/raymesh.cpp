// The raymesh command: loads a Wavefront OBJ or PLY model as indexed
// triangles.
//
//   raymesh name -file model.obj|model.ply ?-material m? ?-scale s?
//           ?-translate x y z? ?-rotate ax ay az? ?-flat?
//
// Each triangle of the model (faces of more corners are split into fans)
// becomes an indexed object, as rayobj -auxcreate triangle makes one.
// Vertices are scaled, then turned about x, then y, then z (degrees), then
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
// bad file or a model larger than the room left is refused with nothing
// made.  The result is the mesh's handle (commands/meshes.h).
//
// The mesh keeps its model as read, so rayedit can place it again with
// another scale, turn or move (each option it is not given keeps its
// value): every triangle's vertices are written anew from the model, and
// the index is built again before the next frame.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "commands/commands.h"
#include "commands/meshes.h"
#include "commands/object_options.h"
#include "commands/option_scanner.h"
#include "scene/mesh_model.h"
#include "scene/scene.h"
#include "scene/vec.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"
#include "trace/spatial_index.h"

namespace {

const char raymesh_usage[] =
    "Usage: raymesh name -file model.obj|model.ply ?-material name? ?-scale s? "
    "?-translate x y z? ?-rotate ax ay az? ?-flat?";

struct mesh_slot {
    int slot;
    uint32_t generation;
};

// Where a mesh's model is placed: scaled, turned about x, y, z (degrees),
// moved.
struct mesh_placement {
    float scale = 1;
    float translate[3] = {0, 0, 0};
    float rotate[3] = {0, 0, 0};
};

// One loaded mesh: its model as read (the corners' normals already made
// where the file gave none), where it is placed, and the slots of its
// triangles in the model's order.
struct mesh_entry {
    mesh_model model;
    std::vector<vec3> corner_normals;  // three per triangle, unit length; empty when flat
    mesh_placement placement;
    std::vector<mesh_slot> slots;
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

vec3 unit_or_zero(vec3 v)
{
    const float length = std::sqrt(vdot(v, v));
    return length > 0 ? vscale(v, 1 / length) : vec3{0, 0, 0};
}

// The angle at a between the edges to b and c.
float corner_angle(const vec3 &a, const vec3 &b, const vec3 &c)
{
    vec3 e1 = unit_or_zero(vsub(b, a)), e2 = unit_or_zero(vsub(c, a));
    float cosine = vdot(e1, e2);
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine)));
}

// Per position: the unit sum of the face normals around it, each weighted
// by the face's angle at the position.
std::vector<vec3> angle_weighted_normals(const std::vector<vec3> &positions,
                                         const std::vector<mesh_corner> &corners)
{
    std::vector<vec3> sum(positions.size(), vec3{0, 0, 0});
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        const int i[3] = {corners[t].position, corners[t + 1].position, corners[t + 2].position};
        const vec3 &a = positions[i[0]], &b = positions[i[1]], &c = positions[i[2]];
        vec3 face = unit_or_zero(vcross(vsub(b, a), vsub(c, a)));
        sum[i[0]] = vadd(sum[i[0]], vscale(face, corner_angle(a, b, c)));
        sum[i[1]] = vadd(sum[i[1]], vscale(face, corner_angle(b, c, a)));
        sum[i[2]] = vadd(sum[i[2]], vscale(face, corner_angle(c, a, b)));
    }
    for (vec3 &n : sum) n = unit_or_zero(n);
    return sum;
}

// The unit normal each corner shades with, in the model's own frame: the
// file's, or the angle-weighted one where the file gave none (or a zero
// vector).  A turn and a uniform scale keep angles, so these turn with
// the model.
std::vector<vec3> make_corner_normals(const mesh_model &model)
{
    std::vector<vec3> made;
    std::vector<vec3> normals(model.corners.size());
    for (size_t k = 0; k < model.corners.size(); k++) {
        const mesh_corner &c = model.corners[k];
        vec3 n = c.normal >= 0 ? unit_or_zero(model.normals[c.normal]) : vec3{0, 0, 0};
        if (vdot(n, n) == 0) {
            if (made.empty()) made = angle_weighted_normals(model.positions, model.corners);
            n = made[c.position];
        }
        normals[k] = n;
    }
    return normals;
}

// The texels of a triangle's corners: the file's coordinates (v up, so
// row 0, the picture's top, is at v = 1), or the fixed corners of a
// rayobj triangle when any corner has none.
void corner_texels(const mesh_model &model, const mesh_corner *c, mesh_texel texels[3])
{
    if (c[0].texcoord < 0 || c[1].texcoord < 0 || c[2].texcoord < 0) {
        texels[0] = mesh_texel{0, 0};
        texels[1] = mesh_texel{texture_size, 0};
        texels[2] = mesh_texel{0, texture_size};
        return;
    }
    for (int k = 0; k < 3; k++) {
        const mesh_texcoord &t = model.texcoords[c[k].texcoord];
        texels[k] = mesh_texel{texture_size * t.u, texture_size * (1 - t.v)};
    }
}

// Writes triangle t of the mesh, placed as the mesh says, into its
// record: vertices, face normal, and the vertex normals of a smooth one.
// The kind's complete slot (bounds, edges) is left to the caller.
void place_triangle(const mesh_entry &mesh, const rotation &turn, size_t t, int slot,
                    scene_object *record)
{
    const mesh_placement &at = mesh.placement;
    const vec3 shift{at.translate[0], at.translate[1], at.translate[2]};
    const mesh_corner *c = &mesh.model.corners[3 * t];
    vec3 *v[3] = {&record->v0, &record->v1, &record->v2};
    for (int k = 0; k < 3; k++) {
        *v[k] = vadd(turn.apply(vscale(mesh.model.positions[c[k].position], at.scale)), shift);
    }
    record->normal =
        unit_or_zero(vcross(vsub(record->v1, record->v0), vsub(record->v2, record->v0)));
    if (mesh.corner_normals.empty()) return;
    for (int k = 0; k < 3; k++) {
        mesh_vertex_normals[slot - aux_base][k] =
            unit_or_zero(turn.apply(mesh.corner_normals[3 * t + k]));
    }
}

// Whether a triangle of the mesh is still where raymesh put it (not
// removed by its slot's handle, its slot not taken by another object, the
// pool not emptied by a reset).
int triangle_live(const mesh_slot &s)
{
    const scene_object *obj = &object_pool[s.slot];
    return obj->generation == s.generation && !object_removed(obj);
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

    mesh_entry mesh;
    std::string error;
    if (!read_mesh_file(call.file.c_str(), &mesh.model, &error)) {
        return command_error(interp, "raymesh: %s", error.c_str());
    }
    const size_t triangles = mesh.model.corners.size() / 3;
    if (triangles > static_cast<size_t>(aux_room())) {
        return command_error(interp,
                             "raymesh: %s has %zu triangles, more than the %d indexed objects "
                             "the pool has room for (of %d)",
                             call.file.c_str(), triangles, aux_room(), max_objects - aux_base);
    }
    mesh.placement = call.placement;
    if (!call.flat) mesh.corner_normals = make_corner_normals(mesh.model);

    object_call material_call;
    material_call.command = "raymesh";
    material_call.changes_object = 1;  // no line per reflective triangle
    material_call.material_given = 1;
    material_call.material_name = call.material_given ? call.material : "default";
    const object_kind *kind = call.flat ? &flat_mesh_triangle_kind : &smooth_triangle_kind;

    const rotation turn(mesh.placement.rotate);
    mesh.slots.reserve(triangles);
    for (size_t t = 0; t < triangles; t++) {
        const int slot = create_aux_object();
        scene_object record{};
        place_triangle(mesh, turn, t, slot, &record);
        corner_texels(mesh.model, &mesh.model.corners[3 * t], mesh_vertex_texels[slot - aux_base]);
        complete_object(&record, kind, &material_call);
        place_object(slot, &record);
        mesh.slots.push_back(mesh_slot{slot, object_pool[slot].generation});
    }
    request_index_rebuild();

    mesh_registry *registry = registry_of(interp);
    const int number = ++registry->last_number;
    registry->meshes[number] = std::move(mesh);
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
        for (const mesh_slot &s : mesh.slots) {
            if (triangle_live(s)) remove_object(s.slot);
        }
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

    object_call material_call;
    material_call.command = "rayedit";
    material_call.changes_object = 1;
    material_call.material_given = call.material_given;
    material_call.material_name = call.material;
    mesh.placement = call.placement;
    const rotation turn(mesh.placement.rotate);
    for (size_t t = 0; t < mesh.slots.size(); t++) {
        const mesh_slot &s = mesh.slots[t];
        if (!triangle_live(s)) continue;
        scene_object record = object_pool[s.slot];
        if (call.placement_given) place_triangle(mesh, turn, t, s.slot, &record);
        complete_object(&record, record.kind, &material_call);
        place_object(s.slot, &record);
    }
    if (call.placement_given) request_index_rebuild();
    Tcl_SetObjResult(interp, Tcl_NewStringObj(argv[1], -1));
    return TCL_OK;
}
