// The primitive kinds by the names scripts use for them.

#include <cstring>

#include "trace/primitives.h"

static const object_kind object_kinds[] = {
    {"plane", plane_intersect, flat_normal, planar_xz_coords, 0, 0},
    {"disc", disc_intersect, flat_normal, planar_xz_coords, 0, 0},
    {"sphere", sphere_intersect, sphere_normal, sphere_coords, 1, 0},
    {"cube", cube_intersect, cube_normal, planar_xz_coords, 1, 0},
    {"triangle", triangle_intersect, triangle_normal, triangle_coords, 0, 1},
};

const object_kind *find_object_kind(const char *name)
{
    for (const object_kind &kind : object_kinds) {
        if (std::strcmp(kind.name, name) == 0) return &kind;
    }
    return nullptr;
}
