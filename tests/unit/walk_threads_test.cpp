// The block walk on threads: the same picture whatever the number of
// threads, the one-thread picture except at a few corners on the stripes'
// borders, and every leaf block drawn once, on the calling thread.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>

#include "recon/walk_threads.h"
#include "tests/support/drawn_corners.h"
#include "tests/support/trace_scenes.h"
#include "trace/object_pool.h"

namespace {

class walk_threads : public ::testing::Test {
protected:
    void TearDown() override
    {
        start_walk_threads(1);
        reset_scene_state();
    }

    // Spheres on a floor under two lights, a mirror ball, a textured ball
    // (texture name 25: batch 0) and a lattice of small indexed spheres
    // casting shadows, in fog: candidates, shadows, reflections, textures
    // and mixed blocks all take part.
    void busy_scene()
    {
        static uint8_t texels[texel_block_bytes];
        for (int i = 0; i < texel_block_bytes; i++) texels[i] = static_cast<uint8_t>(i * 7);
        reset_trace_scene();
        view = start_view();
        material *red = balls_on_a_floor(&view, texels);
        for (int i = 0; i < 6; i++) {
            for (int j = 0; j < 6; j++) {
                add_sphere(vec3{-3 + 1.2f * i, -2.5f, -1 + 1.2f * j}, 0.3f, red, 1);
            }
        }
        build_index_quietly();
    }

    drawn_corner_map walk_with(int threads, int *traced = nullptr, int *leaves = nullptr)
    {
        start_walk_threads(threads);
        walk_figures figures;
        drawn_corner_map corners = walk_and_collect_corners(&view, &figures);
        if (traced) *traced = figures.traced_points;
        if (leaves) *leaves = figures.leaf_blocks;
        return corners;
    }

    frame_view view = start_view();
};

// Stripes are fixed by the grid, not by the threads, and each starts from
// nothing: 2, 3 and 5 threads draw the same corners, frame after frame,
// and make the same number of points and leaf blocks.
TEST_F(walk_threads, the_picture_does_not_depend_on_the_number_of_threads)
{
    busy_scene();
    int traced2 = 0, leaves2 = 0;
    drawn_corner_map two = walk_with(2, &traced2, &leaves2);
    ASSERT_GT(leaves2, 1024);
    for (int threads : {3, 5, 2}) {
        int traced = 0, leaves = 0;
        drawn_corner_map corners = walk_with(threads, &traced, &leaves);
        EXPECT_EQ(differing_corners(two, corners), 0) << threads << " threads";
        EXPECT_EQ(corners.size(), two.size()) << threads << " threads";
        EXPECT_EQ(traced, traced2) << threads << " threads";
        EXPECT_EQ(leaves, leaves2) << threads << " threads";
    }
}

// Against one thread: a corner's sample does not depend on the block that
// traced it (a block's candidates hold every object its rays may hit,
// and shadow and mirror rays search the whole scene), so a stripe that
// traces its border corners again gets the same samples, and every corner
// is the same, also in the busy scene.
TEST_F(walk_threads, one_thread_and_many_draw_the_same_corners)
{
    reset_trace_scene();
    material *wall = scene_material("wall", vec3{0.6f, 0.6f, 0.7f}, 1);
    add_plane(vec3{0, 0, -1}, -10, wall);
    add_sphere(vec3{1, 0, 6}, 1.5f, wall);
    set_light(0, vec3{-2, -3, 0}, vec3{60, 60, 60});
    drawn_corner_map one = walk_with(1);
    drawn_corner_map two = walk_with(2);
    EXPECT_EQ(differing_corners(one, two), 0);
    EXPECT_EQ(differing_corners(two, one), 0);

    busy_scene();
    one = walk_with(1);
    for (int threads : {2, 3}) {
        drawn_corner_map many = walk_with(threads);
        EXPECT_EQ(differing_corners(one, many), 0) << threads << " threads";
        EXPECT_EQ(many.size(), one.size()) << threads << " threads";
    }
}

// Once the threads are stopped, the walk is the one-thread walk again.
TEST_F(walk_threads, stopping_the_threads_gives_the_one_thread_walk_back)
{
    busy_scene();
    drawn_corner_map before = walk_with(1);
    walk_with(4);
    EXPECT_EQ(walk_thread_count(), 4);
    drawn_corner_map after = walk_with(1);
    EXPECT_EQ(walk_thread_count(), 1);
    EXPECT_EQ(differing_corners(before, after), 0);
    EXPECT_EQ(before.size(), after.size());
}

// One thread per processor the process may use: pinned to one, one.
TEST_F(walk_threads, the_default_count_follows_the_processors_allowed)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(machine_walk_threads(), std::min(CPU_COUNT(&before), max_walk_threads));
    int first = 0;
    while (!CPU_ISSET(first, &before)) first++;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(machine_walk_threads(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

}  // namespace
