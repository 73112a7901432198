// Live work in the window, under a virtual X server: a start-up script
// that fails or runs away waits for a fixed save; a rebuild or a per-frame
// command that runs away is stopped by the script limit while the window
// keeps answering; and the camera moved by mouse and keys, printed as a
// raycam line that reproduces the view, and put back.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/x_display.h"

class window_live : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb_available()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.start(800, 600)) << "Xvfb did not start";
    }
    std::future<program_run> start(const std::string &dir, std::vector<std::string> args)
    {
        std::string display = "DISPLAY=" + server.display;
        return std::async(std::launch::async,
                          [=] { return run_raytracer(dir, args, 120, {display}); });
    }
    // Runs an xdotool command line (after "xdotool ") against the server.
    void xdotool(const std::string &what)
    {
        std::string command = "DISPLAY=" + server.display + " xdotool " + what;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void press(unsigned long id, const std::string &keys)
    {
        xdotool("windowfocus --sync " + std::to_string(id) + " key " + keys);
    }
    // The window's picture once it has stopped changing (two grabs 300 ms
    // apart nearly the same), at most 6 s after the call: a busy machine
    // may take several frames to show a move.
    picture settled_grab(unsigned long id)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        picture last = server.grab(id);
        for (int i = 0; i < 20; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            picture now = server.grab(id);
            if (share_within(last, now, 2) > 0.99) return now;
            last = now;
        }
        return last;
    }
    // The window's picture once it meets shown, or the last one grabbed
    // after 10 s.
    template <typename Test>
    picture grab_when(unsigned long id, Test shown)
    {
        picture now = server.grab(id);
        for (int i = 0; i < 50 && !shown(now); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            now = server.grab(id);
        }
        return now;
    }
    xvfb_server server;
};

static std::string file_text(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    std::string text;
    if (!f) return text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

// Waits up to 20 s until the program's standard output (stream "out") or
// error ("err") holds text at or after from; returns where, or npos.
static size_t wait_for(const std::string &dir, const char *stream, const std::string &text,
                       size_t from = 0)
{
    for (int i = 0; i < 400; i++) {
        std::string so_far =
            std::string(stream) == "out" ? output_so_far(dir) : file_text(dir + "/.stderr");
        size_t at = so_far.find(text, from);
        if (at != std::string::npos) return at;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string::npos;
}

static size_t err_size(const std::string &dir) { return file_text(dir + "/.stderr").size(); }

// Pixels of a colour, each channel within 40 of it.
static int count_near(const picture &p, int r, int g, int b)
{
    int n = 0;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            const uint8_t *px = p.at(x, y);
            n += std::abs(px[0] - r) < 40 && std::abs(px[1] - g) < 40 && std::abs(px[2] - b) < 40;
        }
    }
    return n;
}

// A flat green ball before a grey sky: easy to find in a grab.
static const char green_ball[] =
    "raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0.5 0.5 0.5\n"
    "raymat g -color 0.2 1 0.2 -self_ilum 0\n"
    "rayobj g -create sphere -center 0 0 0 -radius 1\n";

static const int error_text[3] = {255, 217, 76};  // the error's yellow letters

TEST_F(window_live, broken_start_up_waits_for_a_fixed_save)
{
    const struct {
        const char *what;
        const char *script;
        const char *error;
    } cases[] = {
        {"an error", "rayobj g -create ball\n", "unknown kind \"ball\""},
        {"a runaway loop", "while 1 {incr n}\n", "the script limit of 0.5 s"},
    };
    for (const auto &c : cases) {
        std::string dir = make_scene_dir("wait-start", c.script);
        auto run = start(dir, {"--windowed", "--script-limit", "0.5"});
        auto w = server.wait_for_window("GLSample");
        ASSERT_TRUE(w.viewable) << c.what;
        ASSERT_NE(wait_for(dir, "err", "waiting for defs.tcl to be saved again"), std::string::npos)
            << c.what;
        EXPECT_NE(file_text(dir + "/.stderr").find(c.error), std::string::npos) << c.what;
        picture waiting = grab_when(w.id, [](const picture &p) {
            return count_near(p, error_text[0], error_text[1], error_text[2]) > 50;
        });
        EXPECT_GT(count_near(waiting, error_text[0], error_text[1], error_text[2]), 50)
            << c.what << ": the error over the picture";

        write_file(dir + "/defs.tcl", std::string(green_ball) + "puts fixed\n");
        EXPECT_NE(wait_for(dir, "out", "reloaded: defs.tcl\n"), std::string::npos) << c.what;
        EXPECT_NE(output_so_far(dir).find("fixed\n"), std::string::npos) << c.what;
        picture fixed = grab_when(w.id, [](const picture &p) {
            return count_near(p, 51, 255, 51) > 10000 &&
                   count_near(p, error_text[0], error_text[1], error_text[2]) < 10;
        });
        EXPECT_GT(count_near(fixed, 51, 255, 51), 10000) << c.what << ": the ball";
        EXPECT_LT(count_near(fixed, error_text[0], error_text[1], error_text[2]), 10) << c.what;
        press(w.id, "Escape");
        EXPECT_EQ(run.get().exit_code, 1) << c.what;
    }
}

TEST_F(window_live, runaway_rebuild_and_per_frame_command_leave_the_window_live)
{
    std::string dir = make_scene_dir(
        "runaway-live", std::string(green_ball) + "rayctl -command {puts \"tick [incr ::k]\"}\n");
    auto run = start(dir, {"--windowed", "--script-limit", "0.5"});
    auto w = server.wait_for_window("GLSample");
    ASSERT_TRUE(w.viewable);
    ASSERT_NE(wait_for(dir, "out", "tick 3\n"), std::string::npos);

    // A rebuild that runs away: stopped, the ball and its ticks go on, and
    // F1 still answers.
    size_t err_mark = err_size(dir);
    write_file(dir + "/defs.tcl", "while 1 {}\n");
    ASSERT_NE(wait_for(dir, "err", "the script limit of 0.5 s", err_mark), std::string::npos);
    size_t out_mark = output_so_far(dir).size();
    EXPECT_NE(wait_for(dir, "out", "tick", out_mark), std::string::npos);
    press(w.id, "F1");
    picture kept = settled_grab(w.id);
    EXPECT_GT(count_near(kept, 51, 255, 51), 10000) << "the last good scene";
    EXPECT_NEAR(kept.at(2, 2)[0], 51, 3) << "the overlay's box";
    press(w.id, "F1");

    // A per-frame command that runs away on its fifth run: one stop, then
    // no more runs until Space.
    write_file(dir + "/defs.tcl",
               std::string(green_ball) +
                   "rayctl -command {puts \"run [incr ::k]\"; if {$::k == 5} {while 1 {}}}\n");
    ASSERT_NE(wait_for(dir, "err", "the per-frame command is suspended"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::string out = output_so_far(dir);
    EXPECT_NE(out.find("run 5\n"), std::string::npos);
    EXPECT_EQ(out.find("run 6\n"), std::string::npos);
    picture suspended = settled_grab(w.id);
    EXPECT_GT(count_near(suspended, 51, 255, 51), 10000);
    press(w.id, "space");
    EXPECT_NE(wait_for(dir, "out", "run 20\n"), std::string::npos) << "Space resumes it";

    press(w.id, "Escape");
    EXPECT_EQ(run.get().exit_code, 1);
}

// The camera moved by a drag, the wheel and the fly keys: each changes the
// picture; P prints a raycam line that, run as a script, draws the same
// view; H puts the script's camera back.
TEST_F(window_live, camera_moves_prints_and_returns)
{
    std::string home = make_temp_dir("navigate");
    std::string scene =
        "rayctl -force_fps 0\n"
        "raycam -from 0 -3 -10 -lookat 0 -1 0 -fog_color 0.5 0.5 0.5\n"
        "raymat floor -color 0.9 0.9 0.8 -self_ilum 1\n"
        "raymat green -color 0.2 1 0.2 -self_ilum 1\n"
        "raymat red -color 1 0.2 0.2 -self_ilum 1\n"
        "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
        "rayobj green -create sphere -center 0 -1.5 0 -radius 1.5\n"
        "rayobj red -create cube -center 3 -1 2 -radius 1\n"
        "raylight 0 -position 4 -8 -4 -color 70 70 70\n";
    write_file(home + "/defs.tcl",
               scene + "rayctl -command {if {$::ray(frame) == 3} {puts drawn}}\n");
    auto run = start(home, {"--windowed", "--quiet"});
    auto w = server.wait_for_window("GLSample");
    ASSERT_TRUE(w.viewable);
    ASSERT_NE(wait_for(home, "out", "drawn\n"), std::string::npos);
    picture script_view = settled_grab(w.id);
    ASSERT_TRUE(script_view.ok());

    // Each move, from where the last one left the view.
    const char *moves[] = {
        "mousemove --window %ID% 400 300 mousedown 1 mousemove_relative --sync 60 0 "
        "mousemove_relative --sync 60 20 mouseup 1",
        "mousemove --window %ID% 400 300 click 4 click 4 click 4",
        "windowfocus --sync %ID% key w w w",
        "windowfocus --sync %ID% key a a",
        "windowfocus --sync %ID% key e e",
    };
    picture before = script_view;
    for (const char *move : moves) {
        std::string line = std::regex_replace(move, std::regex("%ID%"), std::to_string(w.id));
        xdotool(line);
        picture after = settled_grab(w.id);
        EXPECT_LT(share_within(before, after, 8), 0.9) << move;
        before = after;
    }

    size_t mark = output_so_far(home).size();
    press(w.id, "p");
    ASSERT_NE(wait_for(home, "out", "\n", mark), std::string::npos);
    std::smatch m;
    std::string printed = output_so_far(home).substr(mark);
    ASSERT_TRUE(std::regex_search(printed, m, std::regex("raycam -from [^\n]* -lookat [^\n]*\n")))
        << printed;
    std::string line = m[0];

    // The printed line after the script's own camera: the same view,
    // rendered headless at the window's size.  Adaptive blocks may split a
    // little differently between runs, so 90 % of the pixels within 12
    // levels is the same view; a camera off by a step matches far less.
    std::string replay = make_scene_dir("navigate-replay", scene + line);
    program_run again = run_raytracer(
        replay, {"--headless", "--size", "800x600", "--frames", "3", "--snapshot", "s.ppm"});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    picture replayed = read_picture(replay + "/s.ppm");
    EXPECT_GT(share_within(before, replayed, 12), 0.9) << line;

    press(w.id, "h");
    picture back = settled_grab(w.id);
    EXPECT_GT(share_within(script_view, back, 12), 0.9);

    press(w.id, "Escape");
    EXPECT_EQ(run.get().exit_code, 1);
}

// F12 when the scene's folder cannot be written (here it is gone: a root
// user may write into any folder that exists) writes into the folder the
// program was started in and says so.
TEST_F(window_live, screenshot_falls_back_to_the_starting_folder)
{
    std::string home = make_temp_dir("shot-fallback");
    std::string scene = home + "/scene";
    ASSERT_EQ(mkdir(scene.c_str(), 0755), 0);
    write_file(scene + "/defs.tcl", std::string(green_ball) + "puts ready\n");
    auto run = start(home, {"--windowed", "--quiet", "scene"});
    auto w = server.wait_for_window("GLSample");
    ASSERT_TRUE(w.viewable);
    ASSERT_NE(wait_for(home, "out", "ready\n"), std::string::npos);
    ASSERT_EQ(std::rename(scene.c_str(), (home + "/moved").c_str()), 0);
    press(w.id, "F12");
    EXPECT_NE(wait_for(home, "out", "screenshot: " + home + "/screenshot-0001.png\n"),
              std::string::npos)
        << output_so_far(home) << file_text(home + "/.stderr");
    EXPECT_NE(file_text(home + "/.stderr").find("written into the starting folder instead"),
              std::string::npos);
    struct stat st;
    EXPECT_EQ(stat((home + "/screenshot-0001.png").c_str(), &st), 0);
    press(w.id, "Escape");
    EXPECT_EQ(run.get().exit_code, 1);
}

// Closing the window while the start-up script waits in vwait, with timer
// events running, ends the program with no complaint from Tcl's background
// error handler.
TEST_F(window_live, closing_the_window_during_vwait_ends_quietly)
{
    std::string dir = make_scene_dir(
        "vwait-close",
        "proc tick {} {incr ::n; after 5 tick}\ntick\nputs waiting\nvwait forever\n");
    auto run = start(dir, {"--windowed"});
    auto w = server.wait_for_window("GLSample");
    ASSERT_NE(wait_for(dir, "out", "waiting\n"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server.ask_to_close(w.id);
    program_run closed = run.get();
    EXPECT_EQ(closed.exit_code, 1);
    EXPECT_EQ(closed.err.find("background error"), std::string::npos) << closed.err;
    EXPECT_EQ(closed.err.find("TCL TRACE"), std::string::npos) << closed.err;
}
