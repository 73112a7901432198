// Working on a scene with the real program, headless: the scene named on
// the command line, a quiet console, errors of the per-frame command,
// the overlay over the picture and rebuilding the scene when its script
// changes.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/run_program.h"

static size_t count_of(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST(scene_argument, folder_or_file_runs_in_its_folder)
{
    // The scene reads a file by a relative name: it must run in its own
    // folder, while the snapshot goes where the user stands.
    std::string home = make_temp_dir("scenearg");
    std::string scene = home + "/my scene";
    ASSERT_EQ(mkdir(scene.c_str(), 0755), 0);
    write_file(scene + "/word.txt", "hello\n");
    write_file(scene + "/defs.tcl", "set f [open word.txt]; puts \"read [gets $f]\"; close $f\n");
    write_file(scene + "/other.tcl", "puts \"other ran in [file tail [pwd]]\"\n");
    write_file(scene + "/notes.txt", "");

    program_run folder =
        run_raytracer(home, {"--headless", "--frames", "2", "--snapshot", "out.ppm", "my scene"});
    ASSERT_EQ(folder.exit_code, 0) << folder.err;
    EXPECT_NE(folder.out.find("read hello\n"), std::string::npos);
    EXPECT_TRUE(read_picture(home + "/out.ppm").ok());

    program_run file = run_raytracer(home, {"--headless", "--frames", "2", "my scene/other.tcl"});
    ASSERT_EQ(file.exit_code, 0) << file.err;
    EXPECT_NE(file.out.find("other ran in my scene\n"), std::string::npos);

    // Bad scenes: exit code 2 and a sentence naming the path.
    const struct {
        const char *path;
        const char *says;
    } refused[] = {
        {"nowhere", "no scene at \"nowhere\": no such file or folder"},
        {".", "no scene at \".\": the folder holds no defs.tcl"},
        {"my scene/notes.txt", "give a folder holding defs.tcl or a .tcl file"},
    };
    for (const auto &r : refused) {
        program_run run = run_raytracer(home, {"--headless", "--frames", "2", r.path});
        EXPECT_EQ(run.exit_code, 2) << r.path;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << r.path << ": " << run.err;
    }
    program_run two = run_raytracer(home, {"--headless", "my scene", "other"});
    EXPECT_EQ(two.exit_code, 2);
    EXPECT_NE(two.err.find("one scene only"), std::string::npos) << two.err;
}

TEST(command_line, size_and_bad_values)
{
    std::string dir = make_scene_dir("size", "raycam -fog_color 0 0 1\n");
    program_run run = run_raytracer(
        dir, {"--headless", "--size", "320x200", "--frames", "2", "--snapshot", "s.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    picture p = read_picture(dir + "/s.ppm");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    // The picture fills the window: the fog colour in every corner.
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.at(319, 199)[2], 255);

    for (const char *bad : {"320", "0x200", "320x200x3", "big"}) {
        program_run r = run_raytracer(dir, {"--headless", "--size", bad});
        EXPECT_EQ(r.exit_code, 2) << bad;
        EXPECT_NE(r.err.find("--size needs a size WxH from 1x1 to 8192x8192"), std::string::npos)
            << r.err;
    }
    // Absurd sizes are refused with the limit and what they would take.
    for (const char *huge : {"16384x16384", "8193x100", "100x100000"}) {
        program_run r = run_raytracer(dir, {"--headless", "--size", huge});
        EXPECT_EQ(r.exit_code, 2) << huge;
        EXPECT_NE(r.err.find(std::string("raytracer: --size ") + huge +
                             " is larger than the largest window, 8192 x 8192 (it would take "
                             "about "),
                  std::string::npos)
            << r.err;
    }
    program_run big = run_raytracer(dir, {"--headless", "--size", "16384x16384"});
    EXPECT_NE(big.err.find("(it would take about 2.4 GB)"), std::string::npos) << big.err;

    // A snapshot that cannot be written says why.
    program_run nowhere =
        run_raytracer(dir, {"--headless", "--frames", "1", "--snapshot", "/proc/no/such/s.png"});
    EXPECT_EQ(nowhere.exit_code, 1);
    EXPECT_NE(nowhere.err.find("raytracer: cannot write /proc/no/such/s.png: No such file or "
                               "directory\n"),
              std::string::npos)
        << nowhere.err;
    // A FIFO without a reader is refused at once, not waited on.
    ASSERT_EQ(mkfifo((dir + "/fifo.png").c_str(), 0600), 0);
    program_run fifo =
        run_raytracer(dir, {"--headless", "--frames", "1", "--snapshot", "fifo.png"}, 30);
    EXPECT_EQ(fifo.exit_code, 1);
    EXPECT_NE(fifo.err.find("fifo.png: No such device or address\n"), std::string::npos)
        << fifo.err;
    program_run help = run_raytracer(dir, {"--help"});
    for (const char *listed : {"--size WxH", "--fullscreen", "--quiet", "--no-reload", "--overlay",
                               "F12", "F5, Ctrl-R", "Space"}) {
        EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
    }
}

TEST(console, quiet_keeps_only_errors_and_the_script)
{
    std::string script =
        "puts from-script\n"
        "raymat m -color 1 0 0 -self_ilum 1\n"
        "rayobj m -create sphere -center 0 0 5 -radius 1\n"
        "set ::end [expr {[clock milliseconds] + 1300}]\n"
        "rayctl -command {if {[clock milliseconds] > $::end} {exit 0}}\n";
    std::string dir = make_scene_dir("quiet", script);
    program_run quiet = run_raytracer(dir, {"--headless", "--quiet"});
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_NE(quiet.out.find("from-script\n"), std::string::npos);
    EXPECT_EQ(quiet.out, "from-script\n");
    program_run plain = run_raytracer(dir, {"--headless"});
    for (const char *chatter : {"vertex pos", "dll:", "texture-width", "akt_objs",
                                "nodes:", "material m", " fps\n", "WIDTH:"}) {
        EXPECT_NE(plain.out.find(chatter), std::string::npos) << chatter;
    }
}

TEST(frame_command, errors_are_printed_once_each_and_rendering_goes_on)
{
    std::string dir = make_scene_dir("frameerr",
                                     "set n 0\n"
                                     "rayctl -command {\n"
                                     "    incr ::n; puts \"frame $::n\"\n"
                                     "    if {$::n >= 2 && $::n < 5} {error first-error}\n"
                                     "    if {$::n >= 5} {error second-error}\n"
                                     "}\n");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "8"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("frame 8\n"), std::string::npos);
    EXPECT_EQ(count_of(run.err, "*** TCL TRACE ***\n"), 2u) << run.err;
    EXPECT_EQ(count_of(run.err, "first-error\n    while executing"), 1u) << run.err;
    EXPECT_EQ(count_of(run.err, "second-error\n    while executing"), 1u) << run.err;
    EXPECT_LT(run.err.find("first-error"), run.err.find("second-error"));
}

// A failing per-frame command whose message is 1 MB of words, shown in
// the overlay every frame and printed once.  Blocks of ten frames with and
// without the error alternate in one run of an ordinary small scene, and
// the script keeps the shortest frame of each kind, which other work on
// the machine lengthens least.  Wrapping the message once cost about 18
// times a frame without it; the overlay and the console now look at no
// more than they show, so the frames with it must stay within twice.
// Tcl itself copies the message a few times as it raises it (about a
// millisecond), which the walk's own frame of a millisecond or two would
// nearly double: the scene is traced at every grid point on one thread
// with the grid held (some ten milliseconds a frame, the same in both).
TEST(frame_command, a_huge_error_costs_frames_no_more_than_what_is_shown)
{
    std::string dir = make_scene_dir(
        "hugeerror",
        "raycam -from 0 -3 -10 -lookat 0 -1 0\n"
        "raymat floor -color 0.9 0.9 0.8 -self_ilum 1\n"
        "raymat red -color 1 0.2 0.2 -self_ilum 1\n"
        "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
        "rayobj red -create sphere -center -1.5 -1 0 -radius 1\n"
        "raylight 0 -position 4 -8 -4 -color 70 70 70\n"
        "rayctl -trace_quality 1 -force_fps 0\n"
        "set ::big \"huge-error-start [string repeat {word } 200000]huge-error-end\"\n"
        "set ::t(0) 1e12; set ::t(1) 1e12; set ::last 0\n"
        "rayctl -command {\n"
        "    set now [clock microseconds]\n"
        "    set f $::ray(frame)\n"
        "    set k [expr {(($f - 1) / 10) % 2}]\n"
        "    if {$f > 20} {set ::t($k) [expr {min($::t($k), $now - $::last)}]}\n"
        "    set ::last $now\n"
        "    if {$f == 100} {puts \"times $::t(0) $::t(1)\"; exit 0}\n"
        "    if {($f / 10) % 2} {error $::big}\n"
        "}\n");
    program_run run = run_raytracer(dir, {"--headless", "--threads", "1"}, 120);
    ASSERT_EQ(run.exit_code, 0) << run.err.substr(0, 2000);
    long without = 0, with = 0;
    size_t at = run.out.find("times ");
    ASSERT_NE(at, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + at, "times %ld %ld", &without, &with), 2);
    EXPECT_LT(with, 2 * without) << "shortest frame with the error: " << with
                                 << " us, without: " << without << " us";

    // The trace is printed once per failure run, cut to its beginning and
    // end with how much is left out.
    EXPECT_EQ(count_of(run.err, "*** TCL TRACE ***\n"), 1u);
    EXPECT_NE(run.err.find("huge-error-start word word"), std::string::npos);
    EXPECT_NE(run.err.find("huge-error-end\n    while executing"), std::string::npos);
    EXPECT_NE(run.err.find(" bytes of the error cut ...]"), std::string::npos);
    EXPECT_LT(run.err.size(), 10000u);
}

// Blue everywhere: the sky of an empty scene in fog colour (0, 0, 1).
static const char *blue_sky = "raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0 0 1\n";

// Pixel tolerance for blended boxes: the GL rounds each channel of an
// alpha blend to within 2 of the exact value.
static void expect_near(const uint8_t *px, int r, int g, int b, const char *where)
{
    EXPECT_NEAR(px[0], r, 2) << where;
    EXPECT_NEAR(px[1], g, 2) << where;
    EXPECT_NEAR(px[2], b, 2) << where;
}

TEST(overlay, drawn_over_the_picture_only_when_asked)
{
    std::string dir = make_scene_dir(
        "overlay", std::string(blue_sky) + "rayctl -command {error {broken frame}}\n");
    program_run plain = run_raytracer(dir, {"--headless", "--frames", "3", "--snapshot", "a.ppm"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    picture a = read_picture(dir + "/a.ppm");
    ASSERT_TRUE(a.ok());
    // Without --overlay, neither the figures nor the error enter snapshots.
    expect_near(a.at(1, 1), 0, 0, 255, "top left, plain");
    expect_near(a.at(1, 598), 0, 0, 255, "bottom left, plain");

    program_run shown =
        run_raytracer(dir, {"--headless", "--overlay", "--frames", "3", "--snapshot", "b.ppm"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    picture b = read_picture(dir + "/b.ppm");
    ASSERT_TRUE(b.ok());
    // The figures' box: black at 60 % over blue; the error's box: dark red
    // (0.35, 0, 0) at 80 % over blue.
    expect_near(b.at(1, 1), 0, 0, 102, "figures box");
    expect_near(b.at(1, 598), 71, 0, 51, "error box");
    expect_near(b.at(400, 300), 0, 0, 255, "middle");
    // Text: some light-grey pixels in the figures' box, yellow ones in the
    // error's box.
    int grey = 0, yellow = 0;
    for (int y = 0; y < 40; y++) {
        for (int x = 0; x < 300; x++) grey += b.at(x, y)[0] > 200 && b.at(x, y)[1] > 200;
    }
    for (int y = 560; y < 600; y++) {
        for (int x = 0; x < 300; x++) yellow += b.at(x, y)[0] > 200 && b.at(x, y)[2] < 120;
    }
    EXPECT_GT(grey, 100);
    EXPECT_GT(yellow, 50);
}

// A scene that rebuilds itself: version 1 (blue sky) writes version 2
// (green sky) over its own file in its second frame; version 2 writes a
// broken version 3 in its second frame.  Each writer then waits 0.4 s, so
// the next pass looks at the files again.
static const char self_rewriting_scene[] =
    R"TCL(raycam -from 0 -3 -10 -lookat 0 -1 0 -fog_color 0 0 1
set n 0
rayctl -command {
    incr ::n
    if {$::n == 2} {
        set f [open defs.tcl w]
        puts $f {puts "version 2"
raycam -from 0 -3 -10 -lookat 0 -1 0 -fog_color 0 1 0
set m 0
rayctl -command {
    incr ::m
    puts "version 2 frame $::m"
    if {$::m == 2} {
        set f [open defs.tcl w]
        puts $f "puts {version 3}\nraycam -fog_color 1 0 0\nno_such_command 42\n"
        close $f
        after 400
    }
}}
        close $f
        after 400
    }
}
)TCL";

TEST(reload, a_saved_script_rebuilds_the_scene_and_a_broken_one_keeps_the_last_good)
{
    std::string dir = make_scene_dir("reload", self_rewriting_scene);
    program_run run =
        run_raytracer(dir, {"--headless", "--overlay", "--frames", "9", "--snapshot", "r.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    size_t v2 = run.out.find("version 2\n");
    ASSERT_NE(v2, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("reloaded: defs.tcl\n", v2), std::string::npos);
    size_t v3 = run.out.find("version 3\n", v2);
    ASSERT_NE(v3, std::string::npos);
    // Version 2's per-frame command keeps running after version 3 failed.
    EXPECT_NE(run.out.find("version 2 frame 4\n", v3), std::string::npos) << run.out;
    // The error names the command, the file and the line.
    EXPECT_NE(run.err.find("*** TCL TRACE ***\ninvalid command name \"no_such_command\""),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(file \"defs.tcl\" line 3)"), std::string::npos);

    // The last good scene's green sky, with the error along the bottom.
    picture p = read_picture(dir + "/r.ppm");
    ASSERT_TRUE(p.ok());
    expect_near(p.at(400, 300), 0, 255, 0, "sky");
    expect_near(p.at(1, 598), 71, 51, 0, "error box over green");
}

TEST(reload, off_with_no_reload)
{
    std::string dir = make_scene_dir("noreload", self_rewriting_scene);
    program_run run = run_raytracer(dir, {"--headless", "--no-reload", "--frames", "5"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.find("version 2"), std::string::npos);
}

// Indexed balls over a floor with the index's shadows off; in its second
// frame the scene writes a version that turns them on and fails.  The
// last good scene comes back with its shadows still off: the picture is
// the one a run without reloading makes (3 levels on 99.9 % of the
// pixels; the balls' shadows would change about a tenth of them).
TEST(reload, a_failed_rebuild_keeps_the_last_good_settings)
{
    const std::string scene =
        "raycam -from 0 -8 -12 -lookat 0 0 0 -fog_color 0.1 0.1 0.2 -fog_start 1000\n"
        "raylight 0 -position 3 -12 -4 -color 200 200 200\n"
        "raymat floor -color 0.9 0.9 0.8 -self_ilum 1\n"
        "raymat ball -color 0.9 0.4 0.2 -self_ilum 1\n"
        "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
        "for {set i 0} {$i < 10} {incr i} {\n"
        " for {set j 0} {$j < 10} {incr j} {\n"
        "  rayobj ball -auxcreate sphere -center [expr {$i - 4.5}] -2 [expr {$j - 4.5}] "
        "-radius 0.35\n"
        "}}\n"
        "rayctl -index_shadows 0\n"
        "set n 0\n"
        "rayctl -command {\n"
        "    incr ::n\n"
        "    if {$::n == 2} {\n"
        "        set f [open defs.tcl w]\n"
        "        puts $f \"rayctl -index_shadows 1\\nerror broken\"\n"
        "        close $f\n"
        "        after 400\n"
        "    }\n"
        "}\n";
    std::string dir = make_scene_dir("failed_settings", scene);
    program_run run = run_raytracer(dir, {"--headless", "--frames", "6", "--snapshot", "r.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_NE(run.err.find("broken"), std::string::npos) << run.err;

    std::string plain_dir = make_scene_dir("unreloaded_settings", scene);
    program_run plain = run_raytracer(
        plain_dir, {"--headless", "--no-reload", "--frames", "6", "--snapshot", "p.ppm"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    picture reloaded = read_picture(dir + "/r.ppm");
    picture unreloaded = read_picture(plain_dir + "/p.ppm");
    ASSERT_TRUE(reloaded.ok());
    ASSERT_TRUE(unreloaded.ok());
    EXPECT_GT(share_within(reloaded, unreloaded, 3), 0.999);
}

// Version 1 shows a red-textured ball; version 2 re-opens the display at
// 400 x 300 and shows a green-textured one; version 3 re-opens it at
// 320 x 200, loads a blue texture and fails.  The last good scene is
// version 2, whose display size and texture must survive both context
// changes.
static const char reopening_scene[] = R"TCL(raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0.5 0.5 0.5
raytex red -ppm red.ppm
raymat red -color 1 1 1 -self_ilum 0 -texture red
rayobj red -create sphere -center 0 0 0 -radius 1.5
set n 0
rayctl -command {
    incr ::n
    if {$::n == 2} {
        set f [open defs.tcl w]
        puts $f {rayscreenmode 400 300 0
raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0.5 0.5 0.5
raytex green -ppm green.ppm
raymat green -color 1 1 1 -self_ilum 0 -texture green
rayobj green -create sphere -center 0 0 0 -radius 1.5
set m 0
rayctl -command {
    incr ::m
    if {$::m == 2} {
        set f [open defs.tcl w]
        puts $f "rayscreenmode 320 200 0\nraytex blue -ppm blue.ppm\nerror broken"
        close $f
        after 400
    }
}}
        close $f
        after 400
    }
}
)TCL";

// Pixels whose channel c stands out from the other two by more than 60.
static int dominant(const picture &p, int c)
{
    int n = 0;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            const uint8_t *px = p.at(x, y);
            n += px[c] > px[(c + 1) % 3] + 60 && px[c] > px[(c + 2) % 3] + 60;
        }
    }
    return n;
}

TEST(reload, textures_survive_a_rebuild_that_reopens_the_display)
{
    std::string dir = make_scene_dir("reopen", reopening_scene);
    write_file(dir + "/red.ppm", solid_ppm(255, 0, 0));
    write_file(dir + "/green.ppm", solid_ppm(0, 255, 0));
    write_file(dir + "/blue.ppm", solid_ppm(0, 0, 255));
    program_run run = run_raytracer(dir, {"--headless", "--frames", "8", "--snapshot", "t.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_NE(run.err.find("broken"), std::string::npos) << run.err;
    picture p = read_picture(dir + "/t.ppm");
    ASSERT_EQ(p.width, 400);
    ASSERT_EQ(p.height, 300);
    // The ball covers about a tenth of the window: green, neither red nor
    // blue nor the untextured white of a lost texture.
    EXPECT_GT(dominant(p, 1), 2000);
    EXPECT_EQ(dominant(p, 0), 0);
    EXPECT_EQ(dominant(p, 2), 0);
}

TEST(reload, a_saved_sourced_file_rebuilds_the_scene)
{
    std::string dir =
        make_scene_dir("sourced",
                       "source part.tcl\n"
                       "set n 0\n"
                       "rayctl -command {\n"
                       "    incr ::n\n"
                       "    if {$::n == 2} {\n"
                       "        set f [open part.tcl w]; puts $f {puts \"part 2\"}; close $f\n"
                       "        after 400\n"
                       "    }\n"
                       "}\n");
    write_file(dir + "/part.tcl", "puts \"part 1\"\n");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "5"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    size_t first = run.out.find("part 1\n");
    ASSERT_NE(first, std::string::npos);
    size_t reloaded = run.out.find("reloaded: defs.tcl\n", first);
    ASSERT_NE(reloaded, std::string::npos) << run.out;
    EXPECT_LT(run.out.find("part 2\n", first), reloaded);
}
