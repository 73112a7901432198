// Mesh triangles: hit and bounded as triangles, mapped by the texture
// coordinates of their corners, and (the smooth ones) shaded with the
// normal mixed from their three vertex normals.

#include <cmath>

#include "scene/vec.h"
#include "trace/primitives.h"

vec3 mesh_vertex_normals[max_objects - aux_base][3];
mesh_texel mesh_vertex_texels[max_objects - aux_base][3];

// n0 (1 - u - v) + n1 u + n2 v, of unit length; the face normal the object
// holds when the mix cancels out (opposed vertex normals).
void smooth_triangle_normal(const scene_object *obj, hit_record *hit)
{
    const vec3 *n = mesh_vertex_normals[hit->object - aux_base];
    const float u = hit->tri_u, v = hit->tri_v;
    vec3 mixed = vadd(vscale(n[0], 1 - u - v), vadd(vscale(n[1], u), vscale(n[2], v)));
    const float length = std::sqrt(vdot(mixed, mixed));
    hit->normal = length > 0 ? vscale(mixed, 1 / length) : obj->normal;
}

// The corners' texels mixed by the hit's barycentrics.
void mesh_triangle_coords(const scene_object *, hit_record *hit)
{
    const mesh_texel *c = mesh_vertex_texels[hit->object - aux_base];
    const float u = hit->tri_u, v = hit->tri_v, w = 1 - u - v;
    hit->u = w * c[0].u + u * c[1].u + v * c[2].u;
    hit->v = w * c[0].v + u * c[1].v + v * c[2].v;
}
