/*
 * Rebuilds a mesh object's triangles in world space through the object's own kind slots: each
 * corner position is scaled by radius, turned by the v0, v1 and v2 rows and moved to center, and
 * its normal and texel come from surface_normal and texture_coords given a hit at that corner's
 * barycentrics.
 */
#include "tests/support/mesh_triangles.h"

#include "trace/primitives.h"

std::vector<placed_triangle> mesh_triangles(int slot)
{
    const scene_object *obj = &object_pool[slot];
    const mesh_shape *mesh = obj->mesh;
    std::vector<placed_triangle> out(mesh->model_order.size());
    // The barycentrics (weights of v1 and v2) of each corner.
    const float at[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (size_t i = 0; i < mesh->model_order.size(); i++) {
        // Triangle i is stored at model_order[i], so the output follows the model's order.
        placed_triangle &t = out[mesh->model_order[i]];
        for (int k = 0; k < 3; k++) {
            const vec3 p = vscale(mesh->positions[mesh->triangles[3 * i + k]], obj->radius);
            t.v[k] = vadd(vec3{vdot(obj->v0, p), vdot(obj->v1, p), vdot(obj->v2, p)}, obj->center);
            hit_record hit{};
            hit.object = slot;
            hit.triangle = static_cast<uint32_t>(i);
            hit.tri_u = at[k][0];
            hit.tri_v = at[k][1];
            obj->kind->surface_normal(obj, &hit);
            obj->kind->texture_coords(obj, &hit);
            t.n[k] = hit.normal;
            t.texel[k] = mesh_texel{hit.u, hit.v};
        }
    }
    return out;
}
