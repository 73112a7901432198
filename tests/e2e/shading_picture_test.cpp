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

// A lattice of 100 balls over a floor, lit from above at a slant, made
// with -create and with -auxcreate: the indexed balls shadow the floor
// exactly as the direct ones do (3 levels per channel on 99 % of the
// pixels: the GL's rounding and the order of equal identities; the balls'
// shadows cover about a tenth of the picture).  With -index_shadows 0 the
// indexed balls shadow the floor only where a block already knows them
// from its corners, and the picture differs in more than 2 % of the pixels.
TEST(shading_pictures, indexed_objects_shadow_the_floor)
{
    const std::string scene =
        "raycam -from 0 -8 -12 -lookat 0 0 0 -fog_color 0.1 0.1 0.2 -fog_start 1000\n"
        "raylight 0 -position 3 -12 -4 -color 200 200 200\n"
        "raymat floor -color 0.9 0.9 0.8 -self_ilum 1\n"
        "raymat ball -color 0.9 0.4 0.2 -self_ilum 1\n"
        "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
        "for {set i 0} {$i < 10} {incr i} {\n"
        " for {set j 0} {$j < 10} {incr j} {\n"
        "  rayobj ball %CREATE% sphere -center [expr {$i - 4.5}] -2 [expr {$j - 4.5}] "
        "-radius 0.35\n"
        "}}\n";
    auto with = [&](const std::string &word, const std::string &extra) {
        std::string text = scene;
        text.replace(text.find("%CREATE%"), 8, word);
        return render_frames(make_scene_dir("lattice_shadows", text + extra), 2);
    };
    picture direct = with("-create", "");
    picture indexed = with("-auxcreate", "");
    picture unshadowed = with("-auxcreate", "rayctl -index_shadows 0\n");
    ASSERT_TRUE(direct.ok());
    ASSERT_TRUE(indexed.ok());
    ASSERT_TRUE(unshadowed.ok());
    EXPECT_GT(share_within(direct, indexed, 3), 0.99);
    EXPECT_LT(share_within(direct, unshadowed, 3), 0.98);
}

// Fifty balls lit by a light at the camera: no visible point is in shadow,
// so the adaptive picture may differ from the full trace only by the blend
// of its quads.  A block whose corners lie on one ball's dim rim around its
// bright middle used to show as a square up to 80 levels darker (0.3 % of
// the pixels more than 40 levels darker); now such blocks are refined.
// Bounds: no pixel more than 80 levels darker, under 0.02 % more than 40
// (where a ball's edge passes between grid points).
TEST(shading_pictures, lit_balls_have_no_dark_squares)
{
    const std::string scene =
        "raycam -from 0 -3 -14 -lookat 0 -2 0 -fog_color 0.1 0.1 0.2 -fog_start 1000\n"
        "raylight 0 -position 0 -3 -14 -color 300 300 300\n"
        "expr {srand(7)}\n"
        "for {set i 0} {$i < 50} {incr i} {\n"
        "  raymat m$i -color [expr {0.3 + 0.7*rand()}] [expr {0.3 + 0.7*rand()}] "
        "[expr {0.3 + 0.7*rand()}] -self_ilum 1\n"
        "  rayobj m$i -create sphere -center [expr {10*rand() - 5}] [expr {-5*rand()}] "
        "[expr {10*rand()}] -radius [expr {0.3 + 0.6*rand()}]\n"
        "}\n";
    picture adaptive = render_frames(make_scene_dir("lit_balls", scene), 2);
    picture full =
        render_frames(make_scene_dir("lit_balls_full", scene + "rayctl -trace_quality 1\n"), 2);
    ASSERT_TRUE(adaptive.ok());
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(share_darker(adaptive, full, 80), 0.0);
    EXPECT_LT(share_darker(adaptive, full, 40), 0.0002);
}

}  // namespace
