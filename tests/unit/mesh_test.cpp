// A mesh's own hierarchy and the mesh kind, without the interpreter.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/trace_scenes.h"
#include "trace/mesh.h"
#include "trace/nearest_hit.h"
#include "trace/watertight.h"

namespace {

// A model of these triangles, each its own three corners.
mesh_model soup(const std::vector<vec3> &corners)
{
    mesh_model model;
    model.positions = corners;
    for (size_t k = 0; k < corners.size(); k++) {
        model.corners.push_back(mesh_corner{static_cast<int>(k), -1, -1});
    }
    return model;
}

// The nearest triangle by testing every one: its model number, or -1.
int every_triangle(const mesh_shape &mesh, const ray &r, float *t)
{
    const sheared_ray s0 = shear_ray(&r);
    sheared_ray s = s0;
    int found = -1;
    for (size_t i = 0; i < mesh.model_order.size(); i++) {
        const uint32_t *v = &mesh.triangles[3 * i];
        float u, w;
        if (sheared_triangle_hit(&s, mesh.positions[v[0]], mesh.positions[v[1]],
                                 mesh.positions[v[2]], t, &u, &w)) {
            s.tmax = *t;
            found = static_cast<int>(mesh.model_order[i]);
        }
    }
    return found;
}

// Checks the hierarchy's shape: every triangle in one leaf, leaves of at
// most max_leaf_triangles, each node's box inside its parent's and around
// its triangles, no path deeper than max_mesh_depth.
void check_hierarchy(const mesh_shape &mesh, const char *what)
{
    std::vector<int> seen(mesh.model_order.size(), 0);
    struct visit {
        uint32_t node;
        int depth;
    };
    std::vector<visit> todo{{0, 0}};
    while (!todo.empty()) {
        const visit at = todo.back();
        todo.pop_back();
        ASSERT_LE(at.depth, max_mesh_depth) << what;
        const mesh_node &n = mesh.nodes[at.node];
        if (n.count) {
            ASSERT_LE(n.count, max_leaf_triangles) << what;
            for (uint32_t i = n.first; i < n.first + n.count; i++) {
                seen[i]++;
                for (int k = 0; k < 3; k++) {
                    const vec3 &p = mesh.positions[mesh.triangles[3 * i + k]];
                    const float x[3] = {p.x, p.y, p.z};
                    for (int a = 0; a < 3; a++) {
                        EXPECT_TRUE(x[a] >= n.lo[a] && x[a] <= n.hi[a]) << what;
                    }
                }
            }
            continue;
        }
        for (uint32_t child : {at.node + 1, n.first}) {
            for (int a = 0; a < 3; a++) {
                EXPECT_GE(mesh.nodes[child].lo[a], n.lo[a]) << what;
                EXPECT_LE(mesh.nodes[child].hi[a], n.hi[a]) << what;
            }
            todo.push_back(visit{child, at.depth + 1});
        }
    }
    for (size_t i = 0; i < seen.size(); i++) ASSERT_EQ(seen[i], 1) << what << " triangle " << i;
}

}  // namespace

// The hierarchy's walk finds the triangle and distance that testing every
// triangle finds (and, asked for any hit, a hit exactly when there is one), for rays from all sides and from inside, on a soup of
// scattered triangles of all sizes, on a closed grid surface (rays through
// shared edges and vertices), and on a pile of identical triangles that no
// plane separates (split by count).
TEST(mesh_hierarchy, the_walk_finds_what_testing_every_triangle_finds)
{
    std::mt19937 random(27);
    std::uniform_real_distribution<float> in(-1, 1);
    auto point = [&](float spread) {
        return vec3{spread * in(random), spread * in(random), spread * in(random)};
    };

    std::vector<vec3> scattered;
    for (int t = 0; t < 3000; t++) {
        const vec3 c = point(10);
        const float size = t % 10 == 0 ? 4.0f : 0.3f;
        for (int k = 0; k < 3; k++) scattered.push_back(vadd(c, point(size)));
    }
    mesh_model grid;  // a 40 x 40 height field, two triangles a cell
    for (int i = 0; i <= 40; i++) {
        for (int j = 0; j <= 40; j++) {
            grid.positions.push_back(
                vec3{i * 0.25f - 5, std::sin(i * 0.7f) * std::cos(j * 0.5f), j * 0.25f - 5});
        }
    }
    for (int i = 0; i < 40; i++) {
        for (int j = 0; j < 40; j++) {
            const int a = i * 41 + j, b = a + 41, c = a + 42, d = a + 1;
            for (int k : {a, b, c, a, c, d}) grid.corners.push_back(mesh_corner{k, -1, -1});
        }
    }
    std::vector<vec3> pile;
    for (int t = 0; t < 200; t++) {
        for (const vec3 &p : {vec3{0, 0, 0}, vec3{1, 0, 0}, vec3{0, 1, 0}}) pile.push_back(p);
    }
    struct mesh_case {
        const char *what;
        mesh_model model;
    };
    const mesh_case cases[] = {
        {"scattered", soup(scattered)}, {"grid", grid}, {"pile", soup(pile)}};
    for (const mesh_case &c : cases) {
        auto mesh = make_mesh_shape(c.model, 1);
        check_hierarchy(*mesh, c.what);
        int hits = 0;
        for (int n = 0; n < 3000; n++) {
            vec3 origin = n % 3 == 0 ? point(2) : point(15);
            vec3 target = point(n % 2 ? 1.0f : 6.0f);
            ray r = unbounded_ray(origin, vsub(target, origin));
            if (n % 5 == 0) r.tmax = 0.5f;  // a shadow ray's reach
            float want_t = 0;
            const int want = every_triangle(*mesh, r, &want_t);
            hit_record hit{};
            const int got = mesh_nearest_hit(mesh.get(), &r, &hit);
            ASSERT_EQ(got, want >= 0) << c.what << " ray " << n;
            if (!got) continue;
            hits++;
            EXPECT_EQ(hit.t, want_t) << c.what << " ray " << n;
            // Asked for any hit, the walk finds one exactly when there is
            // one, and one that lies in the interval.
            r.any_hit = 1;
            hit_record any{};
            ASSERT_TRUE(mesh_nearest_hit(mesh.get(), &r, &any)) << c.what << " ray " << n;
            EXPECT_TRUE(any.t >= want_t && any.t < r.tmax) << c.what << " ray " << n;
        }
        EXPECT_GT(hits, 50) << c.what;
    }
}

// A mesh's folds shadow it: the lower of two squares of one mesh, under
// the upper one, is dark where the upper square hides the light, and lit
// beside it.  A mesh is one object, so skipping the shaded object (as
// shadow rays do for the other kinds) would lose this.
TEST(mesh_kind, a_mesh_shadows_itself)
{
    reset_trace_scene();
    mesh_model model;
    model.positions = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4},
                       {-1, 2, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 2, 1}};
    for (int k : {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7})
        model.corners.push_back(mesh_corner{k, -1, -1});
    material *grey = scene_material("grey", vec3{1, 1, 1}, 1);
    set_light(0, vec3{0, 10, 0}, vec3{100, 100, 100});
    const int slot = add_mesh(model, vec3{0, 0, 0}, grey, 1);
    build_index_quietly();
    const frame_view view = start_view();

    struct probe {
        float x;
        int lit;
    };
    for (const probe &p : {probe{0, 0}, probe{3, 1}}) {
        // Down onto the lower square beside or under the upper one.
        ray r = unbounded_ray(vec3{p.x, 1, 0.5f}, vec3{0, -1, 0});
        hit_record hit{};
        ASSERT_TRUE(find_nearest_hit(&r, -1, nullptr, &hit));
        ASSERT_EQ(hit.object, slot);
        ASSERT_NEAR(hit.t, 1, 1e-6);
        sample s{};
        reset_block_candidates(&walk_candidates);
        object_pool[slot].shade(&view, &hit, &r.direction, &walk_candidates, &s);
        EXPECT_EQ(s.color.x > 0, p.lit) << "at x " << p.x;
        EXPECT_EQ(s.occluder_count, p.lit ? 0 : 1) << "at x " << p.x;
    }
    reset_scene_state();
}
