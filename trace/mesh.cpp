// The mesh kind: a ray carried into the model's frame and walked down the
// mesh's hierarchy to the nearest triangle; the normal and texture
// coordinates at a hit from that triangle's vertices; the box of the
// placed model; and the slots' ownership of their meshes.

#include "trace/mesh.h"

#include <algorithm>
#include <cmath>

#include "trace/primitives.h"
#include "trace/watertight.h"

// The owners of the meshes in the pool's indexed slots.
static std::shared_ptr<const mesh_shape> mesh_owners[max_objects - aux_base];

void own_mesh(int slot, std::shared_ptr<const mesh_shape> mesh)
{
    mesh_owners[slot - aux_base] = std::move(mesh);
}

std::shared_ptr<const mesh_shape> mesh_owner(int slot) { return mesh_owners[slot - aux_base]; }

void release_mesh(int slot)
{
    if (slot >= aux_base) mesh_owners[slot - aux_base].reset();
}

void release_all_meshes()
{
    for (auto &owner : mesh_owners) owner.reset();
}

size_t mesh_shape_bytes(const mesh_shape *mesh)
{
    return mesh->positions.capacity() * sizeof(vec3) + mesh->normals.capacity() * sizeof(vec3) +
           mesh->texels.capacity() * sizeof(mesh_texel) +
           mesh->triangles.capacity() * sizeof(uint32_t) +
           mesh->model_order.capacity() * sizeof(uint32_t) +
           mesh->nodes.capacity() * sizeof(mesh_node);
}

// ------------------------------------------------------------ the walk

// What the box tests need of a ray: its origin, its inverse direction,
// and on each axis which of a node's two faces it meets first (the
// offset of that face's coordinate in the node read as floats: lo at 0,
// hi at 4) and which last.
struct box_ray {
    float origin[3];
    float inverse[3];
    int near_face[3], far_face[3];
};

// Where the ray enters a node's box within its interval [tmin, tmax]:
// 1 with *enter, or 0 when it passes by.  The far end is widened by a few
// units in the last place, so rounding never loses a triangle that touches
// the box's face (the watertight test would hit it).  A NaN, from a zero
// direction component on a face's plane, is passed over by the order of
// the comparisons.
static inline int enter_box(const mesh_node &n, const box_ray &b, float tmin, float tmax,
                            float *enter)
{
    const float *f = n.lo;  // lo[0..2], first, hi[0..2]
    float t_near = tmin, t_far = tmax;
    for (int a = 0; a < 3; a++) {
        const float t0 = (f[b.near_face[a]] - b.origin[a]) * b.inverse[a];
        const float t1 = (f[b.far_face[a]] - b.origin[a]) * b.inverse[a] * 1.0000004f;
        t_near = t0 > t_near ? t0 : t_near;
        t_far = t1 < t_far ? t1 : t_far;
    }
    *enter = t_near;
    return t_near <= t_far;
}

int mesh_nearest_hit(const mesh_shape *mesh, const ray *r, hit_record *hit)
{
    sheared_ray s = shear_ray(r);
    box_ray b;
    const float d[3] = {r->direction.x, r->direction.y, r->direction.z};
    const float o[3] = {r->origin.x, r->origin.y, r->origin.z};
    for (int a = 0; a < 3; a++) {
        b.origin[a] = o[a];
        b.inverse[a] = 1 / d[a];
        const int negative = std::signbit(b.inverse[a]);
        b.near_face[a] = a + (negative ? 4 : 0);
        b.far_face[a] = a + (negative ? 0 : 4);
    }
    const mesh_node *nodes = mesh->nodes.data();
    const vec3 *p = mesh->positions.data();
    const uint32_t *tri = mesh->triangles.data();
    float enter;
    if (!enter_box(nodes[0], b, s.tmin, s.tmax, &enter)) return 0;

    // Nodes still to visit, each with where the ray enters its box, the
    // nearest on top; a node entered beyond the nearest hit found is
    // passed over.
    struct pending {
        uint32_t node;
        float enter;
    };
    pending stack[max_mesh_depth + 4];
    int top = 0;
    uint32_t node = 0;
    int found = 0;
    for (;;) {
        const mesh_node &n = nodes[node];
        if (n.count) {
            for (uint32_t i = n.first; i < n.first + n.count; i++) {
                const uint32_t *v = &tri[3 * i];
                if (sheared_triangle_hit(&s, p[v[0]], p[v[1]], p[v[2]], &hit->t, &hit->tri_u,
                                         &hit->tri_v)) {
                    s.tmax = hit->t;
                    hit->triangle = i;
                    found = 1;
                    if (r->any_hit) return 1;
                }
            }
        } else {
            uint32_t first = node + 1, second = n.first;
            float enter_first, enter_second;
            int in_first = enter_box(nodes[first], b, s.tmin, s.tmax, &enter_first);
            int in_second = enter_box(nodes[second], b, s.tmin, s.tmax, &enter_second);
            if (in_first && in_second) {
                if (enter_second < enter_first) {
                    std::swap(first, second);
                    std::swap(enter_first, enter_second);
                }
                stack[top++] = pending{second, enter_second};
                node = first;
                continue;
            }
            if (in_first || in_second) {
                node = in_first ? first : second;
                continue;
            }
        }
        do {
            if (top == 0) return found;
            --top;
        } while (stack[top].enter > s.tmax);
        node = stack[top].node;
    }
}

// ------------------------------------------------------ the kind's slots

// The ray in the model's frame: R^T (x - center) / scale for its points,
// so distances along it are the same; its interval and any_hit as they
// are.
static ray ray_into_model(const scene_object *obj, const ray *r)
{
    const float k = obj->inverse_radius;
    const vec3 o = vsub(r->origin, obj->center);
    const vec3 &a = obj->v0, &b = obj->v1, &c = obj->v2;  // the rows of R
    const vec3 &d = r->direction;
    return ray{
        vec3{(a.x * o.x + b.x * o.y + c.x * o.z) * k, (a.y * o.x + b.y * o.y + c.y * o.z) * k,
             (a.z * o.x + b.z * o.y + c.z * o.z) * k},
        vec3{(a.x * d.x + b.x * d.y + c.x * d.z) * k, (a.y * d.x + b.y * d.y + c.y * d.z) * k,
             (a.z * d.x + b.z * d.y + c.z * d.z) * k},
        r->tmin, r->tmax, r->any_hit};
}

// A direction of the model's frame turned into the world's.
static vec3 turn_out(const scene_object *obj, const vec3 &n)
{
    return vec3{vdot(obj->v0, n), vdot(obj->v1, n), vdot(obj->v2, n)};
}

// The nearest triangle of the mesh the ray meets.
static int mesh_intersect(const ray *r, const scene_object *obj, hit_record *hit)
{
    const ray local = ray_into_model(obj, r);
    return mesh_nearest_hit(obj->mesh, &local, hit);
}

static vec3 unit_or_zero(vec3 v)
{
    const float length = std::sqrt(vdot(v, v));
    return length > 0 ? vscale(v, 1 / length) : vec3{0, 0, 0};
}

// Smooth: the vertex normals n0 (1 - u - v) + n1 u + n2 v of the triangle
// hit, of unit length, or its face normal when they cancel out (opposed
// vertex normals).  Flat: the face normal, the right-hand side of v0 v1
// v2, unit length.  Turned with the mesh.
static void mesh_normal(const scene_object *obj, hit_record *hit)
{
    const mesh_shape *mesh = obj->mesh;
    const uint32_t *v = &mesh->triangles[3 * hit->triangle];
    vec3 n{0, 0, 0};
    if (!mesh->normals.empty()) {
        const vec3 *vn = mesh->normals.data();
        const float u = hit->tri_u, w = hit->tri_v;
        n = unit_or_zero(
            vadd(vscale(vn[v[0]], 1 - u - w), vadd(vscale(vn[v[1]], u), vscale(vn[v[2]], w))));
    }
    if (vdot(n, n) == 0) {
        const vec3 *p = mesh->positions.data();
        n = unit_or_zero(vcross(vsub(p[v[1]], p[v[0]]), vsub(p[v[2]], p[v[0]])));
    }
    hit->normal = turn_out(obj, n);
}

// The vertices' texels mixed by the hit's barycentrics; a triangle with a
// vertex without one takes the picture's upper left corner at v0, its top
// edge along v0 v1 and its left edge along v0 v2, as rayobj's triangles do.
static void mesh_coords(const scene_object *obj, hit_record *hit)
{
    const mesh_shape *mesh = obj->mesh;
    const float u = hit->tri_u, v = hit->tri_v, w = 1 - u - v;
    if (!mesh->texels.empty()) {
        const uint32_t *k = &mesh->triangles[3 * hit->triangle];
        const mesh_texel &a = mesh->texels[k[0]], &b = mesh->texels[k[1]], &c = mesh->texels[k[2]];
        if (!std::isnan(a.u) && !std::isnan(b.u) && !std::isnan(c.u)) {
            hit->u = w * a.u + u * b.u + v * c.u;
            hit->v = w * a.v + u * b.v + v * c.v;
            return;
        }
    }
    hit->u = texture_size * u;
    hit->v = texture_size * v;
}

// The box around the placed corners of the model's box.
static void mesh_bounds(scene_object *obj)
{
    const mesh_node &root = obj->mesh->nodes[0];
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int corner = 0; corner < 8; corner++) {
        const vec3 p{corner & 1 ? root.hi[0] : root.lo[0], corner & 2 ? root.hi[1] : root.lo[1],
                     corner & 4 ? root.hi[2] : root.lo[2]};
        const vec3 placed = vadd(turn_out(obj, vscale(p, obj->radius)), obj->center);
        const float x[3] = {placed.x, placed.y, placed.z};
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], x[a]);
            hi[a] = std::max(hi[a], x[a]);
        }
    }
    obj->min_x = lo[0];
    obj->max_x = hi[0];
    obj->min_y = lo[1];
    obj->max_y = hi[1];
    obj->min_z = lo[2];
    obj->max_z = hi[2];
}

static void complete_mesh(scene_object *obj)
{
    obj->inverse_radius = 1 / obj->radius;
    mesh_bounds(obj);
}

void place_mesh(scene_object *obj, const float turn[3][3], float scale, const vec3 &move)
{
    obj->v0 = vec3{turn[0][0], turn[0][1], turn[0][2]};
    obj->v1 = vec3{turn[1][0], turn[1][1], turn[1][2]};
    obj->v2 = vec3{turn[2][0], turn[2][1], turn[2][2]};
    obj->radius = scale;
    obj->center = move;
}

const object_kind mesh_kind = {"mesh",      mesh_intersect,      nullptr,     nullptr,
                               mesh_normal, mesh_coords,         mesh_bounds, complete_mesh,
                               1,           shape_self_occluding};
