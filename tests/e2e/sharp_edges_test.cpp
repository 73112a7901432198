// Edges at the window's pixels and the every-pixel reference, through the
// real program: a sphere's outline checked against its exact shape, the
// default picture against the every-pixel one, and supersampled edges.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// A black, unlit sphere of radius 1 seen from 4 units away on a white
// sky, in a window of the given size, with extra rayctl words.
const char black_sphere[] =
    "raycam -from 0 0 -4 -lookat 0 0 0 -fog_color 1 1 1 -fog_start 1e9\n"
    "raymat ball -color 0 0 0 -self_ilum 0\n"
    "rayobj ball -create sphere -center 0 0 0 -radius 1\n";

// A lit red sphere with a shadow-free floor-less sky: smooth shading
// inside, one silhouette.
const char lit_sphere[] =
    "raycam -from 0 0 -4 -lookat 0 0 0 -fog_color 0.9 0.9 1 -fog_start 1e9\n"
    "raymat ball -color 1 0.3 0.2 -self_ilum 1\n"
    "rayobj ball -create sphere -center 0 0 0 -radius 1\n"
    "raylight 0 -position 3 -4 -5 -color 40 40 40\n";

// A floor to the horizon, where a narrow band of fog ends it: seen from
// four units up, the distance runs from hundreds to thousands within
// a cell or two of the horizon, so a blend between the grid's corners
// smears the band over rows the pixels show sharp.
const char horizon[] =
    "raycam -from 0 -4 -12 -lookat 0 -1 0 -fog_color 0.55 0.65 0.85 -fog_start 1000 "
    "-fog_depth 100\n"
    "raymat floor -color 0.85 0.82 0.75 -self_ilum 1\n"
    "rayobj floor -create plane -normal 0 -1 0 -mov 0\n";

picture shot(const std::string &tag, const std::string &script, const std::string &size,
             std::vector<std::string> extra, const char *fill = "cpu")
{
    std::string dir = make_scene_dir(tag, script);
    std::vector<std::string> args = {"--headless", "--fill", fill,         "--size", size,
                                     "--frames",   "3",      "--snapshot", "s.ppm"};
    args.insert(args.end(), extra.begin(), extra.end());
    program_run run = run_raytracer(dir, args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return read_picture(dir + "/s.ppm");
}

// Where the centre of the sphere's outline runs through the black-sphere
// view: a ray sx, sy (in units of the view at unit distance) meets the
// sphere when sx^2 + sy^2 < tan(asin(1/4))^2.  The view is tan(22.5
// degrees) high either side of the middle and 1.4 x (3 w / 4 h) times that
// wide.
struct outline {
    int width, height;
    double half_w, half_h, radius;
    outline(int w, int h)
        : width(w), height(h), half_h(std::tan(M_PI / 8)), radius(std::tan(std::asin(0.25)))
    {
        half_w = 1.4 * (3.0 * w) / (4.0 * h) * half_h;
    }
    // How far (x, y), in pixels from the top-left corner, lies outside the
    // outline, in pixel heights (negative inside).
    double outside(double x, double y) const
    {
        const double sx = (2 * x / width - 1) * half_w, sy = (2 * y / height - 1) * half_h;
        return (std::sqrt(sx * sx + sy * sy) - radius) / (2 * half_h / height);
    }
    // The share of an n x n grid of points spread over pixel (x, y) that
    // lies outside, as the supersampling places them.
    double outside_share(int x, int y, int n) const
    {
        int out = 0;
        for (int j = 0; j < n; j++) {
            for (int i = 0; i < n; i++) out += outside(x + (i + 0.5) / n, y + (j + 0.5) / n) > 0;
        }
        return double(out) / (n * n);
    }
};

// Pixels whose centre lies more than a quarter of a pixel from the outline
// and that are drawn on the wrong side of it (dark outside, light inside).
int wrong_sides(const picture &p)
{
    outline o(p.width, p.height);
    int wrong = 0;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            const double d = o.outside(x + 0.5, y + 0.5);
            if (std::fabs(d) < 0.25) continue;
            wrong += (p.at(x, y)[0] < 128) != (d < 0);
        }
    }
    return wrong;
}

}  // namespace

// Every pixel on the right side of the exact outline, at every window size:
// traced one by one (--every-pixel) and by default, where the one-cell
// blocks on the outline are traced again at the pixels (written into the
// threads' picture, or drawn by the GL over its quads).  Blended between
// the grid's corners (-pixel_edges 0) the outline is a staircase of whole
// grid cells (3 pixels wide at 800, 7 to 8 at 1920), thousands of pixels
// off.
TEST(sharp_edges, the_outline_is_exact_to_the_pixel_at_every_size)
{
    for (const char *size : {"800x600", "1280x720", "1920x1080", "333x500"}) {
        SCOPED_TRACE(size);
        picture every = shot("outline", black_sphere, size, {"--every-pixel"});
        picture edges = shot("outline", black_sphere, size, {});
        picture gl = shot("outline", black_sphere, size, {}, "gl");
        picture blended =
            shot("outline", std::string(black_sphere) + "rayctl -pixel_edges 0\n", size, {});
        ASSERT_TRUE(every.ok() && edges.ok() && gl.ok() && blended.ok());
        EXPECT_EQ(wrong_sides(every), 0);
        EXPECT_EQ(wrong_sides(edges), 0);
        EXPECT_EQ(wrong_sides(gl), 0);
        EXPECT_GT(wrong_sides(blended), 100);
    }
}

// The default picture against the every-pixel reference: within 16 levels
// on at least 99.8 % of the pixels for a lone lit sphere, for the demo
// (shadows, a mirror ball, a cube, fog) and for a floor's horizon (half a
// per cent off where its cells were blended), on both fill paths.  What
// remains is mostly the cube's creases, blended across a cell.
TEST(sharp_edges, the_default_picture_agrees_with_every_pixel_traced)
{
    const std::string demo = "source {" + std::string(EXAMPLES_DIR) + "/demo/defs.tcl}\n";
    const struct {
        const char *name;
        std::string script;
    } scenes[] = {{"lit sphere", lit_sphere}, {"demo", demo}, {"horizon", horizon}};
    for (const auto &scene : scenes) {
        for (const char *size : {"800x600", "1280x720"}) {
            SCOPED_TRACE(std::string(scene.name) + " " + size);
            picture every = shot("agree", scene.script, size, {"--every-pixel"});
            picture edges = shot("agree", scene.script, size, {});
            picture gl = shot("agree", scene.script, size, {}, "gl");
            ASSERT_TRUE(every.ok() && edges.ok() && gl.ok());
            EXPECT_GE(share_within(every, edges, 16), 0.998);
            EXPECT_GE(share_within(every, gl, 16), 0.998);
        }
    }
}

// The every-pixel picture does not depend on the threads or on who shows
// it: one thread, several, and the GL's fill path give the same bytes.
TEST(sharp_edges, every_pixel_is_the_same_on_every_path)
{
    picture two = shot("paths", lit_sphere, "320x240", {"--every-pixel", "--threads", "2"});
    picture one = shot("paths", lit_sphere, "320x240", {"--every-pixel", "--threads", "1"});
    std::string dir = make_scene_dir("paths-gl", lit_sphere);
    program_run run = run_raytracer(dir, {"--headless", "--fill", "gl", "--size", "320x240",
                                          "--frames", "2", "--snapshot", "s.ppm", "--every-pixel"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    picture gl = read_picture(dir + "/s.ppm");
    ASSERT_TRUE(two.ok() && one.ok() && gl.ok());
    EXPECT_EQ(two.rgb, one.rgb);
    EXPECT_EQ(two.rgb, gl.rgb);
}

// --antialias 4 averages 4 x 4 rays in each pixel on the outline: each
// such pixel shows the share of its 16 points that see the sky, within one
// point's worth (16 levels) and a level of rounding, so it lies between
// the sphere's black and the sky's white.  Measured, 14 of about 1,000
// pixels are not: those whose centre lies in a grid cell whose corners
// all see one side, which is not traced again, while up to a quarter of
// the pixel reaches over the outline in the next cell (an error of 64
// levels at most).  Pixels farther than a pixel from the outline are
// traced once or blended as before: exactly black or white.
TEST(sharp_edges, antialiased_edges_show_the_share_of_each_side)
{
    for (const char *size : {"800x600", "1280x720"}) {
        SCOPED_TRACE(size);
        picture p = shot("antialias", black_sphere, size, {"--antialias", "4"});
        ASSERT_TRUE(p.ok());
        outline o(p.width, p.height);
        int partial = 0, partial_right = 0, near_wrong = 0, far_wrong = 0;
        for (int y = 0; y < p.height; y++) {
            for (int x = 0; x < p.width; x++) {
                const int shown = p.at(x, y)[0];
                const double share = o.outside_share(x, y, 4);
                if (share > 0 && share < 1) {
                    partial++;
                    const double error = std::fabs(shown - 255 * share);
                    partial_right += error <= 17;
                    near_wrong += error > 65;
                } else if (std::fabs(o.outside(x + 0.5, y + 0.5)) > 1) {
                    far_wrong += shown != (share > 0 ? 255 : 0);
                }
            }
        }
        // The outline is about 2 pi 190 pixels long at 800 x 600.
        EXPECT_GT(partial, 800);
        EXPECT_GE(partial_right, partial * 0.98) << partial_right << " of " << partial;
        EXPECT_EQ(near_wrong, 0);
        EXPECT_EQ(far_wrong, 0);
    }
}

TEST(sharp_edges, the_antialias_count_is_checked)
{
    std::string dir = make_scene_dir("badantialias", "");
    for (const char *bad : {"0", "17", "four", "2x2"}) {
        program_run run = run_raytracer(dir, {"--headless", "--frames", "1", "--antialias", bad});
        EXPECT_EQ(run.exit_code, 2) << bad;
        EXPECT_NE(run.err.find(std::string("--antialias needs a number from 1 to 16, not \"") +
                               bad + "\""),
                  std::string::npos)
            << run.err;
    }
}
