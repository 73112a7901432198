// The real window under a virtual X server (Xvfb with one 800 x 600 mode):
// plain raytracer switches to that mode, opens its full-screen "GLSample"
// window, and ends with code 1 when the window is closed or Esc pressed.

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
        return std::async(std::launch::async, [=] { return run_raytracer(dir, args, 60, {display}); });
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

TEST(window_modes, refused_fullscreen_mode_aborts)
{
    // A 1024 x 768 server has no 800 x 600 mode to switch to.
    xvfb_server server;
    if (!xvfb_available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server.start(1024, 768)) << "Xvfb did not start";
    std::string dir = make_scene_dir("nomode", "");
    program_run run = run_raytracer(dir, {"--frames", "3"}, 60, {"DISPLAY=" + server.display});
    EXPECT_EQ(run.signal, SIGABRT);
    EXPECT_NE(run.err.find("no 800 x 600 mode"), std::string::npos);

    program_run windowed =
        run_raytracer(dir, {"--windowed", "--frames", "3"}, 60, {"DISPLAY=" + server.display});
    EXPECT_EQ(windowed.exit_code, 0) << windowed.err;
}
