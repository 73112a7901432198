// Pictures of scenes whose objects live in the spatial index, through the
// real program: indexed objects must show exactly as direct ones do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/run_program.h"

namespace {

// Within one colour step per channel: the GL rounds float colours to bytes.
void expect_pixel(const picture &p, int x, int y, int r, int g, int b, int tolerance = 1)
{
    const uint8_t *c = p.at(x, y);
    EXPECT_NEAR(c[0], r, tolerance) << "pixel " << x << "," << y;
    EXPECT_NEAR(c[1], g, tolerance) << "pixel " << x << "," << y;
    EXPECT_NEAR(c[2], b, tolerance) << "pixel " << x << "," << y;
}

// A ball added with -auxcreate by the per-frame command of the second
// frame, long after start-up built the index: the frame rebuilds the index
// first, so the ball shows in that frame and every frame after.
TEST(index_pictures, an_object_indexed_after_start_up_is_drawn)
{
    const std::string scene =
        "raycam -from 0 0 -10 -lookat 0 0 0 -fog_start 1000\n"
        "raymat wall -color 0.4 0.6 0.8\n"
        "raymat ball -color 1 0 0\n"
        "rayobj wall -create plane -normal 0 0 1 -mov 5\n"
        "set frame 0\n"
        "rayctl -command {\n"
        "    incr ::frame\n"
        "    if {$::frame == 2} { rayobj ball -auxcreate sphere -center 0 0 0 -radius 2 }\n"
        "}\n";
    std::string out;
    picture p = render_frames(make_scene_dir("late_aux", scene), 3, &out);
    ASSERT_TRUE(p.ok());
    EXPECT_NE(out.find("nodes:1\n"), std::string::npos) << out;
    expect_pixel(p, 400, 300, 255, 0, 0);
    expect_pixel(p, 10, 10, 102, 153, 204);
}

// Share of pixels that differ from the sky colour by more than 10 levels.
double share_not_sky(const picture &p, int r, int g, int b)
{
    size_t count = 0, pixels = p.rgb.size() / 3;
    for (size_t i = 0; i < pixels; i++) {
        const uint8_t *c = &p.rgb[3 * i];
        if (std::abs(c[0] - r) > 10 || std::abs(c[1] - g) > 10 || std::abs(c[2] - b) > 10) count++;
    }
    return pixels ? double(count) / double(pixels) : 0;
}

// Scenes that the index once drew wrongly, each rendered with its objects
// made with -create and with -auxcreate: the two pictures must agree.  The
// light stands at the camera, so every visible point is lit the same
// whichever way shadows are found.  Tolerance: 3 levels per channel on 99 %
// of the pixels (the GL's rounding, and a block walk that may split a block
// in another order when identities tie); a lattice half missing, a floor
// gone or a group dropped each change a tenth of the picture or more.
TEST(index_pictures, indexed_objects_show_as_direct_ones_do)
{
    const std::string sky = "raycam -fog_color 0.1 0.1 0.2 -fog_start 1000\n";
    const struct {
        const char *name;
        std::string script;  // %CREATE% stands for -create or -auxcreate
        double drawn;        // least share of the picture that is not sky
    } scenes[] = {
        // A 10 x 10 x 10 lattice centred on x = 0, the camera at x = 0: the
        // root's plane is x = 0 and every camera ray starts on it.
        {"lattice on the camera's plane",
         "raycam -from 0 -6 -16 -lookat 0 -5 0\n"
         "raylight 0 -position 0 -6 -16 -color 300 300 300\n"
         "raymat ball -color 1 0.6 0.3 -self_ilum 1\n"
         "for {set i 0} {$i < 10} {incr i} {\n"
         " for {set j 0} {$j < 10} {incr j} {\n"
         "  for {set k 0} {$k < 10} {incr k} {\n"
         "   rayobj ball %CREATE% sphere -center [expr {$i - 4.5}] [expr {-1 - $j}] $k "
         "-radius 0.3\n"
         "}}}\n",
         0.2},
        // A floor of 12 x 12 tiles of two triangles each, flat in y = 0.
        {"flat tile floor",
         "raycam -from 0 -8 -10 -lookat 0 0 0\n"
         "raylight 0 -position 0 -8 -10 -color 200 200 200\n"
         "raymat tile -color 0.8 0.8 0.7 -self_ilum 1\n"
         "for {set i -6} {$i < 6} {incr i} {\n"
         " for {set j -6} {$j < 6} {incr j} {\n"
         "  set a $i; set b [expr {$i + 1}]; set c $j; set d [expr {$j + 1}]\n"
         "  rayobj t -material tile %CREATE% triangle -v0 $a 0 $c -v1 $b 0 $c -v2 $a 0 $d "
         "-normal 0 -1 0\n"
         "  rayobj t -material tile %CREATE% triangle -v0 $b 0 $c -v1 $b 0 $d -v2 $a 0 $d "
         "-normal 0 -1 0\n"
         "}}\n",
         0.3},
        // Three groups of 20 spheres and 20 cubes about one centre each,
        // which no split separates.
        {"groups about one centre",
         "raycam -from 0 -2 -12 -lookat 0 -1 0\n"
         "raylight 0 -position 0 -2 -12 -color 150 150 150\n"
         "raymat ball -color 0.3 0.8 0.4 -self_ilum 1\n"
         "raymat box -color 0.8 0.3 0.8 -self_ilum 1\n"
         "foreach x {-3 0 3} {\n"
         " for {set i 1} {$i <= 20} {incr i} {\n"
         "  rayobj ball %CREATE% sphere -center $x -1 0 -radius [expr {0.06 * $i}]\n"
         "  rayobj box %CREATE% cube -center $x -1 2 -radius [expr {0.05 * $i}]\n"
         "}}\n",
         0.05},
    };
    for (const auto &scene : scenes) {
        SCOPED_TRACE(scene.name);
        picture pictures[2];
        const char *words[2] = {"-create", "-auxcreate"};
        for (int w = 0; w < 2; w++) {
            std::string text = sky + scene.script;
            for (size_t at; (at = text.find("%CREATE%")) != std::string::npos;) {
                text.replace(at, 8, words[w]);
            }
            pictures[w] = render_frames(make_scene_dir("as_direct", text), 2);
            ASSERT_TRUE(pictures[w].ok()) << words[w];
        }
        EXPECT_GT(share_not_sky(pictures[0], 26, 26, 51), scene.drawn);
        EXPECT_GT(share_within(pictures[0], pictures[1], 3), 0.99);
    }
}

}  // namespace
