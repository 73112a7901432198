// Axis-aligned cubes: center and half edge (radius).  The intersection
// leaves the entered face's normal in the hit record for cube_normal.

#include <cmath>

#include "trace/primitives.h"

// Slab test against the faces the origin lies outside of.  The face hit is
// on the axis whose face plane is farthest along the ray (ties go to the
// earlier axis, x before y before z).  A ray starting inside the cube, or
// between the two faces of every axis, misses it.  A point exactly on an
// edge counts as inside.  A hit writes hit->face_normal; a miss leaves it.
int cube_intersect(const ray *r, const scene_object *obj, hit_record *hit)
{
    const float origin[3] = {r->origin.x, r->origin.y, r->origin.z};
    const float dir[3] = {r->direction.x, r->direction.y, r->direction.z};
    const float center[3] = {obj->center.x, obj->center.y, obj->center.z};
    const float h = obj->radius;
    float lo[3], hi[3], plane_t[3];

    for (int i = 0; i < 3; i++) {
        lo[i] = center[i] - h;
        hi[i] = center[i] + h;
        plane_t[i] = -1;
        float candidate;
        if (origin[i] < lo[i]) {
            candidate = lo[i];
        } else if (origin[i] > hi[i]) {
            candidate = hi[i];
        } else {
            continue;
        }
        if (dir[i] != 0) plane_t[i] = (candidate - origin[i]) / dir[i];
    }

    int k = 0;
    for (int i = 1; i < 3; i++) {
        if (plane_t[i] > plane_t[k]) k = i;
    }
    float t = plane_t[k];
    if (!(t >= 0) || !ray_reaches(r, t)) return 0;

    for (int i = 0; i < 3; i++) {
        if (i == k) continue;
        float p = origin[i] + dir[i] * t;
        if (p < lo[i] || p > hi[i]) return 0;
    }

    float p_k = origin[k] + dir[k] * t;
    float side = center[k] > p_k ? -1.0f : 1.0f;
    float normal[3] = {0, 0, 0};
    normal[k] = side;
    hit->face_normal = vec3{normal[0], normal[1], normal[2]};
    hit->t = t;
    return 1;
}

// The normal of the face the hit entered, whatever the point.
void cube_normal(const scene_object *, hit_record *hit) { hit->normal = hit->face_normal; }

// center +- the half edge on every axis.
void cube_bounds(scene_object *obj)
{
    float h = std::fabs(obj->radius);
    obj->min_x = obj->center.x - h;
    obj->max_x = obj->center.x + h;
    obj->min_y = obj->center.y - h;
    obj->max_y = obj->center.y + h;
    obj->min_z = obj->center.z - h;
    obj->max_z = obj->center.z + h;
}
