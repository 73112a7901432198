// Planes: the points p with normal . p = mov.  The normal is used as the
// script gave it; it need not be of unit length.

#include <limits>

#include "scene/vec.h"
#include "trace/primitives.h"

// Hits nearer than this are the surface a ray leaves, not a new hit.  A
// double, so a distance of exactly 0.0001f (just below it) is a miss.
static const double nearest_plane_hit = 0.0001;

// A ray parallel to the plane misses it; so does every ray when the normal
// is (0, 0, 0).
int plane_intersect(const ray *r, const scene_object *obj, hit_record *hit)
{
    float q = vdot(r->direction, obj->normal);
    if (q == 0) return 0;
    float t = (obj->mov - vdot(obj->normal, r->origin)) / q;
    if (!(t >= nearest_plane_hit) || !ray_reaches(r, t)) return 0;
    hit->t = t;
    return 1;
}

// The normal as given, for planes and discs.
void flat_normal(const scene_object *obj, hit_record *hit) { hit->normal = obj->normal; }

void flat_bounds(scene_object *obj)
{
    const float far = std::numeric_limits<float>::infinity();
    obj->min_x = obj->min_y = obj->min_z = -far;
    obj->max_x = obj->max_y = obj->max_z = far;
}
