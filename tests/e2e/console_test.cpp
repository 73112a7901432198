// --console: Tcl commands through standard input between frames.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "tests/support/png_picture.h"
#include "tests/support/run_program.h"

// A lit floor recorded frame by frame; the per-frame command ends the run
// three frames after the frame the console names in ::dark.
static const char lit_floor[] =
    "raycam -from 0 -3 -10 -lookat 0 -1 0\n"
    "raymat floor -color 0.9 0.9 0.8 -self_ilum 1\n"
    "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
    "raylight 0 -position 0 -8 -4 -color 70 70 70\n"
    "rayctl -command {\n"
    "    puts \"tick $::ray(frame)\"\n"
    "    if {[info exists ::dark] && $::ray(frame) == $::dark + 2} {exit 0}\n"
    "}\n";

// The light is put out through a pipe while the scene runs: the frames
// drawn before are lit, every frame from the next one on is dark.
TEST(console, a_command_through_a_pipe_changes_the_next_frames)
{
    std::string dir = make_scene_dir("console-pipe", lit_floor);
    program_run run = run_raytracer_with_input(
        dir, {"--headless", "--console", "--record", "shots/"},
        {{"tick 3\n", "raylight 0 -color 0 0 0; set ::dark [expr {$::ray(frame) + 1}]\n"}});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("\n(\\d+)\ntick \\1\n"))) << run.out;
    int dark = std::stoi(m[1]);
    ASSERT_GE(dark, 4);
    std::vector<std::string> shots = folder_names(dir + "/shots");
    ASSERT_EQ(shots.size(), size_t(dark + 2));
    for (int k = 0; k < dark + 2; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%04d.png", k);
        double brightness = mean_brightness(read_png_picture(dir + "/shots/" + name));
        // Lit: the floor fills the lower half at well above 50 of 255;
        // dark: nothing but black.
        if (k < dark) {
            EXPECT_GT(brightness, 20) << name;
        } else {
            EXPECT_EQ(brightness, 0) << name;
        }
    }
}

// Results on standard output, errors on standard error, commands over
// several lines, and the end of input inside an unfinished command, after
// which the scene runs on until the time the console set.
TEST(console, results_errors_and_commands_over_lines)
{
    std::string dir = make_scene_dir(
        "console-lines",
        "puts ready\n"
        "rayctl -command {if {[info exists ::end] && [clock milliseconds] > $::end} {exit 3}}\n");
    program_run run = run_raytracer_with_input(
        dir, {"--headless", "--console"},
        {{"ready\n", "proc twice {x} {\n    return [expr {2 * $x}]\n}\ntwice 21\n"},
         {"42\n",
          "no_such_command 1\nraylight 25 -color 1 1 1\n"
          "set ::end [expr {[clock milliseconds] + 500}]; puts ok\nset ::half {\n"}});
    EXPECT_EQ(run.exit_code, 3) << "ran on after the console's input ended";
    EXPECT_NE(run.out.find("\n42\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("error: invalid command name \"no_such_command\"\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("error: raylight: light number 25 is outside 0..19\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("error: the console's input ended inside a command: set ::half {\n"),
              std::string::npos)
        << run.err;
}

// With --console standard output carries the results and the script's own
// output only, so it can be piped; the program's lines go to standard
// error, and --quiet drops them.
TEST(console, standard_output_carries_only_results)
{
    std::string dir = make_scene_dir(
        "console-pipe-only",
        "raymat m -color 1 0 0\nrayobj m -create sphere -center 0 0 0 -radius 1\n"
        "rayctl -command {if {[info exists ::end] && [clock milliseconds] > $::end} {exit 0}}\n");
    const char input[] = "expr {6 * 7}\nset ::end [expr {[clock milliseconds] + 1500}]; list\n";
    program_run plain = run_raytracer_with_input(dir, {"--headless", "--console"}, {{"", input}});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.out, "42\n");
    for (const char *line : {"vertex pos", "akt_objs", " fps\n", "material m"}) {
        EXPECT_NE(plain.err.find(line), std::string::npos) << line;
    }
    program_run quiet =
        run_raytracer_with_input(dir, {"--headless", "--console", "--quiet"}, {{"", input}});
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "42\n");
    for (const char *line : {"vertex pos", "akt_objs", " fps\n", "material m"}) {
        EXPECT_EQ(quiet.err.find(line), std::string::npos) << line;
    }
}
