// The primitive kinds by the names scripts use for them.

#include <cstring>

#include "trace/primitives.h"

static const object_kind object_kinds[] = {
    {"plane", plane_intersect, flat_normal, planar_xz_coords, flat_bounds, 0},
    {"disc", disc_intersect, flat_normal, planar_xz_coords, flat_bounds, 0},
    {"sphere", sphere_intersect, sphere_normal, sphere_coords, sphere_bounds, 0},
    {"cube", cube_intersect, cube_normal, planar_xz_coords, cube_bounds, 0},
    {"triangle", triangle_intersect, triangle_normal, triangle_coords, triangle_bounds, 1},
};

const object_kind *find_object_kind(const char *name)
{
    for (const object_kind &kind : object_kinds) {
        if (std::strcmp(kind.name, name) == 0) return &kind;
    }
    return nullptr;
}

const object_kind *kind_of_object(const scene_object *obj)
{
    for (const object_kind &kind : object_kinds) {
        if (kind.intersect == obj->intersect) return &kind;
    }
    return nullptr;
}

void update_object_bounds(scene_object *obj)
{
    const object_kind *kind = kind_of_object(obj);
    if (kind) kind->set_bounds(obj);
}
