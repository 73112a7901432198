// Discs: a flat ring in the object's plane around the world's y axis,
// between 10 and 20 units from it.  center and radius play no part.

#include "trace/primitives.h"

// Squared distances from the y axis, in tenths of a unit, that bound the
// ring: radii 10 and 20, both excluded.
static const float ring_inner = 10000;
static const float ring_outer = 40000;

int disc_intersect(const ray *r, const scene_object *obj, hit_record *hit)
{
    if (!plane_intersect(r, obj, hit)) return 0;
    vec3 p = ray_point(r, hit->t);
    float a = 10 * p.x;
    float b = 10 * p.z;
    float w = a * a + b * b;
    return ring_inner < w && w < ring_outer;
}
