// The script limit: a start-up script, a rebuild, a per-frame command or a
// child interpreter that runs longer than --script-limit is stopped with a
// message naming the limit; a headless start-up ends with exit code 1, the
// others leave the last good scene running.  Child interpreters otherwise
// run as long as the main one.  (The window's side is in
// window_live_test.)

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

// Waits up to 20 s until the program has printed text on standard output
// (at or after from) and returns where, or npos.
static size_t wait_for_output(const std::string &dir, const std::string &text, size_t from = 0)
{
    for (int i = 0; i < 400; i++) {
        size_t at = output_so_far(dir).find(text, from);
        if (at != std::string::npos) return at;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string::npos;
}

static std::string errors_so_far(const std::string &dir)
{
    FILE *f = std::fopen((dir + "/.stderr").c_str(), "rb");
    std::string text;
    if (!f) return text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

// Waits up to 20 s until standard error holds text at or after from.
static bool wait_for_error(const std::string &dir, const std::string &text, size_t from = 0)
{
    for (int i = 0; i < 400; i++) {
        if (errors_so_far(dir).find(text, from) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

static size_t count_of(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

static const char limit_message[] = "the script ran longer than the script limit of 0.5 s";

TEST(script_limit, runaway_start_up_ends_a_headless_run)
{
    const struct {
        const char *what;
        const char *script;
    } cases[] = {
        {"loop", "while 1 {incr n}\n"},
        {"caught loop", "catch {while 1 {}}\nputs caught\n"},
        {"child", "set c [interp create]\n$c eval {while 1 {}}\nputs caught\n"},
        {"caught in a safe child",
         "set c [interp create -safe]\ncatch {$c eval {while 1 {}}}\n"
         "puts caught\n"},
    };
    for (const auto &c : cases) {
        std::string dir = make_scene_dir("limit-start", c.script);
        auto began = std::chrono::steady_clock::now();
        program_run run = run_raytracer(dir, {"--headless", "--script-limit", "0.5"}, 20);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_EQ(run.exit_code, 1) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(limit_message), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(run.err.find("time limit exceeded"), std::string::npos) << c.what;
        EXPECT_EQ(run.out.find("caught"), std::string::npos) << c.what;
        EXPECT_LT(seconds, 8) << c.what;
    }
    // The default limit is 2 s of the program's processor time, and 0
    // turns it off (a loop of 2.5 s of the wall clock runs through).
    std::string dir = make_scene_dir("limit-default", "while 1 {}\n");
    auto began = std::chrono::steady_clock::now();
    program_run run = run_raytracer(dir, {"--headless"}, 30);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("the script limit of 2 s"), std::string::npos) << run.err;
    EXPECT_GE(seconds, 2);
    dir = make_scene_dir("limit-off",
                         "set e [expr {[clock milliseconds] + 2500}]\n"
                         "while {[clock milliseconds] < $e} {}\nputs through\n");
    run = run_raytracer(dir, {"--headless", "--script-limit", "0", "--frames", "1"}, 30);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("through\n"), std::string::npos);
}

// The command that ran away is suspended: the frames go on (the run
// reaches its last frame) and the message comes once.
TEST(script_limit, runaway_per_frame_command_is_suspended)
{
    std::string dir =
        make_scene_dir("limit-frame",
                       "raycam -from 0 0 -5 -lookat 0 0 0\n"
                       "raymat m -color 1 0 0 -self_ilum 0\n"
                       "rayobj m -create sphere -center 0 0 0 -radius 1\n"
                       "set k 0\n"
                       "rayctl -command {puts \"tick [incr ::k]\"; if {$::k == 3} {while 1 {}}}\n");
    program_run run = run_raytracer(
        dir, {"--headless", "--script-limit", "0.5", "--frames", "30", "--snapshot", "s.ppm"}, 30);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("tick 3\n"), std::string::npos);
    EXPECT_EQ(run.out.find("tick 4\n"), std::string::npos) << run.out;
    EXPECT_EQ(count_of(run.err, limit_message), 1u) << run.err;
    EXPECT_NE(run.err.find("the per-frame command is suspended until the next rebuild or Space"),
              std::string::npos)
        << run.err;
    picture shot = read_picture(dir + "/s.ppm");
    ASSERT_TRUE(shot.ok());
    EXPECT_GT(shot.at(400, 300)[0], 200) << "the scene is still drawn";
}

// A rebuild that runs away, and saves caught empty or cut, are failed
// rebuilds: the last good scene runs on with its per-frame command, and a
// whole save is taken.
TEST(script_limit, failed_rebuilds_keep_the_last_good_scene)
{
    const char good[] = "set k 0\nrayctl -command {puts \"tick [incr ::k]\"}\n";
    std::string dir = make_scene_dir("limit-reload", good);
    const struct {
        const char *text;
        const char *message;
    } saves[] = {
        {"puts building\nwhile 1 {incr n}\n", limit_message},
        {"", "defs.tcl is empty"},
        {"raycam -from 0 0 -5 -lookat 0 0 0\nrayctl -command {puts x",
         "defs.tcl does not end with a line end"},
        {"\n  \n", "defs.tcl is empty"},
        {"rayctl -command {\n  puts x\n", "defs.tcl ends inside a command"},
    };
    bool all_ran = false;
    program_run run = run_raytracer_during(
        dir, {"--headless", "--script-limit", "0.5"},
        [&](pid_t pid) {
            if (wait_for_output(dir, "tick 3\n") == std::string::npos) return;
            for (const auto &save : saves) {
                size_t err_mark = errors_so_far(dir).size();
                write_file(dir + "/defs.tcl", save.text);
                ASSERT_TRUE(wait_for_error(dir, save.message, err_mark)) << save.message << "\n"
                                                                         << errors_so_far(dir);
                // The old scene's command still runs.
                std::string out = output_so_far(dir);
                size_t mark = out.size();
                ASSERT_NE(wait_for_output(dir, "tick", mark), std::string::npos) << save.message;
            }
            size_t mark = output_so_far(dir).size();
            write_file(dir + "/defs.tcl", "puts fixed\n");
            if (wait_for_output(dir, "fixed\n", mark) != std::string::npos &&
                wait_for_output(dir, "reloaded: defs.tcl\n", mark) != std::string::npos) {
                all_ran = true;
            }
            kill(pid, SIGTERM);
        },
        60);
    EXPECT_TRUE(all_ran) << run.out << run.err;
    EXPECT_EQ(run.signal, SIGTERM) << run.err;
}

// A child interpreter, plain or safe, runs as long as the main one: loops
// of half a second in children and grandchildren at start-up, and a child
// used by the per-frame command over many frames.
TEST(script_limit, child_interpreters_run_like_the_main_one)
{
    std::string dir = make_scene_dir(
        "children",
        "proc busy {} {set e [expr {[clock milliseconds] + 500}]\n"
        "    while {[clock milliseconds] < $e} {}}\n"
        "set c [interp create]\nset s [interp create -safe]\n"
        "foreach i [list $c $s] {$i eval [list proc busy {} [info body busy]]; $i eval busy}\n"
        "$c eval {interp create g; g eval [list proc busy {} [info body busy]]; g eval busy}\n"
        "puts children-ok\n"
        "rayctl -command {$::c eval {after 20; incr ::n}}\n");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "30"}, 30);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("children-ok\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("time limit"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("TCL TRACE"), std::string::npos) << run.err;
}
