// The default picture against the full trace (rayctl -trace_quality 1)
// through the real program, on scenes where many small objects stand in
// front of a floor or a wall: nothing the full trace shows is left out.
// The figures of every coverage scene are in bench/README.md
// (bench/coverage.sh).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/run_program.h"

namespace {

const std::string coverage_dir = std::string(EXAMPLES_DIR) + "/../bench/coverage/";

// The scene's picture, 640 x 480, after three frames: unlit (every
// material its own colour) or lit, at the default block edge or with
// every grid point traced.
picture shot(const std::string &scene, int unlit, int full)
{
    std::string script = "set ::env(COVERAGE_UNLIT) " + std::to_string(unlit) + "\nsource {" +
                         coverage_dir + scene + ".tcl}\nrayctl -force_fps 0\n" +
                         (full ? "rayctl -trace_quality 1\n" : "");
    std::string dir =
        make_scene_dir("coverage_" + scene + std::to_string(unlit) + std::to_string(full), script);
    program_run run = run_raytracer(
        dir, {"--headless", "--size", "640x480", "--frames", "3", "--snapshot", "shot.ppm"}, 120);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return read_picture(dir + "/shot.ppm");
}

double psnr(const picture &a, const picture &b)
{
    double squares = 0;
    for (size_t i = 0; i < a.rgb.size(); i++) {
        double d = double(a.rgb[i]) - double(b.rgb[i]);
        squares += d * d;
    }
    double mse = squares / double(a.rgb.size());
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

bool close(const uint8_t *a, const uint8_t *b, int levels)
{
    for (int i = 0; i < 3; i++) {
        if (std::abs(int(a[i]) - int(b[i])) > levels) return false;
    }
    return true;
}

// Of the full trace's object pixels (neither the floor's unlit grey nor
// the sky's colour, read at the top-left corner), the share that shows
// the same colour, so the same object, in the default picture (2 levels
// for rounding).
double object_share(const picture &shown, const picture &full)
{
    const uint8_t floor[3] = {128, 128, 128};
    const uint8_t *sky = &full.rgb[0];
    long objects = 0, same = 0;
    for (size_t i = 0; i < full.rgb.size(); i += 3) {
        const uint8_t *f = &full.rgb[i];
        if (close(f, sky, 2) || close(f, floor, 2)) continue;
        objects++;
        same += close(&shown.rgb[i], f, 2);
    }
    return objects ? double(same) / double(objects) : 1;
}

// A mesh of 2,000 indexed triangles, 2,000 small far indexed spheres and a
// room with a mirror wall and a mirror ball: at least 99 % of the pixels
// within 16 levels (what blending the corners of a block costs at most
// near edges) and 99 % of the object pixels showing the same object.
// Measured before the blocks' candidates held every object in view: 0.84,
// 0.97 and 0.996 of the pixels, 59 %, 31 % and 98 % of the object pixels.
TEST(coverage, the_default_picture_shows_every_object_of_the_full_trace)
{
    for (const char *scene : {"torus", "far", "room"}) {
        SCOPED_TRACE(scene);
        picture lit = shot(scene, 0, 0), lit_full = shot(scene, 0, 1);
        picture unlit = shot(scene, 1, 0), unlit_full = shot(scene, 1, 1);
        ASSERT_TRUE(lit.ok() && lit_full.ok() && unlit.ok() && unlit_full.ok());
        EXPECT_GE(share_within(lit, lit_full, 16), 0.99);
        EXPECT_GE(object_share(unlit, unlit_full), 0.99);
    }
}

// The lattice of 1,000 indexed balls (radius 0.3) over a floor under four
// lights: its shadows on the floor and on each other survive the walk.
// Measured before: 22.6 dB.
TEST(coverage, a_lattice_over_a_floor_keeps_its_shadows)
{
    picture shown = shot("swarm_floor", 0, 0), full = shot("swarm_floor", 0, 1);
    ASSERT_TRUE(shown.ok() && full.ok());
    EXPECT_GE(psnr(shown, full), 35);
}

}  // namespace
