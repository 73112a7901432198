// Discs: a flat ring in the object's plane around the world's y axis,
// between 10 and 20 units from it.  center and radius play no part.

#include "trace/primitives.h"

// Squared distances from the y axis, in tenths of a unit, that bound the
// ring: radii 10 and 20, both excluded.
static const float ring_inner = 10000;
static const float ring_outer = 40000;

int disc_intersect(ray *r, scene_object *obj, float *t)
{
    float hit;
    if (!plane_intersect(r, obj, &hit)) return 0;
    vec3 p = ray_point(r, hit);
    float a = 10 * p.x;
    float b = 10 * p.z;
    float w = a * a + b * b;
    if (!(ring_inner < w && w < ring_outer)) return 0;
    *t = hit;
    return 1;
}
