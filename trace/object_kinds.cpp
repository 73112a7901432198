// The primitive kinds by the names scripts use for them, one row of slots
// each, and the rows of removed and unmade objects.

#include <cstring>

#include "trace/primitives.h"

// What every kind derives the same way: 1 / radius (infinite for a radius
// of 0; only spheres read it) and the triangle edges (zero for kinds
// without vertices).
static void derive_common(scene_object *obj)
{
    obj->inverse_radius = 1 / obj->radius;
    obj->edge1 = vec3{obj->v1.x - obj->v0.x, obj->v1.y - obj->v0.y, obj->v1.z - obj->v0.z};
    obj->edge2 = vec3{obj->v2.x - obj->v0.x, obj->v2.y - obj->v0.y, obj->v2.z - obj->v0.z};
}

static void complete_flat(scene_object *obj)
{
    flat_bounds(obj);
    derive_common(obj);
}

static void complete_sphere(scene_object *obj)
{
    sphere_bounds(obj);
    derive_common(obj);
}

static void complete_cube(scene_object *obj)
{
    cube_bounds(obj);
    derive_common(obj);
}

static void complete_triangle(scene_object *obj)
{
    triangle_bounds(obj);
    derive_common(obj);
}

// Removed and unmade objects keep what they have.
static void keep_bounds(scene_object *) {}

static const object_kind object_kinds[] = {
    {"plane", plane_intersect, plane_intersect_packet, plane_occludes_packet, flat_normal,
     planar_xz_coords, flat_bounds, complete_flat, 0,
     shape_convex | shape_flat | shape_plane_fields},
    {"disc", disc_intersect, nullptr, nullptr, flat_normal, planar_xz_coords, flat_bounds,
     complete_flat, 0, shape_flat | shape_plane_fields},
    {"sphere", sphere_intersect, sphere_intersect_packet, sphere_occludes_packet, sphere_normal,
     sphere_coords, sphere_bounds, complete_sphere, 0, shape_convex | shape_ball},
    {"cube", cube_intersect, nullptr, nullptr, cube_normal, planar_xz_coords, cube_bounds,
     complete_cube, 0, shape_convex},
    {"triangle", triangle_intersect, nullptr, nullptr, triangle_normal, triangle_coords,
     triangle_bounds, complete_triangle, 1, shape_convex | shape_flat},
};

// A kind with no shape: its objects are never hit and keep their bounds.
static constexpr object_kind shapeless_kind(const char *name)
{
    return {name,        removed_intersect, nullptr, nullptr, flat_normal, planar_xy_coords,
            keep_bounds, keep_bounds,       0,       0};
}

const object_kind removed_kind = shapeless_kind("removed");
const object_kind unmade_kind = shapeless_kind("unmade");

const object_kind *find_object_kind(const char *name)
{
    for (const object_kind &kind : object_kinds) {
        if (std::strcmp(kind.name, name) == 0) return &kind;
    }
    return nullptr;
}

const object_kind *kind_of_object(const scene_object *obj)
{
    if (obj->kind == &removed_kind || obj->kind == &unmade_kind) return nullptr;
    return obj->kind;
}
