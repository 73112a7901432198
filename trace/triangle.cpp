// Triangles: vertices v0, v1, v2 with edge1 = v1 - v0 and edge2 = v2 - v0
// kept in the object.  Hit from both sides.  The normal is the one the
// script gave, not derived from the vertices.

#include <algorithm>

#include "trace/primitives.h"
#include "trace/vec.h"

// Below this |det| the ray runs (nearly) in the triangle's plane.  A
// triangle of zero area has det 0 and is never hit.
static const double parallel_limit = 0.000001;

// How far each triangle reaches past its edges, in barycentric units (a
// hundred-thousandth of the triangle's extent, far below a pixel): a ray
// through an edge that two triangles share gets u, v and u + v rounded
// differently in each, and without the slack may slip between them.
static const float edge_slack = 1e-5f;

// Moller-Trumbore, with the edges widened by edge_slack.  Leaves the
// barycentrics in the hit record for triangle_coords: tri_u once det
// passes, tri_v once tri_u passes, hit or not.  A hit at t = 0 is a miss.
int triangle_intersect(const ray *r, const scene_object *obj, hit_record *hit)
{
    const vec3 &d = *r->direction;
    vec3 p = vcross(d, obj->edge2);
    float det = vdot(obj->edge1, p);
    if (-parallel_limit < det && det < parallel_limit) return 0;
    float inv = 1 / det;
    vec3 s = vsub(*r->origin, obj->v0);
    hit->tri_u = vdot(s, p) * inv;
    if (hit->tri_u < -edge_slack || hit->tri_u > 1 + edge_slack) return 0;
    vec3 q = vcross(s, obj->edge1);
    hit->tri_v = vdot(d, q) * inv;
    if (hit->tri_v < -edge_slack || hit->tri_u + hit->tri_v > 1 + edge_slack) return 0;
    float t = vdot(obj->edge2, q) * inv;
    if (!(t > 0)) return 0;
    hit->t = t;
    return 1;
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
