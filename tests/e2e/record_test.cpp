// Capturing every frame with --record: numbered PNGs and videos, at a
// fixed step of animation time whatever the live frame rate.

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <regex>

#include "tests/support/png_picture.h"
#include "tests/support/run_program.h"
#include "tests/support/video_probe.h"

// A ball under a light that circles with ::ray(time).  RT_SLOW makes each
// frame take at least 150 ms longer, so the frame rate falls far below the
// target of 25 that the grid control steers toward.
static const char circling_light[] =
    "raycam -from 0 -3 -10 -lookat 0 -1 0\n"
    "raymat floor -color 0.9 0.9 0.8 -self_ilum 1\n"
    "raymat red -color 1 0.2 0.2 -self_ilum 1\n"
    "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
    "rayobj red -create sphere -center -1.5 -1 0 -radius 1\n"
    "raylight 0 -position 4 -8 -4 -color 70 70 70\n"
    "rayctl -force_fps 25 -command {\n"
    "    puts \"time $::ray(frame) $::ray(time)\"\n"
    "    if {[info exists ::env(RT_SLOW)]} {after 150}\n"
    "    set a [expr {2 * $::ray(time)}]\n"
    "    raylight 0 -position [expr {5 * cos($a)}] -8 [expr {5 * sin($a)}]\n"
    "}\n";

static std::string frame_name(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame%04d.png", n);
    return name;
}

// Frame k of a capture at 10 frames a second shows animation time k / 10,
// as frame 2k of one at 20 does.  The slow capture runs over two seconds,
// long enough for the grid control to shrink its grid if recording did not
// hold it, which would change every picture after that.  Identical means
// byte for byte: the same pixels through the same PNG writer.
TEST(record, png_frames_follow_the_fixed_step_whatever_the_live_speed)
{
    std::string dir = make_scene_dir("record-png", circling_light);
    program_run slow = run_raytracer(
        dir, {"--headless", "--frames", "14", "--record", "slow/", "--record-fps", "10"}, 120,
        {"RT_SLOW=1"});
    ASSERT_EQ(slow.exit_code, 0) << slow.err;
    program_run fast = run_raytracer(dir, {"--headless", "--frames", "27", "--record",
                                           "fast/shot%04d.png", "--record-fps", "20"});
    ASSERT_EQ(fast.exit_code, 0) << fast.err;
    EXPECT_NE(slow.out.find("record: 14 frames written to slow/\n"), std::string::npos) << slow.out;
    EXPECT_NE(slow.out.find("\ntime 13 1.3\n"), std::string::npos);
    EXPECT_NE(fast.out.find("\ntime 26 1.3\n"), std::string::npos);

    std::vector<std::string> slow_files = folder_names(dir + "/slow");
    ASSERT_EQ(slow_files.size(), 14u);
    for (int k = 0; k < 14; k++) EXPECT_EQ(slow_files[k], frame_name(k));
    ASSERT_EQ(folder_names(dir + "/fast").size(), 27u);

    for (int k = 0; k < 14; k++) {
        char fast_name[32];
        std::snprintf(fast_name, sizeof fast_name, "shot%04d.png", 2 * k);
        std::string a = file_bytes(dir + "/slow/" + frame_name(k));
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == file_bytes(dir + "/fast/" + fast_name)) << "frame " << k;
    }
    // The light moves: the pictures do change with time.
    EXPECT_NE(file_bytes(dir + "/slow/" + frame_name(0)),
              file_bytes(dir + "/slow/" + frame_name(5)));
    picture first = read_png_picture(dir + "/slow/" + frame_name(0));
    EXPECT_EQ(first.width, 800);
    EXPECT_EQ(first.height, 600);
}

TEST(record, videos_hold_every_frame_at_the_rate)
{
    struct {
        const char *file;
        const char *codec;
        const char *said;
    } cases[] = {
        {"clip.mp4", "h264", "H.264 (libx264)"},
        {"clip.webm", "vp9", "VP9 (libvpx-vp9)"},
    };
    std::string dir = make_scene_dir("record-video", circling_light);
    for (const auto &c : cases) {
        program_run run = run_raytracer(
            dir, {"--headless", "--frames", "12", "--record", c.file, "--record-fps", "15"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find(std::string("record: ") + c.file + ", " + c.said +
                               ", 800 x 600, 15 frames a second\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(probe_video(dir + "/" + c.file),
                  std::string("codec_name=") + c.codec + "|r_frame_rate=15/1|nb_read_frames=12\n");
    }
}

// Without --frames the capture runs until the program ends; here the
// script ends it in frame 7, before that frame is drawn.
TEST(record, a_capture_is_finished_however_the_run_ends)
{
    std::string dir = make_scene_dir("record-exit", std::string(circling_light) +
                                                        "rayctl -command {if {$::ray(frame) == 7} "
                                                        "{exit 0}}\n");
    program_run run = run_raytracer(dir, {"--headless", "--record", "end.mkv"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("record: 7 frames written to end.mkv\n"), std::string::npos) << run.out;
    EXPECT_EQ(probe_video(dir + "/end.mkv"),
              "codec_name=h264|r_frame_rate=30/1|nb_read_frames=7\n");
}

TEST(record, bad_paths_and_rates_are_refused)
{
    struct {
        std::vector<std::string> args;
        int exit_code;
        const char *message;
    } cases[] = {
        {{"--record", "shot%s.png"}, 2, "a % must start %d, %0Nd"},
        {{"--record", "a%d_%04d.png"},
         2,
         "raytracer: --record \"a%d_%04d.png\" has more than one frame number\n"},
        {{"--record", ""}, 2, "raytracer: --record needs a folder, a name with %04d, or a .mp4"},
        {{"--record", "plain.txt"}, 2, "has no frame number"},
        {{"--record", "x/", "--record-fps", "0"}, 2, "--record-fps needs a number above 0"},
        {{"--record-fps", "24"}, 2, "--record-fps needs --record"},
        {{"--record", "/proc/no/such/"}, 1, "cannot make the folder /proc/no/such/"},
        {{"--record", "/proc/no/such.mp4"}, 1, "cannot write /proc/no/such.mp4"},
    };
    std::string dir = make_scene_dir("record-bad", "");
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        program_run run = run_raytracer(dir, args);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.args[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// The progress bar goes to standard error only when that is a terminal:
// under script(1), which gives the program a pseudo-terminal, it shows
// and ends at the last frame; into a file it stays silent.
// A capture killed hard keeps what it wrote: MP4 goes out in fragments
// (one per 60-frame group of pictures), Matroska and WebM in clusters of a
// second, so after 150 frames at least the first 60 are in the file and
// play without the ending the kill prevented.
TEST(record, a_capture_killed_hard_keeps_its_frames)
{
    for (const char *file : {"cut.mp4", "cut.webm", "cut.mkv"}) {
        // A folder of its own: the output of an earlier run must not count.
        std::string dir = make_scene_dir("record-kill", circling_light);
        program_run run = run_raytracer_during(
            dir, {"--headless", "--size", "320x240", "--record", file},
            [&](pid_t pid) {
                for (int k = 0; k < 1200; k++) {
                    if (output_so_far(dir).find("time 150 ") != std::string::npos) break;
                    usleep(50000);
                }
                kill(pid, SIGKILL);
            },
            120);
        ASSERT_EQ(run.signal, SIGKILL) << file << ": " << run.err;
        ASSERT_NE(run.out.find("time 150 "), std::string::npos) << file;
        std::string probe = probe_video(dir + "/" + file);
        std::smatch frames;
        ASSERT_TRUE(std::regex_search(probe, frames, std::regex("nb_read_frames=([0-9]+)")))
            << file << ": " << probe;
        int count = std::stoi(frames[1]);
        EXPECT_GE(count, 60) << file << ": " << probe;
        EXPECT_LE(count, 152) << file << ": " << probe;
    }
}

TEST(record, progress_bar_only_on_a_terminal)
{
    std::string dir = make_scene_dir("record-tty", circling_light);
    std::string command = "cd '" + dir + "' && script -qec \"LP_NUM_THREADS=0 '" +
                          raytracer_path() +
                          "' --headless --frames 6 --record tty.mp4 >/dev/null\" /dev/null";
    std::string text;
    FILE *p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) text += buf;
    EXPECT_EQ(pclose(p), 0) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\rrecord \\[#{30}\\] 6/6 frames  [0-9.]+ fps  "
                                                   "0:00 left \r?\n")))
        << text;

    program_run quiet = run_raytracer(dir, {"--headless", "--frames", "6", "--record", "f.mp4"});
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

// Ctrl-C ends the run by the signal, which runs no exit handlers: the
// capture is finished before.  The script sends the signal to its own
// process in frame 5, so frames 0 to 4 are in the video.
TEST(record, ctrl_c_finishes_the_capture)
{
    std::string dir =
        make_scene_dir("record-sigint", std::string(circling_light) +
                                            "rayctl -command {if {$::ray(frame) == 5} "
                                            "{exec kill -INT [pid]}}\n");
    program_run run = run_raytracer(dir, {"--headless", "--record", "cut.mp4"});
    EXPECT_EQ(run.signal, SIGINT) << run.out << run.err;
    EXPECT_NE(run.out.find("record: 5 frames written to cut.mp4\n"), std::string::npos) << run.out;
    EXPECT_EQ(probe_video(dir + "/cut.mp4"),
              "codec_name=h264|r_frame_rate=30/1|nb_read_frames=5\n");
}
