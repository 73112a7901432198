// Animation through the real program: the clock the per-frame command
// reads.

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/run_program.h"

TEST(animation, per_frame_command_reads_frame_and_time)
{
    std::string dir =
        make_scene_dir("clock", "rayctl -command {puts \"tick $::ray(frame) $::ray(time)\"}\n");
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
// notices within a quarter of a second and runs the new one.  The new one
// fails only a reload that came absurdly late: how many frames a quarter
// second holds depends on the machine (this empty view costs the GL next
// to nothing, some 2,000 frames a second here).
TEST(animation, a_reloaded_scene_keeps_the_animation_time)
{
    std::string dir =
        make_scene_dir("clock-reload",
                       "rayctl -command {\n"
                       "    if {$::ray(frame) == 3} {\n"
                       "        set f [open defs.tcl w]\n"
                       "        puts $f {rayctl -command {puts \"v2 $::ray(frame) $::ray(time)\"; "
                       "if {$::ray(frame) > 100000} {exit 1}; if {[incr ::n] == 3} {exit 0}}}\n"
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

// An indexed ball moved by rayedit in frame 2 is drawn at its new place
// and no longer at its old one: the index follows the change.  The camera
// at z = -10 sees x = +-2 about 145 pixels either side of the centre; the
// ball of radius 1 covers some 70 pixels around that point, so the pixels
// checked lie well inside it or well clear of it.
TEST(animation, an_indexed_object_moved_is_found_at_its_new_place_only)
{
    std::string dir = make_scene_dir(
        "rayedit-index",
        "raycam -from 0 0 -10 -lookat 0 0 0 -fog_color 0 0 1\n"
        "raymat red -color 1 0 0 -self_ilum 0\n"
        "set ball [rayobj red -auxcreate sphere -center -2 0 0 -radius 1]\n"
        "rayctl -trace_quality 1 -command {if {$::ray(frame) == 2} {rayedit $::ball -center 2 0 0}}\n");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "4", "--snapshot", "p.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    picture p = read_picture(dir + "/p.ppm");
    ASSERT_TRUE(p.ok());
    const uint8_t *old_place = p.at(255, 300), *new_place = p.at(545, 300);
    EXPECT_GT(new_place[0], 200) << "the ball at x = 2";
    EXPECT_LT(new_place[2], 50);
    EXPECT_LT(old_place[0], 50) << "only sky where it was";
    EXPECT_GT(old_place[2], 200);
}

// An indexed ball moved in frame 2 into the light of another casts its
// shadow there from then on.  The shadow rays of the walk's threads test
// lists of the objects that may block a light, kept from stripe to stripe
// of a frame: lists kept into the frame after the move would leave the
// ball out and draw the receiver lit.  The last frame must agree with the
// moved scene traced pixel by pixel: the shadow covers some 18,000
// pixels, 200 off (where the adaptive picture blends) means it is there.
TEST(animation, an_indexed_object_moved_into_the_light_casts_its_shadow)
{
    const std::string scene =
        "raycam -from 0 0 -10 -lookat 0 0 0 -fog_color 0 0 0.3\n"
        "raymat white -color 0.9 0.9 0.9 -self_ilum 1\n"
        "raylight 0 -position -6 -6 -6 -color 80 80 80\n"
        "rayobj white -auxcreate sphere -center 0 0 0 -radius 2\n";
    const std::string moved =
        "set ball [rayobj white -auxcreate sphere -center 6 6 -6 -radius 0.8]\n"
        "rayctl -command {if {$::ray(frame) == 2} {rayedit $::ball -center -3 -3 -3}}\n";
    const std::string there = "rayobj white -auxcreate sphere -center -3 -3 -3 -radius 0.8\n";
    std::string dir = make_scene_dir("moved-occluder", scene + moved);
    program_run run = run_raytracer(
        dir, {"--headless", "--threads", "2", "--frames", "5", "--snapshot", "p.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    picture after = read_picture(dir + "/p.ppm");
    std::string reference_dir = make_scene_dir("moved-occluder-reference", scene + there);
    run = run_raytracer(reference_dir,
                        {"--headless", "--every-pixel", "--frames", "1", "--snapshot", "p.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    picture reference = read_picture(reference_dir + "/p.ppm");
    ASSERT_TRUE(after.ok() && reference.ok());
    EXPECT_GT(share_within(after, reference, 16), 1 - 200.0 / (800 * 600));
}
