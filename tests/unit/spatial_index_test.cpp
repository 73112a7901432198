// The k-d tree over auxiliary objects: its shape, numbering and console
// lines, and the walk's visiting rules.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/trace_scenes.h"
#include "trace/primary.h"

namespace {

class spatial_index : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_trace_scene();
        mat = scene_material("m", vec3{1, 1, 1});
    }
    void TearDown() override { reset_program_state(); node_count = 0; }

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
        ray r{&origin, &direction, 0, 0};
        int index = -1;
        vec3 point, normal;
        const material *hit_mat;
        float t;
        find_nearest_hit(&r, -1, &index, &point, &normal, &hit_mat, &t);
        return index;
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

// A plane has the bounds 0 .. 0 on every axis: with the split exactly at 0
// it reaches neither side and cannot be hit at all.
TEST_F(spatial_index, bounds_that_are_the_split_point_reach_neither_side)
{
    add_sphere(vec3{-2, 0, 0}, 1, mat, 1);
    int flat = add_plane(vec3{0, 0, 1}, 5, mat, 1);
    add_sphere(vec3{2, 0, 0}, 1, mat, 1);
    build_output();
    EXPECT_EQ(index_nodes[0].split, 0.0f);
    EXPECT_EQ(leaf(index_nodes[0].below_objects), std::vector<int>{1000});
    EXPECT_EQ(leaf(index_nodes[0].above_objects), std::vector<int>{1002});
    EXPECT_NE(first_hit(vec3{0, 5, 0}, vec3{0, 0, 1}), flat);
    EXPECT_EQ(first_hit(vec3{0, 5, 0}, vec3{0, 0, 1}), -1);
}

// 15 spheres about one centre straddle every split: no level separates
// them, so they drop out of the index, and the build stops splitting them
// after three levels instead of doubling the nodes down to the depth limit.
TEST_F(spatial_index, an_inseparable_group_is_dropped)
{
    for (int i = 0; i < 15; i++) add_sphere(vec3{0, 0, 10}, 1 + 0.1f * i, mat, 1);
    int far = add_sphere(vec3{100, 0, 10}, 1, mat, 1);
    std::string lines = build_output();
    EXPECT_EQ(node_count, 8);
    EXPECT_NE(lines.find("mt:15->3\n"), std::string::npos);
    EXPECT_EQ(lines.find("->4\n"), std::string::npos);
    EXPECT_EQ(first_hit(vec3{0, 0, 0}, vec3{0, 0, 1}), -1);
    EXPECT_EQ(first_hit(vec3{100, 0, 0}, vec3{0, 0, 1}), far);
}

// The walk stops at the first leaf with any hit: a plane in the near leaf,
// hit far away, wins over a sphere of the far leaf that is nearer.
TEST_F(spatial_index, the_walk_stops_at_the_first_leaf_with_a_hit)
{
    int wall = add_plane(vec3{1, 0, 0}, 50, mat, 1);  // x = 50, bounds 0 .. 0
    int sphere = add_sphere(vec3{20, 0, 0}, 1, mat, 1);
    add_sphere(vec3{30, 0, 0}, 1, mat, 1);
    build_output();
    ASSERT_GT(index_nodes[0].split, 0.0f);
    EXPECT_EQ(first_hit(vec3{-30, 0, 0}, vec3{1, 0, 0}), wall);

    // The sphere is the nearer of the two.
    vec3 origin{-30, 0, 0}, direction{1, 0, 0};
    ray r{&origin, &direction, 0, 0};
    float t_sphere = 0, t_wall = 0;
    ASSERT_TRUE(object_pool[sphere].intersect(&r, &object_pool[sphere], &t_sphere));
    ASSERT_TRUE(object_pool[wall].intersect(&r, &object_pool[wall], &t_wall));
    EXPECT_LT(t_sphere, t_wall);
    // Started beyond the plane, the ray finds the other sphere first.
    EXPECT_EQ(first_hit(vec3{25, 0, 0}, vec3{1, 0, 0}), sphere + 1);
}

// A ray starting on a node's plane is walked on the above side only.
TEST_F(spatial_index, an_origin_on_the_plane_walks_the_above_side_only)
{
    int left = add_sphere(vec3{-10, 0, 0}, 1, mat, 1);
    int right = add_sphere(vec3{10, 0, 0}, 1, mat, 1);
    build_output();
    ASSERT_EQ(index_nodes[0].split, 0.0f);
    EXPECT_EQ(first_hit(vec3{0, 0, 0}, vec3{-1, 0, 0}), -1);
    EXPECT_EQ(first_hit(vec3{0, 0, 0}, vec3{1, 0, 0}), right);
    EXPECT_EQ(first_hit(vec3{-0.001f, 0, 0}, vec3{-1, 0, 0}), left);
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

}  // namespace
