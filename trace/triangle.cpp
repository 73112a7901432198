// Triangles: vertices v0, v1, v2.  Hit from both sides.  The normal is the
// one the script gave, not derived from the vertices.  The test reads the
// vertices themselves, not the edges kept beside them (edge1 = v1 - v0,
// edge2 = v2 - v0), so a vertex that two triangles share is the same point
// in both.

#include <algorithm>
#include <cmath>

#include "scene/vec.h"
#include "trace/primitives.h"
#include "trace/watertight.h"

// The watertight test of trace/watertight.h.  On a hit, leaves t and the
// barycentrics (tri_u the weight of v1, tri_v that of v2) in the hit
// record for triangle_coords; a miss leaves the record as it was.  A hit
// at t = 0 is a miss.
int triangle_intersect(const ray *r, const scene_object *obj, hit_record *hit)
{
    const sheared_ray s = shear_ray(r);
    return sheared_triangle_hit(&s, obj->v0, obj->v1, obj->v2, &hit->t, &hit->tri_u, &hit->tri_v);
}

void triangle_normal(const scene_object *obj, hit_record *hit) { hit->normal = obj->normal; }

// v0 at texel (0, 0), v1 at (256, 0), v2 at (0, 256), from the barycentrics
// the triangle test left in the hit record.
void triangle_coords(const scene_object *, hit_record *hit)
{
    hit->u = texture_size * hit->tri_u;
    hit->v = texture_size * hit->tri_v;
}

// The smallest box around the three vertices: flat on an axis when the
// triangle lies in a plane across it.
void triangle_bounds(scene_object *obj)
{
    const vec3 &a = obj->v0, &b = obj->v1, &c = obj->v2;
    obj->min_x = std::min({a.x, b.x, c.x});
    obj->max_x = std::max({a.x, b.x, c.x});
    obj->min_y = std::min({a.y, b.y, c.y});
    obj->max_y = std::max({a.y, b.y, c.y});
    obj->min_z = std::min({a.z, b.z, c.z});
    obj->max_z = std::max({a.z, b.z, c.z});
}
