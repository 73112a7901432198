// The view's shape through the real program: the horizontal extent follows
// the window's shape, so a sphere keeps the proportions it has in an
// 800 x 600 window whatever the window's size, and raycam -fov sets the
// vertical field of view.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/run_program.h"

namespace {

// The bounding box of the pixels darker than half white.
struct box {
    int left, right, top, bottom;
    double width() const { return right - left + 1; }
    double height() const { return bottom - top + 1; }
};

box dark_box(const picture &p)
{
    box b = {p.width, -1, p.height, -1};
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            if (p.at(x, y)[0] >= 128) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

// A black, unlit sphere of radius 1 seen from 4 units away, on a white sky, in
// a window of the given size, with the extra raycam words.
picture sphere_shot(const std::string &size, const std::string &camera_words)
{
    std::string script = "raycam -from 0 0 -4 -lookat 0 0 0 -fog_color 1 1 1 -fog_start 1e9 " +
                         camera_words +
                         "\n"
                         "raymat ball -color 0 0 0 -self_ilum 0\n"
                         "rayobj ball -create sphere -center 0 0 0 -radius 1\n";
    std::string dir = make_scene_dir("view_shape", script);
    program_run run =
        run_raytracer(dir, {"--headless", "--size", size, "--frames", "2", "--snapshot", "s.ppm"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return read_picture(dir + "/s.ppm");
}

}  // namespace

// Width over height of the sphere's bounding box within 2 % of the 800 x
// 600 window's at every shape (the 256-wide grid's steps are up to 5
// pixels at 1280 wide, on a sphere about 330 pixels across; a stretched
// view made it 1.33 times too wide at 16:9).  Its height in pixels
// follows the window's height (within 3 %, the grid's steps), and with
// -fov 90 it is as large as the field of view makes it.
TEST(view_shape, a_sphere_keeps_its_proportions_in_every_window_and_fov)
{
    picture reference = sphere_shot("800x600", "");
    ASSERT_TRUE(reference.ok());
    box r = dark_box(reference);
    ASSERT_GT(r.width(), 100);
    const double proportions = r.width() / r.height();

    // A centred sphere's outline has the radius tan(asin(radius /
    // distance)) at unit distance; -fov 90 makes the view's half height
    // tan 45 = 1 instead of tan 22.5, and the eye comes to 2 units to keep
    // the sphere large.
    const double at_four = std::tan(std::asin(0.25)), at_two = std::tan(std::asin(0.5));
    const double wide = at_two / 1 / (at_four / std::tan(M_PI / 8));
    const struct {
        const char *size;
        int height;
        const char *camera_words;
        double scale;  // of the height in pixels per window height
    } cases[] = {
        {"1280x720", 720, "", 1},
        {"640x360", 360, "", 1},
        {"600x800", 800, "", 1},
        {"400x400", 400, "", 1},
        {"800x600", 600, "-from 0 0 -2 -fov 90", wide},
        {"1280x720", 720, "-from 0 0 -2 -fov 90", wide},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.camera_words);
        picture p = sphere_shot(c.size, c.camera_words);
        ASSERT_TRUE(p.ok());
        box b = dark_box(p);
        ASSERT_GT(b.width(), 20);
        EXPECT_NEAR(b.width() / b.height() / proportions, 1, 0.02);
        EXPECT_NEAR(b.height() / c.height / (r.height() / 600) / c.scale, 1, 0.03);
        // Centred in the window.
        EXPECT_NEAR(b.left + b.right, p.width - 1, 8);
        EXPECT_NEAR(b.top + b.bottom, p.height - 1, 8);
    }
}
