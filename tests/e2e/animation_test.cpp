// Animation through the real program: the clock the per-frame command
// reads.

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/run_program.h"

TEST(animation, per_frame_command_reads_frame_and_time)
{
    std::string dir = make_scene_dir("clock", "rayctl -command {puts \"tick $::ray(frame) $::ray(time)\"}\n");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "4"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::regex tick("tick (\\d+) ([0-9.e-]+)\n");
    long expected_frame = 0;
    double last_time = 0;
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), tick), end; it != end; ++it) {
        EXPECT_EQ(std::stol((*it)[1]), expected_frame);
        double time = std::stod((*it)[2]);
        if (expected_frame == 0) {
            EXPECT_EQ(time, 0);
        }
        EXPECT_GE(time, last_time);
        last_time = time;
        expected_frame++;
    }
    EXPECT_EQ(expected_frame, 4) << run.out;
    EXPECT_GT(last_time, 0) << "live time follows the wall clock";
}

// A reloaded scene runs in a fresh interpreter; the animation goes on from
// where it was.  The first script rewrites itself in frame 3; the program
// notices within a quarter of a second and runs the new one.
TEST(animation, a_reloaded_scene_keeps_the_animation_time)
{
    std::string dir = make_scene_dir(
        "clock-reload",
        "rayctl -command {\n"
        "    if {$::ray(frame) == 3} {\n"
        "        set f [open defs.tcl w]\n"
        "        puts $f {rayctl -command {puts \"v2 $::ray(frame) $::ray(time)\"; "
        "if {$::ray(frame) > 200} {exit 1}; if {[incr ::n] == 3} {exit 0}}}\n"
        "        close $f\n"
        "    }\n"
        "}\n");
    program_run run = run_raytracer(dir, {"--headless"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    ASSERT_NE(run.out.find("reloaded: defs.tcl"), std::string::npos) << run.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("v2 (\\d+) ([0-9.e-]+)\n"))) << run.out;
    EXPECT_GT(std::stol(m[1]), 3);
    EXPECT_GT(std::stod(m[2]), 0);
}
