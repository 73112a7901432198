// The k-d tree over auxiliary objects: its shape, numbering and console
// lines, and the walk's visiting rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/trace_scenes.h"
#include "trace/nearest_hit.h"
#include "trace/object_pool.h"
#include "trace/primary.h"

namespace {

class spatial_index : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_trace_scene();
        mat = scene_material("m", vec3{1, 1, 1});
    }
    void TearDown() override
    {
        reset_scene_state();
        node_count = 0;
    }

    // Builds the index and returns its console lines.
    std::string build_output()
    {
        std::fflush(stdout);
        ::testing::internal::CaptureStdout();
        build_aux_index();
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    // The object hit first by a ray from origin along direction, or -1.
    int first_hit(vec3 origin, vec3 direction)
    {
        float inv = 1 / std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                  direction.z * direction.z);
        direction = vec3{direction.x * inv, direction.y * inv, direction.z * inv};
        ray r = unbounded_ray(origin, direction);
        hit_record hit;
        hit.object = -1;
        find_nearest_hit(&r, -1, nullptr, &hit);
        return hit.object;
    }

    material *mat = nullptr;
};

std::vector<int> leaf(const int32_t *list)
{
    std::vector<int> objects;
    for (int i = 0; list[i] != 0; i++) objects.push_back(list[i]);
    return objects;
}

TEST_F(spatial_index, without_auxiliary_objects_the_root_is_empty)
{
    EXPECT_EQ(build_output(), "mt:0->0\nachse:0\nnodes:1\n");
    EXPECT_EQ(node_count, 1);
    EXPECT_EQ(index_nodes[0].above_child, 0);
    EXPECT_EQ(index_nodes[0].below_child, 0);
    EXPECT_TRUE(leaf(index_nodes[0].above_objects).empty());
    EXPECT_TRUE(leaf(index_nodes[0].below_objects).empty());
    EXPECT_TRUE(std::isnan(index_nodes[0].split));
    EXPECT_EQ(first_hit(vec3{0, 0, 0}, vec3{0, 0, 1}), -1);
}

// 14 spheres on the x axis at 0 .. 13, radius 0.6: split at the mean 6.5;
// the spheres at 6 and 7 reach across it and are on both sides.
TEST_F(spatial_index, fourteen_objects_make_one_node)
{
    for (int i = 0; i < 14; i++) add_sphere(vec3{float(i), 0, 0}, 0.6f, mat, 1);
    EXPECT_EQ(build_output(), "mt:14->0\nachse:0\nnodes:1\n");
    EXPECT_FLOAT_EQ(index_nodes[0].split, 6.5f);
    EXPECT_EQ(leaf(index_nodes[0].below_objects),
              (std::vector<int>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007}));
    EXPECT_EQ(leaf(index_nodes[0].above_objects),
              (std::vector<int>{1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013}));
}

// Depth first, above before below: the root's above group (32 spheres)
// takes nodes 1 to 3, so its below group gets node 4.  Axes cycle x, z, y.
TEST_F(spatial_index, nodes_are_numbered_depth_first_above_before_below)
{
    for (int i = 0; i < 32; i++) add_sphere(vec3{10, float(i), float(i)}, 0.4f, mat, 1);
    for (int j = 0; j < 15; j++) add_sphere(vec3{-10, 0, float(j)}, 0.4f, mat, 1);
    EXPECT_EQ(build_output(),
              "mt:47->0\nachse:0\n"
              "mt:32->1\nachse:1\n"
              "mt:16->2\nachse:2\n"
              "mt:16->2\nachse:2\n"
              "mt:15->1\nachse:1\n"
              "nodes:5\n");
    EXPECT_EQ(index_nodes[0].above_child, 1);
    EXPECT_EQ(index_nodes[0].below_child, 4);
    EXPECT_EQ(index_nodes[1].axis, 1);
    EXPECT_EQ(index_nodes[1].above_child, 2);
    EXPECT_EQ(index_nodes[1].below_child, 3);
    EXPECT_EQ(index_nodes[2].axis, 2);
    EXPECT_EQ(index_nodes[4].axis, 1);
    EXPECT_EQ(leaf(index_nodes[2].above_objects).size(), 8u);
    // Every sphere is still found.
    EXPECT_EQ(first_hit(vec3{10, 20, -10}, vec3{0, 0, 1}), 1020);
    EXPECT_EQ(first_hit(vec3{-10, 0, -10}, vec3{0, 0, 1}), 1032);
}

// Objects without finite bounds (planes, discs) cannot be placed by a
// split: every search tests them.  A triangle flat in the root's plane is
// on both sides, so rays from either side find it.
TEST_F(spatial_index, unbounded_and_flat_objects_are_found)
{
    add_sphere(vec3{-2, 0, 0}, 1, mat, 1);
    int wall = add_plane(vec3{0, 0, 1}, 5, mat, 1);
    add_sphere(vec3{2, 0, 0}, 1, mat, 1);
    int flat = add_triangle(vec3{0, -3, -3}, vec3{0, 3, -3}, vec3{0, 0, 3}, vec3{1, 0, 0}, mat, 1);
    build_output();
    ASSERT_EQ(index_nodes[0].axis, 0);
    ASSERT_EQ(index_nodes[0].split, 0.0f);
    EXPECT_EQ(leaf(index_nodes[0].below_objects), (std::vector<int>{1000, flat}));
    EXPECT_EQ(leaf(index_nodes[0].above_objects), (std::vector<int>{1002, flat}));
    EXPECT_EQ(first_hit(vec3{0, 5, 0}, vec3{0, 0, 1}), wall);
    EXPECT_EQ(first_hit(vec3{-5, 0, 0.5f}, vec3{1, 0, 0}), 1000);
    EXPECT_EQ(first_hit(vec3{-0.5f, 0, 0.5f}, vec3{1, 0, 0}), flat);
    EXPECT_EQ(first_hit(vec3{0.5f, 0, 0.5f}, vec3{-1, 0, 0}), flat);
}

// 15 spheres about one centre straddle every split: no axis separates
// them, so they stay together in a long leaf of the root, found by every
// ray through them; no node is made for them.
TEST_F(spatial_index, an_inseparable_group_is_kept_in_a_long_leaf)
{
    for (int i = 0; i < 15; i++) add_sphere(vec3{0, 0, 10}, 1 + 0.1f * i, mat, 1);
    int far = add_sphere(vec3{100, 0, 10}, 1, mat, 1);
    std::string lines = build_output();
    EXPECT_EQ(lines, "mt:16->0\nachse:0\nnodes:1\n");
    EXPECT_EQ(leaf(index_leaf(&index_nodes[0], 0)).size(), 15u);
    EXPECT_NE(index_nodes[0].below_long, 0);
    EXPECT_EQ(first_hit(vec3{0, 0, 0}, vec3{0, 0, 1}), 1014);
    EXPECT_EQ(first_hit(vec3{0, 0, 20}, vec3{0, 0, -1}), 1014);
    EXPECT_EQ(first_hit(vec3{100, 0, 0}, vec3{0, 0, 1}), far);
}

// The ray crosses the root's plane (x about 0) at x = 0 from below.  The
// big sphere reaches both sides; the ray meets it beyond the plane, at
// x = 1.8, and the small sphere of the above side nearer, at x = 1: the
// walk goes on to the far side and finds the nearer one.
TEST_F(spatial_index, a_nearer_hit_beyond_the_plane_wins)
{
    int big = add_sphere(vec3{4, 0, 4.5f}, 5, mat, 1);
    int small = add_sphere(vec3{1.2f, 0, 0}, 0.2f, mat, 1);
    add_sphere(vec3{-5.2f, 0, 50}, 0.5f, mat, 1);
    build_output();
    ASSERT_NEAR(index_nodes[0].split, 0.0f, 1e-5f);
    ASSERT_EQ(leaf(index_nodes[0].above_objects), (std::vector<int>{big, small}));
    EXPECT_EQ(first_hit(vec3{-10, 0, 0}, vec3{1, 0, 0}), small);
    EXPECT_EQ(first_hit(vec3{-10, 0, 2}, vec3{1, 0, 0}), big);
}

// A ray starting exactly on a node's plane is walked on the side it heads
// into; one that runs in the plane sees both sides.
TEST_F(spatial_index, an_origin_on_the_plane_walks_the_side_it_heads_into)
{
    int left = add_sphere(vec3{-10, 0, 0}, 1, mat, 1);
    int right = add_sphere(vec3{10, 0, 0}, 1, mat, 1);
    int touching_left = add_cube(vec3{-1, 0, 10}, 1, mat, 1);  // x -2 .. 0
    int touching_right = add_cube(vec3{1, 0, 20}, 1, mat, 1);  // x 0 .. 2
    build_output();
    ASSERT_EQ(index_nodes[0].split, 0.0f);
    EXPECT_EQ(first_hit(vec3{0, 0, 0}, vec3{-1, 0, 0}), left);
    EXPECT_EQ(first_hit(vec3{0, 0, 0}, vec3{1, 0, 0}), right);
    EXPECT_EQ(first_hit(vec3{0, 0, 0}, vec3{0, 0, 1}), touching_left);
    EXPECT_EQ(first_hit(vec3{0, 0, 15}, vec3{0, 0, 1}), touching_right);
}

// Crossing to the far side of the root, the walk continues from where the
// ray meets the root's plane: there the ray is already above node 1's
// plane, so node 1's above leaf (the sphere the ray aims at) comes first,
// not the below leaf whose wall the ray meets much farther on.
TEST_F(spatial_index, the_far_side_is_walked_from_the_plane_crossing)
{
    add_sphere(vec3{-100, 50, 0}, 0.5f, mat, 1);
    add_sphere(vec3{-100, 52, 0}, 0.5f, mat, 1);
    for (int i = 0; i < 15; i++) add_sphere(vec3{5, 50 + 2.0f * i, 5}, 0.5f, mat, 1);
    int target = add_sphere(vec3{5, 0, 40}, 0.5f, mat, 1);
    int wall = add_plane(vec3{1, 0, 0}, 30, mat, 1);
    build_output();

    vec3 origin{-10, 0, 0};
    vec3 direction{15, 0, 40};
    const index_node &root = index_nodes[0];
    const index_node &node1 = index_nodes[root.above_child];
    ASSERT_EQ(root.above_child, 1);
    ASSERT_EQ(node1.axis, 1);
    float along = (root.split - origin.x) / direction.x;
    ASSERT_LT(origin.x, root.split);
    ASSERT_LT(origin.z, node1.split);
    ASSERT_GT(origin.z + along * direction.z, node1.split);
    ASSERT_EQ(leaf(node1.above_objects), std::vector<int>{target});

    EXPECT_EQ(first_hit(origin, direction), target);
    (void)wall;
}

// A full object pool laid out flat: 254 x 254 small spheres in the plane
// z = 0, none touching.  Every sphere straddles every split on z, so the
// build splits on x and y only; the tree fits the node table with room to
// spare and every sphere is found.
TEST_F(spatial_index, a_full_pool_laid_out_flat_fits)
{
    const int side = 254;
    for (int i = 0; i < side; i++) {
        for (int j = 0; j < side; j++) add_sphere(vec3{float(i), float(j), 0}, 0.3f, mat, 1);
    }
    ASSERT_EQ(aux_object_count, aux_base + side * side);
    build_index_quietly();
    EXPECT_LT(node_count, max_index_nodes / 4);
    int missed = 0;
    for (int i = 0; i < side; i++) {
        for (int j = 0; j < side; j++) {
            if (first_hit(vec3{float(i), float(j), -10}, vec3{0, 0, 1}) !=
                aux_base + i * side + j) {
                missed++;
            }
        }
    }
    EXPECT_EQ(missed, 0);
}

// Random scenes of indexed spheres, cubes and triangles, with coordinates
// on a half-unit grid so that bounds, flat triangles and ray origins often
// lie exactly in split planes; some triangles lie flat in axis planes (a
// tile floor among them), some spheres form co-centred groups.  Random
// rays start anywhere, on lattice points, exactly on the plane of a
// random node, or far away (aimed into the scene, so that many pass just
// inside or just clear of the box around the tree), some parallel to axis
// planes.  The walk must give the nearest object and distance that testing
// every indexed object gives, with the lower slot winning a tie; the
// occluder walk must find every object hit short of a distance, each once,
// and stop at the first when asked to.
TEST_F(spatial_index, the_walk_finds_what_testing_every_object_finds)
{
    std::mt19937 rng(20261213);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    auto count = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto grid = [&](float lo, float hi) { return std::round(uniform(lo, hi) * 2) / 2; };
    auto grid_point = [&]() { return vec3{grid(-10, 10), grid(-10, 10), grid(-10, 10)}; };
    auto component = [](vec3 &v, int axis) -> float & {
        return axis == 0 ? v.x : axis == 1 ? v.z : v.y;
    };

    int rays_checked = 0, hits = 0, on_plane = 0, far = 0, occluded = 0;
    for (int scene = 0; scene < 24; scene++) {
        reset_trace_scene();
        mat = scene_material("m", vec3{1, 1, 1});
        for (int i = count(0, 120); i > 0; i--) add_sphere(grid_point(), grid(0.5f, 2.5f), mat, 1);
        for (int i = count(0, 50); i > 0; i--) add_cube(grid_point(), grid(0.5f, 2), mat, 1);
        for (int i = count(0, 60); i > 0; i--) {
            vec3 a = grid_point();
            vec3 b = vec3{a.x + grid(-3, 3), a.y + grid(-3, 3), a.z + grid(-3, 3)};
            vec3 c = vec3{a.x + grid(-3, 3), a.y + grid(-3, 3), a.z + grid(-3, 3)};
            int flat_axis = count(0, 3);  // 3: not flat
            if (flat_axis < 3)
                component(b, flat_axis) = component(c, flat_axis) = component(a, flat_axis);
            add_triangle(a, b, c, vec3{0, -1, 0}, mat, 1);
        }
        if (count(0, 1)) {  // a tile floor in y = 0
            for (int i = -6; i < 6; i++) {
                for (int j = -6; j < 6; j++) {
                    float x = float(i), z = float(j);
                    add_triangle(vec3{x, 0, z}, vec3{x + 1, 0, z}, vec3{x, 0, z + 1},
                                 vec3{0, -1, 0}, mat, 1);
                    add_triangle(vec3{x + 1, 0, z}, vec3{x + 1, 0, z + 1}, vec3{x, 0, z + 1},
                                 vec3{0, -1, 0}, mat, 1);
                }
            }
        }
        for (int g = count(0, 2); g > 0; g--) {
            vec3 centre = grid_point();
            for (int i = count(15, 25); i > 0; i--) add_sphere(centre, grid(0.5f, 4), mat, 1);
        }
        build_index_quietly();

        for (int i = 0; i < 500; i++) {
            vec3 origin;
            int kind = count(0, 3);
            vec3 aim{};
            if (kind == 3) {
                // From 100 to 2000 units away toward a point near the scene.
                aim = vec3{uniform(-12, 12), uniform(-12, 12), uniform(-12, 12)};
                vec3 away{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
                float scale = uniform(100, 2000) /
                              std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
                origin =
                    vec3{aim.x + away.x * scale, aim.y + away.y * scale, aim.z + away.z * scale};
                far++;
            } else if (kind == 0) {
                origin = vec3{uniform(-15, 15), uniform(-15, 15), uniform(-15, 15)};
            } else if (kind == 1) {
                origin = vec3{grid(-15, 15), grid(-15, 15), grid(-15, 15)};
            } else {
                origin = vec3{uniform(-15, 15), uniform(-15, 15), uniform(-15, 15)};
                const index_node &nd = index_nodes[count(0, node_count - 1)];
                if (std::isfinite(nd.split)) {
                    component(origin, nd.axis) = nd.split;
                    on_plane++;
                }
            }
            vec3 direction{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            if (kind == 3) direction = vec3{aim.x - origin.x, aim.y - origin.y, aim.z - origin.z};
            if (count(0, 3) == 0) component(direction, count(0, 2)) = 0;
            if (count(0, 7) == 0)
                direction = vec3{0, 0, 0},
                component(direction, count(0, 2)) = uniform(-1, 1) < 0 ? -1.0f : 1.0f;
            float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                     direction.z * direction.z);
            if (!(length > 0)) continue;
            direction = vec3{direction.x / length, direction.y / length, direction.z / length};

            ray r = unbounded_ray(origin, direction);
            int every_found = 0, every_index = 0;
            float every_best = 0;
            const float distance = kind == 3 ? uniform(90, 2100) : uniform(1, 40);
            std::vector<int> every_occluder;
            for (int k = aux_base; k < aux_object_count; k++) {
                hit_record trial;
                if (!object_pool[k].kind->intersect(&r, &object_pool[k], &trial)) continue;
                const float t = trial.t;
                if (t < distance) every_occluder.push_back(k);
                if (!every_found || t < every_best) {
                    every_index = k;
                    every_best = t;
                }
                every_found = 1;
            }
            hit_record hit;
            hit.object = -1;
            hit.t = 0;
            int found = find_nearest_hit(&r, -1, nullptr, &hit);
            const int index = hit.object;
            const float t = hit.t;
            rays_checked++;
            hits += every_found;
            occluded += !every_occluder.empty();

            std::vector<int> occluders;
            auto collect = [](int k, void *context) {
                static_cast<std::vector<int> *>(context)->push_back(k);
            };
            ray shadow{origin, direction, 0, distance, 1};
            ASSERT_EQ(find_index_occluders(&shadow, -1, 1, collect, &occluders),
                      static_cast<int>(every_occluder.size()));
            std::sort(occluders.begin(), occluders.end());
            ASSERT_EQ(occluders, every_occluder) << "scene " << scene << " ray " << i;
            occluders.clear();
            ASSERT_EQ(find_index_occluders(&shadow, -1, 0, collect, &occluders),
                      every_occluder.empty() ? 0 : 1);

            ASSERT_EQ(found, every_found)
                << "scene " << scene << " ray " << i << " from " << origin.x << "," << origin.y
                << "," << origin.z << " along " << direction.x << "," << direction.y << ","
                << direction.z;
            if (!found) continue;
            ASSERT_EQ(index, every_index)
                << "scene " << scene << " ray " << i << " from " << origin.x << "," << origin.y
                << "," << origin.z << " along " << direction.x << "," << direction.y << ","
                << direction.z << ": distance " << t << " against " << every_best;
            ASSERT_EQ(t, every_best);
        }
    }
    // The cases the test is about were met often.
    EXPECT_GT(hits, rays_checked / 4);
    EXPECT_GT(on_plane, rays_checked / 6);
    EXPECT_GT(far, rays_checked / 5);
    EXPECT_GT(occluded, rays_checked / 5);
}

}  // namespace
