// Running the real raytracer binary on a scene, and reading its pictures.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct program_run {
    int exit_code;  // -1 when killed by a signal or the time limit
    int signal;     // the signal that ended it, or 0
    std::string out;
    std::string err;
};

// A new empty folder under the test temp folder.
std::string make_temp_dir(const std::string &tag);
// A new folder holding defs.tcl with this text.
std::string make_scene_dir(const std::string &tag, const std::string &script);
void write_file(const std::string &path, const std::string &text);

// Runs the built raytracer in dir with these arguments, standard input
// closed; kills it after timeout_seconds.  extra_env entries are
// "NAME=value", or "-NAME" to remove NAME from the environment.
program_run run_raytracer(const std::string &dir, const std::vector<std::string> &args,
                          int timeout_seconds = 60, const std::vector<std::string> &extra_env = {});

// The same, calling during(pid) once the program has started; the run's
// output files are dir/.stdout and dir/.stderr while it runs.
program_run run_raytracer_during(const std::string &dir, const std::vector<std::string> &args,
                                 const std::function<void(pid_t)> &during, int timeout_seconds = 60,
                                 const std::vector<std::string> &extra_env = {});
// What the running program has written to standard output so far.
std::string output_so_far(const std::string &dir);

// A step of a conversation with the program: once its standard output
// holds wait_for (anywhere), input is written to its standard input.
struct input_step {
    std::string wait_for;
    std::string input;
};

// Runs the built raytracer in dir with standard input a pipe, takes the
// steps in order, then closes the pipe and waits for the end; kills it
// after timeout_seconds in all.
program_run run_raytracer_with_input(const std::string &dir, const std::vector<std::string> &args,
                                     const std::vector<input_step> &steps,
                                     int timeout_seconds = 60);

struct picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // row 0 at the top
    bool ok() const { return width > 0; }
    // Red, green, blue of pixel (x, y), y down from the top.
    const uint8_t *at(int x, int y) const { return &rgb[3 * (x + width * y)]; }
};
// Share of the pixels (0 .. 1) whose three channels all lie within levels
// of the same pixel of the other picture; 0 when the sizes differ.
double share_within(const picture &a, const picture &b, int levels);
// Share of the pixels of a that are darker than the same pixel of b by
// more than levels in some channel; 1 when the sizes differ.
double share_darker(const picture &a, const picture &b, int levels);
// Runs the raytracer headless in dir for this many frames and returns the
// last frame (written as shot.ppm there); the console output goes to *out
// when given.  A failed run fails the calling test.
picture render_frames(const std::string &dir, int frames, std::string *out = nullptr);

// A binary P6 image of 256 x 256 pixels of one colour, as file text.
std::string solid_ppm(int r, int g, int b);
// Reads a binary P6 picture as the program writes them.
picture read_picture(const std::string &path);

// Path of the built raytracer.
std::string raytracer_path();
// The same run with another copy of the program.
program_run run_program_at(const std::string &binary, const std::string &dir,
                           const std::vector<std::string> &args, int timeout_seconds = 60);
