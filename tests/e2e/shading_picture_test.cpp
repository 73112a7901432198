// Pictures of lighting, shadows and mirrors through the real program.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

// Red of pixel (x, y).
int red_at(const picture &p, int x, int y) { return p.at(x, y)[0]; }

// Two mirror walls, x = 2 facing -x and x = -2 facing +x, and a red ball at
// x = 0.8 between them, 20 units ahead of the camera.  The ball's copies
// lie at x = 3.2 and -4.8 (one bounce), -7.2 and 8.8 (two bounces), 11.2
// (three): on the screen's middle row at pixels 510, 234, 152, 703 and 786
// (400 + x / 20 / 0.58 * 400; the view is 0.58 wide per unit of distance).
// Each copy is at least half red (over 120 of 255; the bounces are weighted
// by their angle and depth); the dark mirror between copies stays dark.
// The adaptive picture follows the full trace: every pixel within 20
// levels, so no copy is blurred into its neighbours.
TEST(shading_pictures, facing_mirrors_show_the_chain_of_copies)
{
    const std::string scene =
        "raycam -from 0 0 -15 -lookat 0 0 0 -fog_color 0 0 0.3 -fog_start 1000\n"
        "raymat mirror -color 0 0 0 -reflect 8\n"
        "raymat ball -color 1 0 0\n"
        "rayobj mirror -create plane -normal -1 0 0 -mov -2\n"
        "rayobj mirror -create plane -normal 1 0 0 -mov -2\n"
        "rayobj ball -create sphere -center 0.8 0 5 -radius 0.7\n";
    picture adaptive = render_frames(make_scene_dir("mirror_chain", scene), 2);
    picture full =
        render_frames(make_scene_dir("mirror_chain_full", scene + "rayctl -trace_quality 1\n"), 2);
    ASSERT_TRUE(adaptive.ok());
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(red_at(adaptive, 427, 300), 255);  // the ball itself
    for (int x : {510, 234, 152, 703, 786}) EXPECT_GT(red_at(adaptive, x, 300), 120) << x;
    for (int x : {190, 620, 745}) EXPECT_LT(red_at(adaptive, x, 300), 30) << x;
    EXPECT_EQ(share_within(adaptive, full, 20), 1.0);
}

}  // namespace
