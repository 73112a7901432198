// examples/orbits through the real program: the command line its comment
// gives records a video, and its motion follows ::ray(time) alone.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_picture.h"
#include "tests/support/run_program.h"
#include "tests/support/video_probe.h"

static const std::string orbits_dir = std::string(EXAMPLES_DIR) + "/orbits";

// The words of the command line in the example's comment that starts
// with build/bin/raytracer, with the program itself left out.
static std::vector<std::string> documented_command()
{
    std::istringstream script(file_bytes(orbits_dir + "/defs.tcl"));
    std::string line;
    while (std::getline(script, line)) {
        if (line.rfind("#", 0) != 0) continue;
        std::istringstream words(line.substr(1));
        std::string word;
        words >> word;
        if (word != "build/bin/raytracer") continue;
        std::vector<std::string> args;
        while (words >> word) args.push_back(word);
        return args;
    }
    return {};
}

// The comment's command, run as written but for a shorter capture (its
// --frames count replaced) and the example's path: a video of exactly
// those frames at the default rate, and nothing on standard error (no
// script error in any frame).
TEST(orbits_example, the_documented_command_records_a_video)
{
    std::vector<std::string> args = documented_command();
    ASSERT_FALSE(args.empty()) << "no build/bin/raytracer line in the comment";
    std::string video;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "examples/orbits") args[i] = orbits_dir;
        if (args[i] == "--frames" && i + 1 < args.size()) args[i + 1] = "4";
        if (args[i] == "--record" && i + 1 < args.size()) video = args[i + 1];
    }
    ASSERT_NE(video, "");
    std::string dir = make_temp_dir("orbits-video");
    program_run run = run_raytracer(dir, args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(probe_video(dir + "/" + video),
              "codec_name=h264|r_frame_rate=30/1|nb_read_frames=4\n");
}

// A capture at 2 frames a second and one at 4 show the same moments in
// frames k and 2k, byte for byte, so every motion in the example is timed
// by ::ray(time), not by counting frames; and things do move.  Small
// pictures keep it fast.
TEST(orbits_example, motion_follows_the_animation_time)
{
    std::string dir = make_temp_dir("orbits-time");
    for (const char *fps : {"2", "4"}) {
        std::string frames = fps[0] == '2' ? "3" : "5";
        program_run run = run_raytracer(dir, {"--headless", "--quiet", "--size", "320x240",
                                              "--record", std::string("at") + fps + "/",
                                              "--record-fps", fps, "--frames", frames, orbits_dir});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    ASSERT_EQ(folder_names(dir + "/at2").size(), 3u);
    ASSERT_EQ(folder_names(dir + "/at4").size(), 5u);
    for (int k = 0; k < 3; k++) {
        std::string name = "/frame000" + std::to_string(k) + ".png";
        std::string twice = "/frame000" + std::to_string(2 * k) + ".png";
        std::string a = file_bytes(dir + "/at2" + name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == file_bytes(dir + "/at4" + twice)) << "frame " << k;
    }
    picture first = read_png_picture(dir + "/at2/frame0000.png");
    picture later = read_png_picture(dir + "/at2/frame0001.png");
    ASSERT_TRUE(first.ok() && later.ok());
    EXPECT_EQ(first.width, 320);
    // Half a second on, balls and shadows stand elsewhere: a good part of
    // the picture changes by more than a few levels.
    EXPECT_LT(share_within(first, later, 8), 0.97);
}
