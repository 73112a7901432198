// Spheres: center and radius, with 1 / radius kept in the object.

#include <cmath>

#include "scene/vec.h"
#include "trace/primitives.h"

// 256 / pi: maps an angle in 0 .. pi onto the 256 texels of a texture.
static const float texels_per_radian = 81.48733f;

// Nearest root t of |origin + t d - center| = radius in the ray's
// interval, with the full quadratic (factors 2 and 4).  A ray that starts
// inside hits the far side.
// A sphere of radius 0 is never hit: its normal would not be defined.
int sphere_intersect(const ray *r, const scene_object *obj, hit_record *hit)
{
    if (obj->radius == 0) return 0;
    const vec3 &d = r->direction;
    vec3 oc = vsub(r->origin, obj->center);
    float a = vdot(d, d);
    float b = 2 * vdot(oc, d);
    float k = vdot(oc, oc) - obj->radius * obj->radius;
    float discriminant = b * b - 4 * a * k;
    if (discriminant < 0) return 0;
    float s = std::sqrt(discriminant);
    float i = 1 / (2 * a);
    float root = (-b - s) * i;
    if (root < r->tmin) root = (-b + s) * i;
    if (!ray_reaches(r, root)) return 0;
    hit->t = root;
    return 1;
}

// (point - center) / radius: unit length only for points on the sphere.
void sphere_normal(const scene_object *obj, hit_record *hit)
{
    hit->normal = vscale(vsub(hit->point, obj->center), obj->inverse_radius);
}

// Two angles of the direction from the center, each folded into 0 .. pi
// by its absolute value, so the texture is mirrored on the two halves.
void sphere_coords(const scene_object *obj, hit_record *hit)
{
    vec3 e = vsub(hit->point, obj->center);
    float l = std::sqrt(vdot(e, e));
    vec3 n = vec3{e.x / l, e.y / l, e.z / l};
    hit->u = texels_per_radian * std::fabs(std::atan2(n.x, n.z));
    hit->v = texels_per_radian * std::fabs(std::atan2(n.y, n.z));
}

// center +- radius on every axis; a negative radius makes the same sphere.
void sphere_bounds(scene_object *obj)
{
    float r = std::fabs(obj->radius);
    obj->min_x = obj->center.x - r;
    obj->max_x = obj->center.x + r;
    obj->min_y = obj->center.y - r;
    obj->max_y = obj->center.y + r;
    obj->min_z = obj->center.z - r;
    obj->max_z = obj->center.z + r;
}
