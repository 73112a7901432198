// The watertight ray-triangle test, shared by rayobj's triangles
// (trace/triangle.cpp) and the triangles of a mesh (trace/mesh.cpp).  A
// ray is turned into its own frame once (sheared_ray), then tested
// against any number of triangles.  Every file that includes this header
// is built without contracting a product and a sum into one rounding
// (CMakeLists.txt), so a vertex gives the same bits in every triangle
// that holds it, whichever file tests it.
#pragma once

#include <cmath>

#include "trace/ray.h"

// A ray in its own frame: kz the axis along which its direction is
// longest, kx and ky the two others in cyclic order; d the direction in
// that order.
struct sheared_ray {
    vec3 origin;
    vec3 d;
    int kz;
    float tmin, tmax;
};

// The components of v in the order (kx, ky, kz).
inline vec3 in_ray_axes(const vec3 &v, int kz)
{
    if (kz == 0) return vec3{v.y, v.z, v.x};
    if (kz == 1) return vec3{v.z, v.x, v.y};
    return v;
}

inline sheared_ray shear_ray(const ray *r)
{
    const vec3 &dir = r->direction;
    const float mx = std::fabs(dir.x), my = std::fabs(dir.y), mz = std::fabs(dir.z);
    const int kz = mx > my ? (mx > mz ? 0 : 2) : (my > mz ? 1 : 2);
    return sheared_ray{r->origin, in_ray_axes(dir, kz), kz, r->tmin, r->tmax};
}

// A vertex relative to the ray's origin, sheared along the direction d
// (in ray axes) so that the ray becomes the kz axis through (0, 0); the
// result is d.z times the sheared point, which leaves every sign below as
// it is and spares a division.
inline void shear_point(const vec3 &p, const vec3 &d, float *x, float *y)
{
    *x = p.x * d.z - d.x * p.z;
    *y = p.y * d.z - d.y * p.z;
}

// A watertight test: the triangle's vertices are sheared into the plane
// across the ray, where the question is whether the point (0, 0) lies in
// the 2-D triangle.  Each edge's side test depends only on that edge's two
// sheared vertices and is computed in double from exact products of
// floats, so two triangles sharing an edge see exactly opposite values
// there: a ray through a shared edge or vertex hits one of the triangles
// or both (a value of exactly 0 counts as inside), never neither, and no
// triangle reaches past its edges.  Tiny triangles are hit as large ones
// are: only a triangle seen exactly edge-on (or of zero area) is missed.
//
// Returns 1 on a hit at a distance t with tmin <= t < tmax and t > 0, with
// t and the barycentrics (u the weight of v1, v that of v2); a miss
// leaves them as they were.
inline int sheared_triangle_hit(const sheared_ray *s, const vec3 &v0, const vec3 &v1,
                                const vec3 &v2, float *t_out, float *u_out, float *v_out)
{
    const vec3 &d = s->d;
    const vec3 a = in_ray_axes(vsub(v0, s->origin), s->kz);
    const vec3 b = in_ray_axes(vsub(v1, s->origin), s->kz);
    const vec3 c = in_ray_axes(vsub(v2, s->origin), s->kz);
    float ax, ay, bx, by, cx, cy;
    shear_point(a, d, &ax, &ay);
    shear_point(b, d, &bx, &by);
    shear_point(c, d, &cx, &cy);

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
    if (!(t > 0) || !(t >= s->tmin && t < s->tmax)) return 0;
    *t_out = t;
    *u_out = static_cast<float>(v * scale * d.z);
    *v_out = static_cast<float>(w * scale * d.z);
    return 1;
}
