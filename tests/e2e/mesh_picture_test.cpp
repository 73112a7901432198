// Pictures of loaded meshes through the real program.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/png_picture.h"
#include "tests/support/run_program.h"

namespace {

// A sphere of radius 1 around the origin as an OBJ model without normals:
// rings of slices vertices between the poles, wound outward.
std::string uv_sphere(int rings, int slices)
{
    std::ostringstream obj;
    obj << "v 0 1 0\n";
    for (int i = 1; i < rings; i++) {
        const double theta = M_PI * i / rings;
        for (int j = 0; j < slices; j++) {
            const double phi = 2 * M_PI * j / slices;
            obj << "v " << std::sin(theta) * std::cos(phi) << " " << std::cos(theta) << " "
                << std::sin(theta) * std::sin(phi) << "\n";
        }
    }
    obj << "v 0 -1 0\n";
    const int bottom = 2 + (rings - 1) * slices;
    auto ring = [slices](int i, int j) { return 2 + (i - 1) * slices + (j % slices); };
    for (int j = 0; j < slices; j++) obj << "f 1 " << ring(1, j + 1) << " " << ring(1, j) << "\n";
    for (int i = 1; i + 1 < rings; i++) {
        for (int j = 0; j < slices; j++) {
            obj << "f " << ring(i, j) << " " << ring(i, j + 1) << " " << ring(i + 1, j + 1) << " "
                << ring(i + 1, j) << "\n";
        }
    }
    for (int j = 0; j < slices; j++) {
        obj << "f " << bottom << " " << ring(rings - 1, j) << " " << ring(rings - 1, j + 1) << "\n";
    }
    return obj.str();
}

}  // namespace

// A ball of radius 3 lit from the upper left, as an analytic sphere and as
// a 16 x 32 mesh (960 triangles, normals made from the faces) shaded
// smooth and flat.  Within 4 levels (the light's gradient between vertex
// normals is a level or two; a facet's step is more), the flat mesh
// differs from the sphere on at least three times as many pixels as the
// smooth one, which follows the sphere on 98 % of the picture: what
// differs is mostly the outline, a polygon inside the circle.  The smooth
// mesh at the default block edge agrees with its full trace on 99 % of
// the pixels within 16 levels.
TEST(mesh_pictures, a_smooth_mesh_is_closer_to_the_sphere_than_a_flat_one)
{
    const std::string common =
        "raycam -from 0 0 -15 -lookat 0 0 0 -fog_color 0 0 0.2 -fog_start 1000\n"
        "raylight 0 -position -20 -20 -20 -color 700 700 700\n"
        "raymat grey -color 0.9 0.8 0.7 -self_ilum 1\n";
    auto render = [&](const std::string &tag, const std::string &object) {
        std::string dir = make_scene_dir(tag, common + object);
        write_file(dir + "/ball.obj", uv_sphere(16, 32));
        return render_frames(dir, 2);
    };
    picture sphere = render("mesh_sphere", "rayobj grey -create sphere -radius 3\n");
    picture smooth = render("mesh_smooth", "raymesh ball -file ball.obj -scale 3 -material grey\n");
    picture flat =
        render("mesh_flat", "raymesh ball -file ball.obj -scale 3 -material grey -flat\n");
    picture full = render("mesh_full",
                          "raymesh ball -file ball.obj -scale 3 -material grey\n"
                          "rayctl -trace_quality 1\n");
    ASSERT_TRUE(sphere.ok() && smooth.ok() && flat.ok() && full.ok());
    const double smooth_off = 1 - share_within(smooth, sphere, 4);
    const double flat_off = 1 - share_within(flat, sphere, 4);
    EXPECT_LT(smooth_off, 0.02);
    EXPECT_GT(flat_off, 3 * smooth_off);
    EXPECT_GT(share_within(smooth, full, 16), 0.99);
}

// examples/meshes runs from any folder (it finds its model beside
// itself) and shows both knots: gold on the left half, jade on the right
// with the blue bands of its texture; its model file is the one
// make_knot.py writes.
TEST(mesh_pictures, the_meshes_example_shows_its_knots_and_its_model_is_made_by_its_script)
{
    const std::string dir = make_temp_dir("meshes_example");
    const std::string example = std::string(EXAMPLES_DIR) + "/meshes";
    program_run run = run_raytracer(
        dir, {"--headless", "--quiet", "--frames", "2", "--snapshot", "shot.ppm", example});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Quiet: not even the reader's line for the texture the script loads.
    EXPECT_EQ(run.err, "");
    picture shot = read_picture(dir + "/shot.ppm");
    ASSERT_TRUE(shot.ok());
    int gold = 0, jade = 0, bands = 0;
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            const uint8_t *p = shot.at(x, y);
            if (x < shot.width / 2 && p[0] > 150 && p[1] > 90 && p[2] < 90) gold++;
            if (x > shot.width / 2 && p[1] > 120 && p[0] < 100 && p[1] > p[2]) jade++;
            // The texture's bands on the jade knot: a blue that neither
            // the jade nor the floor nor the sky has.
            if (x > shot.width / 2 && p[2] > 60 && p[2] > 2.5 * p[1]) bands++;
        }
    }
    const int pixels = shot.width * shot.height;
    EXPECT_GT(gold, pixels / 50);
    EXPECT_GT(jade, pixels / 70);
    EXPECT_GT(bands, pixels / 400) << "the texture through the file's coordinates";

    const std::string made = make_temp_dir("meshes_model");
    ASSERT_EQ(std::system(("cd " + made + " && python3 " + example + "/make_knot.py").c_str()), 0);
    EXPECT_TRUE(file_bytes(made + "/torus_knot.obj") == file_bytes(example + "/torus_knot.obj"));
}

// The knot over a floor under two lights, where the mesh hides, shadows
// and meets itself: its picture at the default block edge agrees with the
// full trace of every grid point (-trace_quality 1) and with every pixel
// traced on its own (--every-pixel) on 99 % of the pixels within 16
// levels.  Its self-occlusion shows no edge to the walk (one object), so
// this is what says the walk still finds the folds.
TEST(mesh_pictures, a_self_shadowing_knot_agrees_with_its_full_traces)
{
    const std::string scene =
        "raycam -from 0 -6 -14 -lookat 0 -2.5 0 -fog_color 0.55 0.62 0.78 -fog_start 30\n"
        "raymat floor -color 0.86 0.8 0.7 -self_ilum 1\n"
        "raymat gold -color 1 0.75 0.3 -self_ilum 1\n"
        "raylight 0 -position -12 -18 -14 -color 500 500 480\n"
        "raylight 1 -position 14 -10 -10 -color 160 170 200\n"
        "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
        "raymesh knot -file " +
        std::string(EXAMPLES_DIR) + "/meshes/torus_knot.obj -material gold -translate 0 -2.5 0\n";
    picture adaptive = render_frames(make_scene_dir("knot_adaptive", scene), 2);
    picture full =
        render_frames(make_scene_dir("knot_full", scene + "rayctl -trace_quality 1\n"), 2);
    const std::string dir = make_scene_dir("knot_every_pixel", scene);
    program_run run = run_raytracer(
        dir, {"--headless", "--every-pixel", "--frames", "2", "--snapshot", "shot.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    picture every = read_picture(dir + "/shot.ppm");
    ASSERT_TRUE(adaptive.ok() && full.ok() && every.ok());
    EXPECT_GT(share_within(adaptive, full, 16), 0.99);
    EXPECT_GT(share_within(adaptive, every, 16), 0.99);
}
