// The program as a user starts it: command line, start-up lines, the
// once-a-second report, script failures and snapshots.

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/run_program.h"

// Position of text in out at or after from; fails the test when missing.
static size_t expect_after(const std::string &out, const std::string &text, size_t from)
{
    size_t at = out.find(text, from);
    EXPECT_NE(at, std::string::npos)
        << "missing \"" << text << "\" after offset " << from << " in:\n"
        << out.substr(0, 2000);
    // On a miss the position stays at from, so the checks chained after it still run against the
    // same place rather than from npos; on a hit it moves just past the text, which is what makes
    // a chain of calls check the order of the lines.
    return at == std::string::npos ? from : at + text.size();
}

TEST(startup, lines_in_order_and_snapshot)
{
    std::string dir = make_scene_dir("startup", "puts script-ran\n");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "5", "--snapshot", "out.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;

    std::smatch m;
    // The dll line holds a number, a space and a newline; here it must be non-zero, while the copy
    // without its library in without_the_cycle_counter prints 0.
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("dll: (\\d+) \n")));
    EXPECT_NE(std::stoi(m[1]), 0);
    // Each search starts where the last match ended, so these lines must come in this order, with
    // the script's own puts between the texture lines and the object count.
    size_t at = expect_after(run.out, "dll: ", 0);
    at = expect_after(run.out, "\ntexture-width:256", at);
    at = expect_after(run.out, "\ntexture-height:256", at);
    // The picture texture takes the first texture name; nothing ends its line.
    at = expect_after(run.out, "\ntextureid:1", at);
    at = expect_after(run.out, "script-ran\n", at);
    at = expect_after(run.out, "0 akt_objs\n", at);
    at = expect_after(run.out, "nodes:1\n", at);
    expect_after(run.out, "snapshot: out.ppm\n", at);

    // No --size was given, so the snapshot has the default 800 x 600.
    picture p = read_picture(dir + "/out.ppm");
    EXPECT_EQ(p.width, 800);
    EXPECT_EQ(p.height, 600);
}

TEST(startup, png_snapshot)
{
    std::string dir = make_scene_dir("png", "");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "2", "--snapshot", "a.png"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // A PNG file starts with an 8-byte signature whose bytes 1 to 3 read "PNG", then the IHDR
    // chunk's length and type, so its big-endian width and height sit at offsets 16 and 20.
    FILE *f = std::fopen((dir + "/a.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[24] = {};
    ASSERT_EQ(std::fread(head, 1, 24, f), 24u);
    std::fclose(f);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(head + 1), 3), "PNG");
    // For 800 (0x320) the four bytes are 0, 0, 3 and 0x20.
    int width = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    int height = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

// A scene that ends itself after about 2.5 seconds through its per-frame
// command, so the once-a-second report runs twice.
static const char *timed_scene(const std::string &extra)
{
    // The string is static so the returned pointer stays valid after return; each call overwrites
    // it, so the pointer must be used before the next call, as make_scene_dir does at once.
    static std::string script;
    script = "set ::end [expr {[clock milliseconds] + 2500}]\n" + extra +
             "rayctl -command {if {[clock milliseconds] > $::end} {exit 0}}\n";
    return script.c_str();
}

TEST(startup, report_without_target_rate)
{
    std::string dir = make_scene_dir("report", timed_scene(""));
    program_run run = run_raytracer(dir, {"--headless"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::smatch m;
    // Only a line made of just digits and " fps" matches, and the rate it reports must be above
    // zero.
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("\n(\\d+) fps\n")));
    EXPECT_GT(std::stoi(m[1]), 0);
    EXPECT_NE(run.out.find(".>1.000000 anteil !!!\n"), std::string::npos);
    EXPECT_NE(run.out.find("WIDTH:256\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nCycles avaible/frame:-?\\d+\n")));
    // The counter runs at the processor clock: anything from 100 MHz to
    // 10 GHz is a plausible machine.
    std::string text = run.out;
    int reports = 0;
    // Only the first of the two numbers on each MHZ line is bounded.
    std::regex mhz_line("MHZ:(\\d+)- (\\d+)\n");
    for (std::sregex_iterator it(text.begin(), text.end(), mhz_line), end; it != end; ++it) {
        reports++;
        if (reports == 1) continue;  // the first window includes start-up
        EXPECT_GT(std::stoi((*it)[1]), 100);
        EXPECT_LT(std::stoi((*it)[1]), 10000);
    }
    // The 2.5-second scene gives room for at least two reports, so at least one is checked against
    // the bounds.
    EXPECT_GE(reports, 2);
}

TEST(startup, target_rate_shrinks_the_grid)
{
    // No machine draws 100000 frames a second: the grid shrinks by 10 %.
    std::string dir = make_scene_dir("shrink", timed_scene("rayctl -force_fps 100000\n"));
    program_run run = run_raytracer(dir, {"--headless"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The grid starts 256 wide; each 10 % step truncates, 256 x 0.9 = 230.4 gives 230, then 230 x
    // 0.9 = 207, and the second must come after the first.
    size_t at = expect_after(run.out, "WIDTH:230\n", 0);
    expect_after(run.out, "WIDTH:207\n", at);
}

TEST(startup, failing_script_prints_its_trace)
{
    std::string dir = make_scene_dir("fail", "set x 1\nno_such_command 42\n");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "3"});
    // A failing script exits with 1, apart from the 2 that command-line mistakes give in
    // command_line.
    EXPECT_EQ(run.exit_code, 1);
    size_t at = expect_after(run.err, "*** TCL TRACE ***\n", 0);
    expect_after(run.err, "invalid command name \"no_such_command\"", at);
    // No akt_objs line means the frames never started after the failed script.
    EXPECT_EQ(run.out.find("akt_objs"), std::string::npos);
}

TEST(startup, missing_script)
{
    // A bare folder with no defs.tcl: the failure goes through the Tcl trace and names the missing
    // file.
    std::string dir = make_temp_dir("nodefs");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "3"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("*** TCL TRACE ***"), std::string::npos);
    EXPECT_NE(run.err.find("defs.tcl"), std::string::npos);
}

TEST(startup, command_line)
{
    std::string dir = make_scene_dir("cmdline", "");
    program_run help = run_raytracer(dir, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);

    program_run bad = run_raytracer(dir, {"--fast"});
    // An unknown option, a non-numeric frame count and a snapshot name ending neither in .png nor
    // .ppm all exit with 2.
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("unknown option \"--fast\""), std::string::npos);

    program_run frames = run_raytracer(dir, {"--headless", "--frames", "zero"});
    EXPECT_EQ(frames.exit_code, 2);

    program_run ext = run_raytracer(dir, {"--headless", "--frames", "1", "--snapshot", "x.bmp"});
    EXPECT_EQ(ext.exit_code, 2);
    EXPECT_NE(ext.err.find(".png or .ppm"), std::string::npos);
}

TEST(startup, no_display_names_headless)
{
    std::string dir = make_scene_dir("nodisplay", "");
    program_run run = run_raytracer(dir, {}, 30, {"-DISPLAY", "-WAYLAND_DISPLAY"});
    // Without a display and without --headless the program ends with 1 and points the user to
    // --headless.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("no display"), std::string::npos);
    EXPECT_NE(run.err.find("--headless"), std::string::npos);
}

TEST(startup, without_the_cycle_counter)
{
    // A copy of the program in a folder without its cycle counter library.
    std::string dir = make_scene_dir("nocycles", timed_scene(""));
    std::string copy = dir + "/raytracer";
    std::string command = "cp '" + raytracer_path() + "' '" + copy + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    program_run run = run_program_at(copy, dir, {"--headless"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Without the library the run still ends with 0, and both the dll line and the MHZ line show
    // 0.
    EXPECT_NE(run.out.find("dll: 0 \n"), std::string::npos);
    size_t said = run.err.find("libcyclemeter.so");
    EXPECT_NE(said, std::string::npos) << run.err;
    // Searching again from just past the first mention catches a repeat, which the two or more
    // reports of this scene would show if each one named the library.
    EXPECT_EQ(run.err.find("libcyclemeter.so", said + 1), std::string::npos)
        << "said more than once";
    EXPECT_NE(run.out.find("MHZ:0- 0\n"), std::string::npos);
}

TEST(startup, events_are_served_between_frames)
{
    // A Tcl timer fires only if the main loop hands the interpreter its
    // events; the per-frame command then ends the run.
    std::string dir =
        make_scene_dir("events",
                       "after 50 {set ::fired 1}\n"
                       "rayctl -command {if {[info exists ::fired]} {puts fired; exit 0}}\n");
    // The per-frame command checks ::fired every frame and exits with 0 only after the timer's
    // script has set it.
    program_run run = run_raytracer(dir, {"--headless"}, 30);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("fired\n"), std::string::npos);
}
