// The picture filled by the walk threads (--fill cpu) against the one the
// GL draws from the vertex batches (--fill gl), and how the path is chosen
// and named.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

// A scene script held at its grid with block edge `edge`, rendered three
// frames on one fill path at fixed times; the last frame as a picture.
// Lines after it (`then`) run once the scene is built.
picture render_on(const std::string &scene, int edge, const char *fill, const char *threads,
                  std::string *out, const std::string &then = "")
{
    // Without pixel edges, so that every pixel shows the two paths' fills
    // (edge pixels are the same traced values on both).
    std::string dir = make_scene_dir(std::string("fill-") + fill,
                                     "source {" + scene +
                                         "}\nrayctl -force_fps 0 -pixel_edges 0 -trace_quality " +
                                         std::to_string(edge) + "\n" + then);
    // The capture's clock steps by a fixed time a frame, so the demo's
    // moving light stands where it stands on the other path.
    program_run run =
        run_raytracer(dir, {"--headless", "--fill", fill, "--threads", threads, "--frames", "3",
                            "--record", dir + "/frames/", "--snapshot", "shot.ppm"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    if (out) *out = run.out;
    return read_picture(dir + "/shot.ppm");
}

// Busy scenes: the demo (shadows, a mirror ball, fog, one-colour sky) and
// a textured floor under fog with objects on it (filtered, repeated
// texture; mixed blocks where the floor meets the objects), at block edges
// that divide the grid (8, 1) and one that does not (3, whose blocks reach
// past the grid's edge and are split along the other diagonal).  Both
// paths must agree within 2 levels per channel on 99.9 % of the 480,000
// pixels; measured, every pixel lies within 1 level (the GL rounds its
// interpolation and filtering a little differently).  A wrong diagonal,
// a pixel row given to the wrong block or a colour clamped in the wrong
// place shows on thousands of pixels.
TEST(fill, the_threads_fill_the_picture_the_gl_draws)
{
    const std::string scenes[] = {std::string(EXAMPLES_DIR) + "/demo/defs.tcl",
                                  std::string(EXAMPLES_DIR) + "/../bench/peer/scenes/textured.tcl"};
    for (const std::string &scene : scenes) {
        for (int edge : {8, 3, 1}) {
            picture gl = render_on(scene, edge, "gl", "2", nullptr);
            picture cpu = render_on(scene, edge, "cpu", "2", nullptr);
            ASSERT_TRUE(gl.ok() && cpu.ok()) << scene;
            EXPECT_GE(share_within(gl, cpu, 2), 0.999) << scene << " edge " << edge;
        }
    }
}

// A script that asks for the other path gets it from the next frame on:
// the picture is exactly the one that path draws when the command line
// asks for it.  `rayctl -fill` names the path the frames take.
TEST(fill, a_script_switches_the_path)
{
    const std::string scene = std::string(EXAMPLES_DIR) + "/demo/defs.tcl";
    const struct {
        const char *started_on, *asked;
    } cases[] = {{"cpu", "gl"}, {"gl", "cpu"}};
    for (const auto &c : cases) {
        std::string out;
        picture switched =
            render_on(scene, 3, c.started_on, "2", &out,
                      "puts \"started [rayctl -fill]\"\nrayctl -fill " + std::string(c.asked) +
                          "\nputs \"asked [rayctl -fill]\"\n");
        picture direct = render_on(scene, 3, c.asked, "2", nullptr);
        ASSERT_TRUE(switched.ok() && direct.ok());
        EXPECT_TRUE(switched.rgb == direct.rgb) << "started on " << c.started_on;
        EXPECT_NE(out.find("started " + std::string(c.started_on) + "\nasked " + c.asked),
                  std::string::npos)
            << out;
    }
}

TEST(fill, the_path_is_named_and_checked)
{
    std::string dir = make_scene_dir("fillname", "");
    // Headless the GL is Mesa's software renderer: the threads fill (the
    // program's own choice, also when the tests run on --fill gl).
    program_run run = run_raytracer(dir, {"--headless", "--frames", "1"}, 60, {"-RT_TEST_FILL"});
    EXPECT_NE(run.out.find("fill: cpu (GL renderer llvmpipe"), std::string::npos) << run.out;
    run = run_raytracer(dir, {"--headless", "--frames", "1", "--fill", "gl"});
    EXPECT_NE(run.out.find("fill: gl (GL renderer"), std::string::npos) << run.out;
    run = run_raytracer(dir, {"--headless", "--frames", "1", "--fill", "GPU"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--fill needs gl or cpu, not \"GPU\""), std::string::npos) << run.err;
}

// With every pixel traced the threads always fill the picture: the
// start-up line and `rayctl -fill` say so whatever --fill or a script
// asked (the overlay names the same path).
TEST(fill, every_pixel_names_the_threads_fill)
{
    std::string dir = make_scene_dir(
        "fill-every-pixel",
        "puts \"first [rayctl -fill]\"\nrayctl -fill gl\nputs \"asked [rayctl -fill]\"\n");
    program_run run = run_raytracer(
        dir, {"--headless", "--every-pixel", "--fill", "gl", "--size", "64x48", "--frames", "1"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("fill: cpu (every pixel traced"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("first cpu\nasked cpu"), std::string::npos) << run.out;
}

}  // namespace
