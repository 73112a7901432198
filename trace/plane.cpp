// Planes: the points p with normal . p = mov.  The normal is used as the
// script gave it; it need not be of unit length.

#include <cmath>
#include <limits>

#include "scene/vec.h"
#include "trace/primitives.h"
#include "trace/ray_packet.h"

// Hits nearer than this are the surface a ray leaves, not a new hit.  A
// double, so a distance of exactly 0.0001f (just below it) is a miss.
static const double nearest_plane_hit = 0.0001;

// A ray parallel to the plane misses it; so does every ray when the normal
// is (0, 0, 0).
int plane_intersect(const ray *r, const scene_object *obj, hit_record *hit)
{
    float q = vdot(r->direction, obj->normal);
    const float side = obj->mov - vdot(obj->normal, r->origin);
    // The plane behind the origin (or the origin on it): t would be at
    // most 0, so the division is left out.
    if (!((side > 0 && q > 0) || (side < 0 && q < 0))) return 0;
    float t = side / q;
    if (!(t >= nearest_plane_hit) || !ray_reaches(r, t)) return 0;
    hit->t = t;
    return 1;
}

// The least float distance that is not below nearest_plane_hit, so a
// comparison of floats says what plane_intersect's comparison in double
// says.
static float least_plane_hit()
{
    float t = static_cast<float>(nearest_plane_hit);
    if (static_cast<double>(t) < nearest_plane_hit) t = std::nextafter(t, INFINITY);
    return t;
}
static const float least_plane_distance = least_plane_hit();

// plane_intersect for four rays at a time, the plane's side of the origin
// (mov - normal . origin) worked out once.  A ray parallel to the plane
// divides by zero: an infinite or NaN distance, which reaches nowhere.
void plane_intersect_packet(ray_packet *packet, const scene_object *obj, int k)
{
    const vec3 &normal = obj->normal;
    const __m128 nx = _mm_set1_ps(normal.x), ny = _mm_set1_ps(normal.y), nz = _mm_set1_ps(normal.z);
    const __m128 side = _mm_set1_ps(obj->mov - vdot(normal, packet->origin));
    const __m128 least = _mm_set1_ps(least_plane_distance), far = _mm_set1_ps(INFINITY);
    for (int n = 0; n < packet->count; n += 4) {
        const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(&packet->dx[n]), nx),
                                               _mm_mul_ps(_mm_load_ps(&packet->dy[n]), ny)),
                                    _mm_mul_ps(_mm_load_ps(&packet->dz[n]), nz));
        const __m128 t = _mm_div_ps(side, q);
        const __m128 reaches = _mm_and_ps(_mm_cmpge_ps(t, least), _mm_cmplt_ps(t, far));
        if (_mm_movemask_ps(reaches)) take_packet_hits(packet, n, t, reaches, k);
    }
}

// plane_intersect for four shadow rays, each from its own origin: the
// same operations on each lane.
int plane_occludes_packet(const shadow_rays *rays, const scene_object *obj)
{
    const vec3 &normal = obj->normal;
    const __m128 nx = _mm_set1_ps(normal.x), ny = _mm_set1_ps(normal.y), nz = _mm_set1_ps(normal.z);
    const __m128 q = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_load_ps(rays->dx), nx), _mm_mul_ps(_mm_load_ps(rays->dy), ny)),
        _mm_mul_ps(_mm_load_ps(rays->dz), nz));
    const __m128 side = _mm_sub_ps(_mm_set1_ps(obj->mov),
                                   _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, _mm_load_ps(rays->ox)),
                                                         _mm_mul_ps(ny, _mm_load_ps(rays->oy))),
                                              _mm_mul_ps(nz, _mm_load_ps(rays->oz))));
    const __m128 zero = _mm_setzero_ps();
    const __m128 ahead = _mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(side, zero), _mm_cmpgt_ps(q, zero)),
                                   _mm_and_ps(_mm_cmplt_ps(side, zero), _mm_cmplt_ps(q, zero)));
    const __m128 t = _mm_div_ps(side, q);
    const __m128 reaches =
        _mm_and_ps(_mm_cmpge_ps(t, _mm_set1_ps(least_plane_distance)),
                   _mm_and_ps(_mm_cmpge_ps(t, zero), _mm_cmplt_ps(t, _mm_load_ps(rays->tmax))));
    return _mm_movemask_ps(_mm_and_ps(ahead, reaches));
}

// The normal as given, for planes and discs.
void flat_normal(const scene_object *obj, hit_record *hit) { hit->normal = obj->normal; }

void flat_bounds(scene_object *obj)
{
    const float far = std::numeric_limits<float>::infinity();
    obj->min_x = obj->min_y = obj->min_z = -far;
    obj->max_x = obj->max_y = obj->max_z = far;
}
