// Textured surfaces in the program's pictures: the GL modulates each
// texel by the traced surface colour.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/run_program.h"

namespace {

// A wall filling the whole view, unlit (self_ilum 0 shows the material
// colour as it is), nearer than the fog.
std::string wall_scene(const std::string &texture_lines, const std::string &material_options)
{
    return texture_lines +
           "raycam -from 0 0 -5 -lookat 0 0 0 -fog_start 1000\n"
           "raymat wall -self_ilum 0 " +
           material_options +
           "\n"
           "rayobj wall -create plane -normal 0 0 1 -mov 5\n";
}

picture run_scene(const std::string &tag, const std::string &script,
                  const std::function<void(const std::string &)> &prepare, std::string *out)
{
    std::string dir = make_scene_dir(tag, script);
    prepare(dir);
    program_run run = run_raytracer(dir, {"--headless", "--frames", "2", "--snapshot", "shot.ppm"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    *out = run.out;
    return read_picture(dir + "/shot.ppm");
}

}  // namespace

TEST(texture_picture, texel_times_surface_color)
{
    // The GL scales colours in steps of 1/255 and rounds: one step of
    // tolerance per channel.
    const struct {
        const char *material;
        int expected[3];
    } cases[] = {
        {"-color 1 1 1", {200, 100, 50}},
        {"-color 1 0.5 0.25", {200, 50, 13}},
        {"-color 0.2 1 0", {40, 100, 0}},
    };
    for (const auto &c : cases) {
        std::string out;
        picture p = run_scene(
            "texwall",
            wall_scene("raytex solid -ppm solid.ppm\n",
                       c.material + std::string(" -texture solid")),
            [](const std::string &dir) { write_file(dir + "/solid.ppm", solid_ppm(200, 100, 50)); },
            &out);
        ASSERT_TRUE(p.ok()) << out;
        const int points[][2] = {{400, 300}, {5, 5}, {794, 594}, {123, 456}};
        for (const auto &pt : points) {
            const uint8_t *px = p.at(pt[0], pt[1]);
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(px[k], c.expected[k], 1)
                    << c.material << " at " << pt[0] << ", " << pt[1] << " channel " << k;
            }
        }
    }
}

TEST(texture_picture, noise_texture_varies_and_keeps_its_tint)
{
    // A red-only noise texture on a white wall: green and blue stay 0,
    // red follows the noise, so it is neither flat nor black.
    std::string out;
    picture p = run_scene(
        "noisewall",
        wall_scene("raytex noise -perlin 256 0 0 64 4\n", "-color 1 1 1 -texture noise"),
        [](const std::string &) {}, &out);
    ASSERT_TRUE(p.ok()) << out;
    EXPECT_NE(out.find("perlin 4 64.000000 0 0 256 0\n"), std::string::npos) << out;
    int lowest = 255, highest = 0;
    for (int y = 0; y < 600; y += 7) {
        for (int x = 0; x < 800; x += 7) {
            const uint8_t *px = p.at(x, y);
            ASSERT_EQ(px[1], 0) << x << ", " << y;
            ASSERT_EQ(px[2], 0) << x << ", " << y;
            if (px[0] < lowest) lowest = px[0];
            if (px[0] > highest) highest = px[0];
        }
    }
    EXPECT_GT(lowest, 0);
    EXPECT_GT(highest - lowest, 60);
}
