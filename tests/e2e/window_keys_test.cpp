// The window as a user works with it, under a virtual X server: its title,
// resizing, the keys, the Tk root window, and stopping a script that never
// returns by closing the window or pressing Esc.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/x_display.h"

class window_keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb_available()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.start(800, 600)) << "Xvfb did not start";
    }
    // Runs the program in dir with DISPLAY set to the server.
    std::future<program_run> start(const std::string &dir, std::vector<std::string> args)
    {
        std::string display = "DISPLAY=" + server.display;
        return std::async(std::launch::async,
                          [=] { return run_raytracer(dir, args, 90, {display}); });
    }
    // Presses keys (xdotool names) in the window.
    void press(unsigned long id, const std::string &keys)
    {
        std::string command = "DISPLAY=" + server.display + " xdotool windowfocus --sync " +
                              std::to_string(id) + " key " + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    xvfb_server server;
};

// Waits up to 20 s until the program has printed text.
static bool wait_for_output(const std::string &dir, const std::string &text)
{
    for (int i = 0; i < 400; i++) {
        if (output_so_far(dir).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The number of the last "tick N" line printed.
static int last_tick(const std::string &dir)
{
    std::string out = output_so_far(dir);
    static const std::regex tick("tick (\\d+)\n");
    int last = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), tick), end; it != end; ++it) {
        last = std::stoi((*it)[1]);
    }
    return last;
}

// Waits until the ticks have stood still for half a second (at most 20 s)
// and returns the last.
static int settled_tick(const std::string &dir)
{
    int seen = last_tick(dir);
    for (int i = 0; i < 40; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int now = last_tick(dir);
        if (now == seen) return now;
        seen = now;
    }
    return -1;
}

// Pixels of a colour, each channel within 40 of it, in a picture.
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

TEST_F(window_keys, title_resizing_and_keys)
{
    std::string home = make_temp_dir("keys");
    std::string dir = home + "/orbit";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    write_file(dir + "/defs.tcl",
               "raycam -from 0 -3 -10 -lookat 0 -1 0 -fog_color 0.5 0.5 0.5\n"
               "raymat floor -color 0.9 0.9 0.8 -self_ilum 1\n"
               "raymat green -color 0.2 1 0.2 -self_ilum 1\n"
               "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
               "rayobj green -create sphere -center 0 -1.5 0 -radius 1.5\n"
               "raylight 0 -position 4 -8 -4 -color 70 70 70\n"
               "set n 0\n"
               "rayctl -command {incr ::n; puts \"tick $::n\"; puts \"at $::ray(frame)\"}\n");
    auto run = start(home, {"--windowed", "--quiet", "orbit"});
    auto w = server.wait_for_window("GLSample");
    ASSERT_TRUE(w.viewable);
    // The window is shown as it is made and named a moment later.
    std::string title = server.title(w.id);
    for (int i = 0; i < 50 && title.empty(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        title = server.title(w.id);
    }
    EXPECT_EQ(title, "raytracer \u2014 orbit");
    ASSERT_TRUE(wait_for_output(home, "tick 3\n"));

    // Space pauses the per-frame command, '.' runs it once, Space resumes.
    press(w.id, "space");
    int paused_at = settled_tick(home);
    ASSERT_GT(paused_at, 0);
    press(w.id, "period");
    EXPECT_EQ(settled_tick(home), paused_at + 1);
    press(w.id, "space");
    EXPECT_TRUE(wait_for_output(home, "tick " + std::to_string(paused_at + 10) + "\n"));

    // F1 shows the overlay: its dark box in the top-left corner over the
    // grey sky (0.5 grey at 40 %).  B draws the block outlines: red where
    // the ball meets the floor and the sky, cyan along its shadow.
    picture before = server.grab(w.id);
    press(w.id, "F1 b");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    picture shown = server.grab(w.id);
    ASSERT_TRUE(before.ok() && shown.ok());
    EXPECT_NEAR(before.at(2, 2)[0], 128, 3);
    EXPECT_NEAR(shown.at(2, 2)[0], 51, 3);
    EXPECT_LT(count_near(before, 255, 38, 38), 20);
    EXPECT_GT(count_near(shown, 255, 38, 38), 500);
    EXPECT_GT(count_near(shown, 38, 255, 255), 200);
    press(w.id, "F1 b");

    // A resized window: the picture fills it, and F12 writes it at its new
    // size into the scene's folder.
    std::string resize =
        "DISPLAY=" + server.display + " xdotool windowsize " + std::to_string(w.id) + " 400 300";
    ASSERT_EQ(std::system(resize.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    press(w.id, "F12");
    ASSERT_TRUE(wait_for_output(home, "screenshot: " + dir + "/screenshot-0001.png\n"))
        << output_so_far(home);
    std::string convert = "/usr/bin/convert '" + dir + "/screenshot-0001.png' '" + dir + "/s.ppm'";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    picture shot = read_picture(dir + "/s.ppm");
    ASSERT_EQ(shot.width, 400);
    ASSERT_EQ(shot.height, 300);
    // Sky at the top right corner, floor at the bottom right: nothing black.
    EXPECT_NEAR(shot.at(398, 2)[1], 128, 3);
    EXPECT_GT(shot.at(398, 297)[0], 100);
    EXPECT_GT(count_near(shot, 51, 255, 51), 1000) << "the ball";
    // The overlay was off, and is never in screenshots anyway.
    EXPECT_NEAR(shot.at(2, 2)[0], 128, 3);

    // F5 and Ctrl-R rebuild the scene; the animation runs on through a
    // rebuild unless Shift-F5 asks for it to start again.
    // Presses keys and waits until the scene is rebuilt and has run three
    // frames; returns what was printed since the keys.
    auto rebuild = [&](const char *keys) {
        size_t mark = output_so_far(home).size();
        press(w.id, keys);
        for (int i = 0; i < 400; i++) {
            std::string out = output_so_far(home);
            size_t reloaded = out.find("reloaded: defs.tcl\n", mark);
            if (reloaded != std::string::npos &&
                out.find("tick 3\n", reloaded) != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return output_so_far(home).substr(mark);
    };
    for (const char *keys : {"F5", "ctrl+r", "shift+F5"}) {
        std::string after = rebuild(keys);
        size_t reloaded = after.find("reloaded: defs.tcl\n");
        ASSERT_NE(reloaded, std::string::npos) << keys;
        std::smatch m;
        static const std::regex frame_line("at (\\d+)\n");
        std::string rest = after.substr(reloaded);
        ASSERT_TRUE(std::regex_search(rest, m, frame_line)) << keys;
        if (std::string(keys) == "shift+F5") {
            EXPECT_EQ(std::stoi(m[1]), 0) << "the animation starts again";
        } else {
            EXPECT_GT(std::stoi(m[1]), 10) << keys << ": the animation runs on";
        }
    }

    press(w.id, "Escape");
    program_run result = run.get();
    EXPECT_EQ(result.exit_code, 1) << result.err;
}

TEST_F(window_keys, empty_tk_root_window_is_withdrawn)
{
    // The plain scene puts nothing in "." and leaves it be; the panel scene
    // builds its controls in it.
    std::string plain = make_scene_dir("tkplain", "rayctl -command {}\n");
    auto run = start(plain, {"--windowed"});
    auto w = server.wait_for_window("GLSample");
    ASSERT_TRUE(w.viewable);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(server.viewable_now("Tk"));
    server.ask_to_close(w.id);
    EXPECT_EQ(run.get().exit_code, 1);

    std::string panel = make_scene_dir("tkpanel", "button .b -text hello\npack .b\n");
    auto run2 = start(panel, {"--windowed"});
    EXPECT_TRUE(server.wait_for_window("Tk").viewable);
    auto w2 = server.wait_for_window("GLSample");
    server.ask_to_close(w2.id);
    EXPECT_EQ(run2.get().exit_code, 1);
}

TEST_F(window_keys, closing_or_esc_stops_a_script_that_never_returns)
{
    std::string frame_loop = make_scene_dir("closeloop", "rayctl -command {while 1 {}}\n");
    auto run = start(frame_loop, {"--windowed"});
    auto w = server.wait_for_window("GLSample");
    ASSERT_TRUE(w.viewable);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server.ask_to_close(w.id);
    program_run closed = run.get();
    EXPECT_EQ(closed.exit_code, 1) << closed.err;
    EXPECT_EQ(closed.err.find("TCL TRACE"), std::string::npos) << closed.err;

    std::string start_loop = make_scene_dir("escloop", "while 1 {}\n");
    auto run2 = start(start_loop, {"--windowed"});
    auto w2 = server.wait_for_window("GLSample");
    ASSERT_TRUE(w2.viewable);
    press(w2.id, "Escape");
    program_run escaped = run2.get();
    EXPECT_EQ(escaped.exit_code, 1) << escaped.err;
    EXPECT_EQ(escaped.err.find("TCL TRACE"), std::string::npos) << escaped.err;
}
