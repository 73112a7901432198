// Memory in the steady state of the real program: after warm-up a frame
// takes no page faults (the heap keeps what the software GL frees between
// frames) and the process's own memory does not grow, so keeping freed
// memory hides no leak.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

// Spheres, a mirror ball and a textured ball on a floor, two lights and
// fog: the frame refines, reflects, draws a texture batch and mixed
// blocks.  The per-frame command reads the process's minor page faults
// (/proc/PID/stat, the count getrusage gives) and its anonymous resident
// memory (RssAnon) after a warm-up of at least 60 frames and two seconds
// (the first few once-a-second reports still settle some memory), and
// 100 frames later.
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
rayctl -force_fps 0 -command {
    incr ::frame
    if {$::frame == 1} { set ::start [clock milliseconds] }
    if {![info exists ::faults] && $::frame >= 60 && [clock milliseconds] - $::start >= 2000} {
        set ::faults [minor_faults]
        set ::anon [anon_kib]
        set ::end [expr {$::frame + 100}]
    }
    if {[info exists ::end] && $::frame == $::end} {
        puts "STEADY [expr {[minor_faults] - $::faults}] [expr {[anon_kib] - $::anon}]"
        exit 0
    }
}
)TCL";

TEST(frame_memory, a_steady_frame_takes_no_page_faults_and_keeps_its_memory)
{
    std::string dir = make_scene_dir("steady", steady_scene);
    program_run run = run_raytracer(dir, {"--headless"}, 240);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    size_t at = run.out.find("STEADY ");
    ASSERT_NE(at, std::string::npos) << run.out;
    std::istringstream line(run.out.substr(at + 7));
    long faults = -1, anon_growth = -1;
    line >> faults >> anon_growth;
    // Near zero: a few faults a frame at most, where every frame took
    // hundreds (53,381 in 100 frames) while the freed heap went back to the
    // kernel.  Runs beside other tests showed up to 258 and 1032 KiB.
    EXPECT_LT(faults, 1000) << "page faults in 100 frames";
    // No growth beyond that: a leak of 40 KiB a frame would add 4000 KiB.
    EXPECT_LT(anon_growth, 4000) << "KiB of anonymous memory added in 100 frames";
}

}  // namespace
