// Memory in the steady state of the real program: after warm-up a frame
// takes no page faults (the heap keeps what the software GL frees between
// frames) and the process's own memory does not grow, so keeping freed
// memory hides no leak.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// Spheres, a mirror ball and a textured ball on a floor, two lights and
// fog: the frame refines, reflects, draws a texture batch and mixed
// blocks.  After a warm-up of at least 60 frames and two seconds (the
// first few once-a-second reports still settle some memory under load),
// the per-frame command reads the process's minor page faults
// (/proc/PID/stat, the count getrusage gives) at the start of five
// windows of 40 frames and at the end of the last, and its anonymous
// resident memory (RssAnon) at the start and the end.  It prints the
// faults of each window and the growth of the memory.
const char steady_scene[] = R"TCL(
raytex marble -perlin 200 180 160 32 3
raycam -from 0 -3 -9 -lookat 0 -1 0 -fog_color 0.5 0.6 0.8 -fog_start 6 -fog_depth 40
raymat floor -color 0.8 0.8 0.7 -self_ilum 1
raymat red -color 1 0.2 0.2 -self_ilum 1
raymat mirror -color 0.1 0.1 0.1 -self_ilum 1 -reflect 1.5
raymat marble -color 1 1 1 -self_ilum 1 -texture marble
rayobj floor -create plane -normal 0 -1 0 -mov 0
rayobj red -create sphere -center -2 -1 0 -radius 1
rayobj mirror -create sphere -center 0.5 -1.2 2 -radius 1.2
rayobj marble -create sphere -center 2.5 -1 -1 -radius 1
raylight 0 -position 4 -8 -4 -color 70 70 70
raylight 1 -position -5 -6 -2 -color 40 40 50

proc minor_faults {} {
    set f [open /proc/[pid]/stat]
    set text [read $f]
    close $f
    # The fields after the program name in parentheses: state, then
    # ppid, pgrp, session, tty, tpgid, flags, minflt.
    set fields [split [string trim [string range $text [string last ")" $text]+1 end]]]
    return [lindex $fields 7]
}
proc anon_kib {} {
    set f [open /proc/[pid]/status]
    regexp {RssAnon:\s+(\d+)} [read $f] -> kib
    close $f
    return $kib
}
set ::frame 0
set ::start 0
set ::window_frames 40
set ::windows 5
rayctl -force_fps 0 -command {
    incr ::frame
    if {$::frame == 1} { set ::start [clock milliseconds] }
    if {![info exists ::first] && $::frame >= 60 && [clock milliseconds] - $::start >= 2000} {
        set ::first $::frame
        set ::anon [anon_kib]
        set ::marks [list [minor_faults]]
    } elseif {[info exists ::first] && ($::frame - $::first) % $::window_frames == 0} {
        lappend ::marks [minor_faults]
        if {[llength $::marks] > $::windows} {
            set faults {}
            for {set i 1} {$i < [llength $::marks]} {incr i} {
                lappend faults [expr {[lindex $::marks $i] - [lindex $::marks $i-1]}]
            }
            puts "STEADY [expr {[anon_kib] - $::anon}] $faults"
            exit 0
        }
    }
}
)TCL";

// On both fill paths: the GL's quads, and the picture the walk threads
// fill and hand over as one texture.
class frame_memory : public testing::TestWithParam<const char *> {};

TEST_P(frame_memory, a_steady_frame_takes_no_page_faults_and_keeps_its_memory)
{
    std::string dir = make_scene_dir("steady", steady_scene);
    program_run run = run_raytracer(dir, {"--headless", "--fill", GetParam()}, 240);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    size_t at = run.out.find("STEADY ");
    ASSERT_NE(at, std::string::npos) << run.out;
    std::istringstream line(run.out.substr(at + 7));
    long anon_growth = -1;
    line >> anon_growth;
    std::vector<long> faults;
    for (long n; line >> n;) faults.push_back(n);
    ASSERT_EQ(faults.size(), 5u) << run.out;
    // Near zero: under one fault a frame in the quietest window of 40
    // frames, where every frame took hundreds (53,381 in 100 frames) while
    // the freed heap went back to the kernel.  A fault that a steady frame
    // takes every time shows in every window; what other work on a loaded
    // machine adds now and then (up to 258 in 100 frames seen) does not.
    long quietest = *std::min_element(faults.begin(), faults.end());
    EXPECT_LT(quietest, 40) << "page faults in the quietest window of 40 frames; run: "
                            << run.out.substr(at);
    // No growth beyond that: a leak of 20 KiB a frame would add 4000 KiB
    // over the 200 frames.
    EXPECT_LT(anon_growth, 4000) << "KiB of anonymous memory added in 200 frames";
}

INSTANTIATE_TEST_SUITE_P(fill, frame_memory, testing::Values("gl", "cpu"));

}  // namespace
