// Triangles: vertices v0, v1, v2.  Hit from both sides.  The normal is the
// one the script gave, not derived from the vertices.  The test reads the
// vertices themselves, not the edges kept beside them (edge1 = v1 - v0,
// edge2 = v2 - v0), so a vertex that two triangles share is the same point
// in both.

#include <algorithm>
#include <cmath>

#include "scene/vec.h"
#include "trace/primitives.h"

// The components of v in the order (kx, ky, kz): kz the axis along which
// the ray's direction is longest, kx and ky the two others in cyclic order.
static inline vec3 in_ray_axes(const vec3 &v, int kz)
{
    if (kz == 0) return vec3{v.y, v.z, v.x};
    if (kz == 1) return vec3{v.z, v.x, v.y};
    return v;
}

// A vertex relative to the ray's origin, sheared along the direction d
// (in ray axes) so that the ray becomes the kz axis through (0, 0); the
// result is d.z times the sheared point, which leaves every sign below as
// it is and spares a division.  The same vertex gives the same bits in
// every triangle that holds it (the file is built without contracting a
// product and a sum into one rounding, so the compiler cannot round one
// use of these lines otherwise than another).
static inline void shear(const vec3 &p, const vec3 &d, float *x, float *y)
{
    *x = p.x * d.z - d.x * p.z;
    *y = p.y * d.z - d.y * p.z;
}

// A watertight test: the ray is turned into its own frame and the
// triangle's vertices sheared into the plane across it, where the
// question is whether the point (0, 0) lies in the 2-D triangle.  Each
// edge's side test depends only on that edge's two sheared vertices and
// is computed in double from exact products of floats, so two triangles
// sharing an edge see exactly opposite values there: a ray through a
// shared edge or vertex hits one of the triangles or both (a value of
// exactly 0 counts as inside), never neither, and no triangle reaches
// past its edges.  Tiny triangles are hit as large ones are: only a
// triangle seen exactly edge-on (or of zero area) is missed.
//
// On a hit, leaves t and the barycentrics (tri_u the weight of v1, tri_v
// that of v2) in the hit record for triangle_coords; a miss leaves the
// record as it was.  A hit at t = 0 is a miss.
int triangle_intersect(const ray *r, const scene_object *obj, hit_record *hit)
{
    const vec3 &o = r->origin;
    const vec3 &dir = r->direction;
    const float mx = std::fabs(dir.x), my = std::fabs(dir.y), mz = std::fabs(dir.z);
    const int kz = mx > my ? (mx > mz ? 0 : 2) : (my > mz ? 1 : 2);
    const vec3 d = in_ray_axes(dir, kz);
    const vec3 a = in_ray_axes(vsub(obj->v0, o), kz);
    const vec3 b = in_ray_axes(vsub(obj->v1, o), kz);
    const vec3 c = in_ray_axes(vsub(obj->v2, o), kz);
    float ax, ay, bx, by, cx, cy;
    shear(a, d, &ax, &ay);
    shear(b, d, &bx, &by);
    shear(c, d, &cx, &cy);

    // Twice the signed areas of the 2-D triangles that (0, 0) makes with
    // each edge: the weights of the vertex facing that edge.
    const double u = double(cx) * by - double(cy) * bx;  // edge v1 v2: weight of v0
    const double v = double(ax) * cy - double(ay) * cx;  // edge v2 v0: weight of v1
    const double w = double(bx) * ay - double(by) * ax;  // edge v0 v1: weight of v2
    if ((u < 0 || v < 0 || w < 0) && (u > 0 || v > 0 || w > 0)) return 0;
    const double det = u + v + w;
    if (det == 0) return 0;

    // The distance along kz, weighted like the point: t = that / (det d.z).
    const double along = u * a.z + v * b.z + w * c.z;
    const double scale = 1 / (det * d.z);
    const float t = static_cast<float>(along * scale);
    if (!(t > 0) || !ray_reaches(r, t)) return 0;
    hit->t = t;
    hit->tri_u = static_cast<float>(v * scale * d.z);
    hit->tri_v = static_cast<float>(w * scale * d.z);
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
