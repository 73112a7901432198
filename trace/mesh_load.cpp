// A mesh made from a model as the readers give it: shared vertices, their
// normals and texels, then the hierarchy.

#include <cmath>

#include "trace/mesh.h"

namespace {

vec3 unit_or_zero(vec3 v)
{
    const float length = std::sqrt(vdot(v, v));
    return length > 0 ? vscale(v, 1 / length) : vec3{0, 0, 0};
}

// The angle at a between the edges to b and c.
float corner_angle(const vec3 &a, const vec3 &b, const vec3 &c)
{
    vec3 e1 = unit_or_zero(vsub(b, a)), e2 = unit_or_zero(vsub(c, a));
    float cosine = vdot(e1, e2);
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine)));
}

// Per position: the unit sum of the face normals around it, each weighted
// by the face's angle at the position.
std::vector<vec3> angle_weighted_normals(const mesh_model &model)
{
    std::vector<vec3> sum(model.positions.size(), vec3{0, 0, 0});
    const std::vector<mesh_corner> &corners = model.corners;
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        const int i[3] = {corners[t].position, corners[t + 1].position, corners[t + 2].position};
        const vec3 &a = model.positions[i[0]], &b = model.positions[i[1]],
                   &c = model.positions[i[2]];
        vec3 face = unit_or_zero(vcross(vsub(b, a), vsub(c, a)));
        sum[i[0]] = vadd(sum[i[0]], vscale(face, corner_angle(a, b, c)));
        sum[i[1]] = vadd(sum[i[1]], vscale(face, corner_angle(b, c, a)));
        sum[i[2]] = vadd(sum[i[2]], vscale(face, corner_angle(c, a, b)));
    }
    for (vec3 &n : sum) n = unit_or_zero(n);
    return sum;
}

}  // namespace

std::shared_ptr<const mesh_shape> make_mesh_shape(const mesh_model &model, int flat)
{
    auto mesh = std::make_shared<mesh_shape>();
    const size_t corner_count = model.corners.size() - model.corners.size() % 3;
    // A corner's vertex: its position with its normal (when smooth) and
    // texture coordinate.  Each position's vertices are chained from
    // first_vertex through next_vertex; most positions have one.
    std::vector<int32_t> first_vertex(model.positions.size(), -1);
    std::vector<int32_t> next_vertex;
    std::vector<mesh_corner> vertex_key;
    mesh->triangles.resize(corner_count);
    for (size_t k = 0; k < corner_count; k++) {
        mesh_corner key = model.corners[k];
        if (flat) key.normal = -1;
        int32_t v = first_vertex[key.position];
        while (v >= 0 &&
               (vertex_key[v].normal != key.normal || vertex_key[v].texcoord != key.texcoord)) {
            v = next_vertex[v];
        }
        if (v < 0) {
            v = static_cast<int32_t>(vertex_key.size());
            vertex_key.push_back(key);
            next_vertex.push_back(first_vertex[key.position]);
            first_vertex[key.position] = v;
        }
        mesh->triangles[k] = static_cast<uint32_t>(v);
    }
    first_vertex = std::vector<int32_t>();
    next_vertex = std::vector<int32_t>();

    const size_t vertex_count = vertex_key.size();
    mesh->positions.resize(vertex_count);
    for (size_t v = 0; v < vertex_count; v++) {
        mesh->positions[v] = model.positions[vertex_key[v].position];
    }
    if (!flat) {
        std::vector<vec3> made;
        mesh->normals.resize(vertex_count);
        for (size_t v = 0; v < vertex_count; v++) {
            const mesh_corner &key = vertex_key[v];
            vec3 n = key.normal >= 0 ? unit_or_zero(model.normals[key.normal]) : vec3{0, 0, 0};
            if (vdot(n, n) == 0) {
                if (made.empty()) made = angle_weighted_normals(model);
                n = made[key.position];
            }
            mesh->normals[v] = n;
        }
    }
    if (!model.texcoords.empty()) {
        mesh->texels.resize(vertex_count);
        for (size_t v = 0; v < vertex_count; v++) {
            const int t = vertex_key[v].texcoord;
            mesh->texels[v] = t >= 0 ? mesh_texel{texture_size * model.texcoords[t].u,
                                                  texture_size * (1 - model.texcoords[t].v)}
                                     : mesh_texel{NAN, 0};
        }
    }
    build_mesh_hierarchy(mesh.get());
    return mesh;
}
