// Spheres: center and radius, with 1 / radius kept in the object.

#include <cmath>

#include "scene/vec.h"
#include "trace/primitives.h"
#include "trace/ray_packet.h"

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

// sphere_intersect for four rays at a time, with what depends on the
// origin and the sphere alone (origin - center, and its squared length
// less radius squared) worked out once.  The packet's rays start at 0, so
// a root behind the origin gives way to the far one.  A lane whose
// discriminant is negative takes a NaN root, which reaches nowhere.
void sphere_intersect_packet(ray_packet *packet, const scene_object *obj, int k)
{
    if (obj->radius == 0) return;
    const vec3 oc = vsub(packet->origin, obj->center);
    const __m128 ocx = _mm_set1_ps(oc.x), ocy = _mm_set1_ps(oc.y), ocz = _mm_set1_ps(oc.z);
    const __m128 kk = _mm_set1_ps(vdot(oc, oc) - obj->radius * obj->radius);
    const __m128 two = _mm_set1_ps(2), zero = _mm_setzero_ps(), far = _mm_set1_ps(INFINITY);
    const __m128 sign = _mm_set1_ps(-0.0f);  // -b flips b's sign bit alone, as for one ray
    for (int n = 0; n < packet->count; n += 4) {
        const __m128 dx = _mm_load_ps(&packet->dx[n]), dy = _mm_load_ps(&packet->dy[n]),
                     dz = _mm_load_ps(&packet->dz[n]);
        const __m128 dot =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(ocx, dx), _mm_mul_ps(ocy, dy)), _mm_mul_ps(ocz, dz));
        const __m128 b = _mm_mul_ps(two, dot);
        const __m128 discriminant =
            _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(_mm_load_ps(&packet->four_a[n]), kk));
        // Most rays pass by: no root for any of the four.
        if (!_mm_movemask_ps(_mm_cmpge_ps(discriminant, zero))) continue;
        const __m128 s = _mm_sqrt_ps(discriminant);
        const __m128 i = _mm_load_ps(&packet->inverse_two_a[n]);
        const __m128 minus_b = _mm_xor_ps(b, sign);
        const __m128 near_root = _mm_mul_ps(_mm_sub_ps(minus_b, s), i);
        const __m128 far_root = _mm_mul_ps(_mm_add_ps(minus_b, s), i);
        const __m128 behind = _mm_cmplt_ps(near_root, zero);
        const __m128 root =
            _mm_or_ps(_mm_and_ps(behind, far_root), _mm_andnot_ps(behind, near_root));
        const __m128 reaches = _mm_and_ps(_mm_cmpge_ps(root, zero), _mm_cmplt_ps(root, far));
        if (_mm_movemask_ps(reaches)) take_packet_hits(packet, n, root, reaches, k);
    }
}

// sphere_intersect for four shadow rays, each from its own origin: the
// same operations on each lane.  A negative discriminant makes a NaN
// root, which reaches nowhere.
int sphere_occludes_packet(const shadow_rays *rays, const scene_object *obj)
{
    if (obj->radius == 0) return 0;
    const __m128 dx = _mm_load_ps(rays->dx), dy = _mm_load_ps(rays->dy), dz = _mm_load_ps(rays->dz);
    const __m128 ocx = _mm_sub_ps(_mm_load_ps(rays->ox), _mm_set1_ps(obj->center.x));
    const __m128 ocy = _mm_sub_ps(_mm_load_ps(rays->oy), _mm_set1_ps(obj->center.y));
    const __m128 ocz = _mm_sub_ps(_mm_load_ps(rays->oz), _mm_set1_ps(obj->center.z));
    const __m128 a =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 b = _mm_mul_ps(
        _mm_set1_ps(2),
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(ocx, dx), _mm_mul_ps(ocy, dy)), _mm_mul_ps(ocz, dz)));
    const __m128 k = _mm_sub_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(ocx, ocx), _mm_mul_ps(ocy, ocy)), _mm_mul_ps(ocz, ocz)),
        _mm_set1_ps(obj->radius * obj->radius));
    const __m128 discriminant =
        _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(4), a), k));
    const __m128 zero = _mm_setzero_ps();
    // Most shadow rays pass by: no root for any of the four.
    if (!_mm_movemask_ps(_mm_cmpge_ps(discriminant, zero))) return 0;
    const __m128 s = _mm_sqrt_ps(discriminant);
    const __m128 i = _mm_div_ps(_mm_set1_ps(1), _mm_mul_ps(_mm_set1_ps(2), a));
    const __m128 minus_b = _mm_xor_ps(b, _mm_set1_ps(-0.0f));
    const __m128 near_root = _mm_mul_ps(_mm_sub_ps(minus_b, s), i);
    const __m128 far_root = _mm_mul_ps(_mm_add_ps(minus_b, s), i);
    const __m128 behind = _mm_cmplt_ps(near_root, zero);
    const __m128 root = _mm_or_ps(_mm_and_ps(behind, far_root), _mm_andnot_ps(behind, near_root));
    return _mm_movemask_ps(
        _mm_and_ps(_mm_cmpge_ps(root, zero), _mm_cmplt_ps(root, _mm_load_ps(rays->tmax))));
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
