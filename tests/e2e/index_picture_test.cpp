// Pictures of scenes whose objects live in the spatial index, through the
// real program: indexed objects must show exactly as direct ones do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/run_program.h"

namespace {

picture run_frames(const std::string &dir, int frames, std::string *out = nullptr)
{
    program_run run = run_raytracer(
        dir, {"--headless", "--frames", std::to_string(frames), "--snapshot", "shot.ppm"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    if (out) *out = run.out;
    return read_picture(dir + "/shot.ppm");
}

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
    picture p = run_frames(make_scene_dir("late_aux", scene), 3, &out);
    ASSERT_TRUE(p.ok());
    EXPECT_NE(out.find("nodes:1\n"), std::string::npos) << out;
    expect_pixel(p, 400, 300, 255, 0, 0);
    expect_pixel(p, 10, 10, 102, 153, 204);
}

}  // namespace
