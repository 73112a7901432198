// Whole frames of the real program: the quads of the block walk drawn from
// their batches, the fog layer added over textures, textures beyond the
// per-name batches, and the adaptive picture against a full trace.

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

// Within tolerance of one colour step per channel: the GL turns float
// colours into bytes by rounding.
void expect_pixel(const picture &p, int x, int y, int r, int g, int b, int tolerance = 1)
{
    const uint8_t *c = p.at(x, y);
    EXPECT_NEAR(c[0], r, tolerance) << "pixel " << x << "," << y;
    EXPECT_NEAR(c[1], g, tolerance) << "pixel " << x << "," << y;
    EXPECT_NEAR(c[2], b, tolerance) << "pixel " << x << "," << y;
}

const char wall_scene[] =
    "raycam -from 0 0 -5 -lookat 0 0 0 -fog_start 1000\n"
    "raymat wall -color 0.4 0.6 0.8 -self_ilum 0\n"
    "rayobj wall -create plane -normal 0 0 1 -mov 5\n";

// One plane filling the view: every frame is 32 x 32 untextured quads, and
// the picture is the plane's colour everywhere.
TEST(frame_composition, a_uniform_view_is_1024_quads)
{
    std::string dir = make_scene_dir("uniform", wall_scene);
    std::string out;
    picture p = run_frames(dir, 3, &out);
    ASSERT_TRUE(p.ok());
    int frames = 0;
    for (size_t at = out.find("vertex pos"); at != std::string::npos;
         at = out.find("vertex pos", at + 1)) {
        size_t line = out.rfind('\n', at) + 1;
        EXPECT_EQ(out.substr(line, at - line + 12), "1024 vertex pos \n");
        frames++;
    }
    EXPECT_EQ(frames, 3);
    for (int y = 0; y < 600; y += 37) {
        for (int x = 0; x < 800; x += 41) expect_pixel(p, x, y, 102, 153, 204);
    }
}

// Textures whose GL names are beyond the per-name batches share one batch
// that is drawn whenever its texture changes: a wall and a ball in front of
// it, with the 20th and 21st textures of the script (names above 20), each
// show their own texture.  Over a textured surface the fog is added by the
// untextured layer.
TEST(frame_composition, textures_beyond_the_named_batches_and_their_fog)
{
    std::string script;
    for (int i = 0; i < 19; i++) {
        script += "raytex filler" + std::to_string(i) + " -perlin 10 10 10 16 1\n";
    }
    script +=
        "raytex wall_texture -ppm wall.ppm\n"
        "raytex ball_texture -ppm ball.ppm\n"
        "raycam -from 0 0 -5 -lookat 0 0 0 %FOG%\n"
        "raymat wall -color 1 1 1 -self_ilum 0 -texture wall_texture\n"
        "raymat ball -color 1 1 1 -self_ilum 0 -texture ball_texture\n"
        "rayobj wall -create plane -normal 0 0 1 -mov 5\n"
        "rayobj ball -create sphere -center 0 0 0 -radius 1.5\n";
    const struct {
        const char *fog;
        int wall[3];  // at the corner
        int ball[3];  // at the centre
        int tolerance;
    } cases[] = {
        {"-fog_start 1000", {200, 100, 50}, {20, 220, 120}, 1},
        // Fog colour (0, 0.5, 1) from distance 0, depth 7: the ball's
        // front at distance 3.5 is half fog.
        {"-fog_color 0 0.5 1 -fog_start 0 -fog_depth 7", {0, 128, 255}, {10, 174, 188}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fog);
        std::string text = script;
        text.replace(text.find("%FOG%"), 5, c.fog);
        std::string dir = make_scene_dir("texture_names", text);
        write_file(dir + "/wall.ppm", solid_ppm(200, 100, 50));
        write_file(dir + "/ball.ppm", solid_ppm(20, 220, 120));
        picture p = run_frames(dir, 2);
        ASSERT_TRUE(p.ok());
        expect_pixel(p, 10, 10, c.wall[0], c.wall[1], c.wall[2], c.tolerance);
        expect_pixel(p, 790, 590, c.wall[0], c.wall[1], c.wall[2], c.tolerance);
        expect_pixel(p, 400, 300, c.ball[0], c.ball[1], c.ball[2], c.tolerance);
    }
}

// The adaptive walk against a trace of every grid point (block edge 1) of
// the same scene: quads in the wrong place, corners swapped or colours
// lost show as large differences.  The adaptive picture interpolates
// between corners 8 grid units (about 25 pixels) apart, so it may differ
// near small detail: here by 0.5 steps of 255 on average, with about 0.1 %
// of the channels more than 24 steps off.  The bounds allow twice and four
// times that; corners swapped within each quad give 2.6 and 1.3 %.
TEST(frame_composition, the_adaptive_picture_follows_the_full_trace)
{
    const std::string scene =
        "raycam -from 0 -3 -10 -lookat 0 -1 0 -fog_color 0.6 0.7 0.9 -fog_start 6 "
        "-fog_depth 40\n"
        "raymat floor -color 0.8 0.8 0.7 -self_ilum 1\n"
        "raymat red -color 1 0.3 0.2 -self_ilum 1\n"
        "raymat mirror -color 0.2 0.2 0.2 -self_ilum 1 -reflect 1\n"
        "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
        "rayobj red -create sphere -center -2 -1 1 -radius 1\n"
        "rayobj ball -material mirror -create sphere -center 1.5 -1.2 2 -radius 1.2\n"
        "raylight 0 -position 4 -8 -4 -color 70 70 60\n"
        "raylight 1 -position -5 -6 -2 -color 40 40 50\n";
    picture adaptive = run_frames(make_scene_dir("adaptive", scene), 2);
    picture full = run_frames(make_scene_dir("full", scene + "rayctl -trace_quality 1\n"), 2);
    ASSERT_TRUE(adaptive.ok());
    ASSERT_TRUE(full.ok());

    long total = 0;
    int far_off = 0;
    for (size_t i = 0; i < adaptive.rgb.size(); i++) {
        int d = std::abs(int(adaptive.rgb[i]) - int(full.rgb[i]));
        total += d;
        if (d > 24) far_off++;
    }
    double mean = double(total) / adaptive.rgb.size();
    double far_share = double(far_off) / adaptive.rgb.size();
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(far_share, 0.005);
}

}  // namespace
