// The raymesh command: loads a Wavefront OBJ model as indexed triangles.
//
//   raymesh name -file model.obj ?-material m? ?-scale s?
//           ?-translate x y z? ?-rotate ax ay az? ?-flat?
//
// Each triangle of the model (faces of more corners are split into fans)
// becomes an indexed object, as rayobj -auxcreate triangle makes one.
// Vertices are scaled, then turned about x, then y, then z (degrees), then
// moved.  Triangles are shaded smooth, with the file's vertex normals or,
// for the corners that have none, normals made from the faces around each
// vertex weighted by their angle there; -flat shades each with its face
// normal (the right-hand side of v0 v1 v2).  The material is "default"
// unless -material names one; the name word is not stored.  The file is
// read and checked whole before anything reaches the pool: a bad file
// or a model larger than the room left is refused with nothing made.
// The result is the mesh's handle (commands/meshes.h).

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
#include "scene/obj_reader.h"
#include "scene/scene.h"
#include "scene/vec.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"
#include "trace/spatial_index.h"

namespace {

const char raymesh_usage[] =
    "Usage: raymesh name -file model.obj ?-material name? ?-scale s? ?-translate x y z? "
    "?-rotate ax ay az? ?-flat?";

struct mesh_slot {
    int slot;
    uint32_t generation;
};

// The meshes one interpreter made, by number.
struct mesh_registry {
    int last_number = 0;
    std::map<int, std::vector<mesh_slot>> meshes;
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

struct mesh_call {
    std::string name, file, material;
    int name_given = 0, file_given = 0, material_given = 0, flat = 0;
    float scale = 1;
    float translate[3] = {0, 0, 0};
    float rotate[3] = {0, 0, 0};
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
    case option_scale: target->floats = &call->scale; break;
    case option_translate: target->floats = call->translate; break;
    case option_rotate: target->floats = call->rotate; break;
    default: call->flat = 1; break;
    }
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
                                         const std::vector<obj_corner> &corners)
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
    if (call.material.size() > name_size - 1) {
        return command_error(interp, "raymesh: name \"%s\" is longer than %d characters",
                             call.material.c_str(), name_size - 1);
    }
    if (!(call.scale > 0)) {
        return command_error(interp, "raymesh: -scale must be greater than 0, got %g",
                             static_cast<double>(call.scale));
    }

    obj_model model;
    std::string error;
    if (!read_obj_file(call.file.c_str(), &model, &error)) {
        return command_error(interp, "raymesh: %s", error.c_str());
    }
    const size_t triangles = model.corners.size() / 3;
    if (triangles > static_cast<size_t>(aux_room())) {
        return command_error(interp,
                             "raymesh: %s has %zu triangles, more than the %d indexed objects "
                             "the pool has room for (of %d)",
                             call.file.c_str(), triangles, aux_room(), max_objects - aux_base);
    }

    const rotation turn(call.rotate);
    const vec3 shift{call.translate[0], call.translate[1], call.translate[2]};
    for (vec3 &p : model.positions) p = vadd(turn.apply(vscale(p, call.scale)), shift);
    for (vec3 &n : model.normals) n = unit_or_zero(turn.apply(n));
    std::vector<vec3> made;
    int need_made = 0;
    for (const obj_corner &c : model.corners) {
        need_made |= c.normal < 0 || vdot(model.normals[c.normal], model.normals[c.normal]) == 0;
    }
    if (!call.flat && need_made) made = angle_weighted_normals(model.positions, model.corners);

    object_call material_call;
    material_call.command = "raymesh";
    material_call.changes_object = 1;  // no line per reflective triangle
    material_call.material_given = 1;
    material_call.material_name = call.material_given ? call.material : "default";
    const object_kind *kind = call.flat ? find_object_kind("triangle") : &smooth_triangle_kind;

    std::vector<mesh_slot> slots;
    slots.reserve(triangles);
    for (size_t t = 0; t < triangles; t++) {
        const obj_corner *c = &model.corners[3 * t];
        scene_object record{};
        record.v0 = model.positions[c[0].position];
        record.v1 = model.positions[c[1].position];
        record.v2 = model.positions[c[2].position];
        record.normal =
            unit_or_zero(vcross(vsub(record.v1, record.v0), vsub(record.v2, record.v0)));
        complete_object(&record, kind, &material_call);
        const int slot = create_aux_object();
        place_object(slot, &record);
        if (!call.flat) {
            for (int k = 0; k < 3; k++) {
                vec3 n = c[k].normal >= 0 ? model.normals[c[k].normal] : vec3{0, 0, 0};
                if (vdot(n, n) == 0) n = made[c[k].position];
                mesh_vertex_normals[slot - aux_base][k] = n;
            }
        }
        slots.push_back(mesh_slot{slot, object_pool[slot].generation});
    }
    request_index_rebuild();

    mesh_registry *registry = registry_of(interp);
    const int number = ++registry->last_number;
    registry->meshes[number] = std::move(slots);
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
    // A triangle of the mesh that is gone already (its slot holds another
    // object now, or a reset emptied the pool) is left alone.
    auto live = [](const mesh_slot &s) {
        const scene_object *obj = &object_pool[s.slot];
        return obj->generation == s.generation && !object_removed(obj);
    };
    if (argc == 3 && std::strcmp(argv[2], "-delete") == 0) {
        for (const mesh_slot &s : found->second) {
            if (live(s)) remove_object(s.slot);
        }
        registry->meshes.erase(found);
        request_index_rebuild();
        return TCL_OK;
    }
    if (argc == 4 && std::strcmp(argv[2], "-material") == 0) {
        if (std::strlen(argv[3]) > name_size - 1) {
            return command_error(interp, "rayedit: name \"%s\" is longer than %d characters",
                                 argv[3], name_size - 1);
        }
        object_call call;
        call.command = "rayedit";
        call.changes_object = 1;
        call.material_given = 1;
        call.material_name = argv[3];
        for (const mesh_slot &s : found->second) {
            if (!live(s)) continue;
            scene_object record = object_pool[s.slot];
            complete_object(&record, record.kind, &call);
            place_object(s.slot, &record);
        }
        Tcl_SetObjResult(interp, Tcl_NewStringObj(argv[1], -1));
        return TCL_OK;
    }
    return command_error(interp,
                         "rayedit: a mesh takes -delete or -material name only (moving, "
                         "turning and scaling a mesh is not supported yet)");
}
