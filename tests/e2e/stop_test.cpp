// Stopping a script that never returns: SIGINT and SIGTERM stop the running
// evaluation and end the program by that signal; a second Ctrl-C ends it
// even where the evaluation cannot be stopped.  (Closing the window and Esc
// are in window_test.)

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

// Waits up to 20 s until the program has printed text.
static bool wait_for_output(const std::string &dir, const std::string &text)
{
    for (int i = 0; i < 400; i++) {
        if (output_so_far(dir).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(stop, signals_stop_a_script_that_never_returns)
{
    const struct {
        const char *where;
        const char *script;
        int signal;
    } cases[] = {
        {"start-up script", "puts started\nwhile 1 {}\n", SIGINT},
        {"start-up script, caught", "puts started\ncatch {while 1 {}}\nputs caught\n", SIGTERM},
        {"per-frame command", "rayctl -command {puts started; while 1 {}}\n", SIGTERM},
        {"per-frame command", "rayctl -command {puts started; while 1 {}}\n", SIGINT},
        {"child interpreter",
         "puts started\nset c [interp create -safe]\n"
         "catch {$c eval {while 1 {}}}\nputs caught\n",
         SIGINT},
    };
    for (const auto &c : cases) {
        std::string dir = make_scene_dir("stop", c.script);
        bool started = false;
        program_run run = run_raytracer_during(
            dir, {"--headless"},
            [&](pid_t pid) {
                started = wait_for_output(dir, "started\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                kill(pid, c.signal);
            },
            20);
        EXPECT_TRUE(started) << c.where;
        EXPECT_EQ(run.signal, c.signal) << c.where << "\n" << run.err;
        EXPECT_NE(run.err.find(c.signal == SIGINT ? "ended by SIGINT" : "ended by SIGTERM"),
                  std::string::npos)
            << c.where << ": " << run.err;
        EXPECT_EQ(run.err.find("TCL TRACE"), std::string::npos) << c.where << ": " << run.err;
        EXPECT_EQ(run.out.find("caught"), std::string::npos) << c.where;
    }
}

TEST(stop, second_interrupt_ends_the_program_at_once)
{
    // A 30-second sleep cannot be stopped from inside; the second Ctrl-C
    // ends the program long before the 15-second limit of this run.
    std::string dir = make_scene_dir("stop2", "puts started\nafter 30000\n");
    program_run run = run_raytracer_during(
        dir, {"--headless"},
        [&](pid_t pid) {
            wait_for_output(dir, "started\n");
            kill(pid, SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(pid, SIGINT);
        },
        15);
    EXPECT_EQ(run.signal, SIGINT) << run.err;
}
