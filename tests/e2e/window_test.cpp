// The real window under a virtual X server (Xvfb with one 800 x 600 mode):
// plain raytracer switches to that mode, opens its full-screen "GLSample"
// window, and ends with code 1 when the window is closed or Esc pressed.
// A display without the mode gets a window instead.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/x_display.h"

class window_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb_available()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.start(800, 600)) << "Xvfb did not start";
    }
    std::future<program_run> start(const std::string &tag, std::vector<std::string> args)
    {
        std::string dir = make_scene_dir(tag, "");
        std::string display = "DISPLAY=" + server.display;
        return std::async(std::launch::async,
                          [=] { return run_raytracer(dir, args, 60, {display}); });
    }
    xvfb_server server;
};

TEST_F(window_test, fullscreen_window_closes_with_code_1)
{
    auto run = start("window", {});
    auto w = server.wait_for_window("GLSample");
    ASSERT_TRUE(w.viewable) << "no GLSample window appeared";
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);

    server.ask_to_close(w.id);
    program_run result = run.get();
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_NE(result.out.find("vertex pos"), std::string::npos);
}

TEST_F(window_test, escape_ends_the_program)
{
    auto run = start("escape", {"--windowed"});
    auto w = server.wait_for_window("GLSample");
    ASSERT_TRUE(w.viewable);
    std::string command = "DISPLAY=" + server.display + " xdotool windowfocus --sync " +
                          std::to_string(w.id) + " key Escape";
    ASSERT_EQ(std::system(command.c_str()), 0);
    program_run result = run.get();
    EXPECT_EQ(result.exit_code, 1) << result.err;
}

TEST(window_modes, missing_fullscreen_mode_falls_back_to_a_window)
{
    // A 1024 x 768 server has no 800 x 600 mode to switch to: the program
    // runs in an 800 x 600 window and says so.  From the script, a mode the
    // display lacks is a Tcl error and the display stays as it was.
    xvfb_server server;
    if (!xvfb_available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server.start(1024, 768)) << "Xvfb did not start";
    std::string dir =
        make_scene_dir("nomode",
                       "raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0 0 1\n"
                       "if {![catch {rayscreenmode 801 601 1} message]} {error accepted}\n"
                       "puts \"refused: $message\"\n");
    program_run run = run_raytracer(dir, {"--frames", "3", "--snapshot", "s.ppm"}, 60,
                                    {"DISPLAY=" + server.display});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.signal, 0);
    EXPECT_NE(run.err.find("no 800 x 600 mode at 32 bits per pixel; running in a 800 x 600 "
                           "window instead"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("refused: rayscreenmode: the display has no 801 x 601 full-screen "
                           "mode"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("801 601 1 SSSS"), std::string::npos);
    picture p = read_picture(dir + "/s.ppm");
    EXPECT_EQ(p.width, 800);
    EXPECT_EQ(p.height, 600);
}
