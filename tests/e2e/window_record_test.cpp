// --record in a window under a virtual X server, ended by the user with no
// --frames: every frame written before Esc (or closing the window) is a
// whole PNG, and a video is finished so that ffprobe reads every frame,
// also after the window was resized during the capture.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "tests/support/png_picture.h"
#include "tests/support/run_program.h"
#include "tests/support/video_probe.h"
#include "tests/support/x_display.h"

// A ball under a light that circles with ::ray(time); each frame says its
// number.
static const char circling_light[] =
    "raycam -from 0 -3 -10 -lookat 0 -1 0\n"
    "raymat floor -color 0.9 0.9 0.8 -self_ilum 1\n"
    "raymat red -color 1 0.2 0.2 -self_ilum 1\n"
    "rayobj floor -create plane -normal 0 -1 0 -mov 0\n"
    "rayobj red -create sphere -center -1.5 -1 0 -radius 1\n"
    "raylight 0 -position 4 -8 -4 -color 70 70 70\n"
    "rayctl -command {\n"
    "    puts \"frame $::ray(frame)\"\n"
    "    set a [expr {2 * $::ray(time)}]\n"
    "    raylight 0 -position [expr {5 * cos($a)}] -8 [expr {5 * sin($a)}]\n"
    "}\n";

// Waits up to 30 s until the program has printed text.
static bool wait_for_output(const std::string &dir, const std::string &text)
{
    for (int i = 0; i < 600; i++) {
        if (output_so_far(dir).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(window_record, the_user_ends_the_capture)
{
    if (!xvfb_available()) GTEST_SKIP() << "Xvfb is not installed";
    struct {
        const char *path;  // --record
        bool escape;       // Esc, else closing the window
        bool resize;       // the window is made smaller first
    } cases[] = {
        {"shots/", true, false},
        {"clip.mp4", true, false},
        {"clip.mkv", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        xvfb_server server;
        ASSERT_TRUE(server.start(800, 600)) << "Xvfb did not start";
        std::string dir = make_scene_dir("window-record", circling_light);
        std::string display = "DISPLAY=" + server.display;
        std::string path = c.path;
        auto run = std::async(std::launch::async, [&] {
            return run_raytracer(dir, {"--windowed", "--quiet", "--record", path}, 90, {display});
        });
        auto w = server.wait_for_window("GLSample");
        ASSERT_TRUE(w.viewable) << "no GLSample window appeared";
        // Some frames in, the user ends the run.  A video keeps its size
        // when the window changes its own: the frames are scaled to fit.
        EXPECT_TRUE(wait_for_output(dir, "frame 6\n"));
        if (c.resize) {
            std::string command = "DISPLAY=" + server.display + " xdotool windowsize --sync " +
                                  std::to_string(w.id) + " 640 480";
            ASSERT_EQ(std::system(command.c_str()), 0);
            EXPECT_TRUE(wait_for_output(dir, "frame 12\n"));
        }
        if (c.escape) {
            std::string command = "DISPLAY=" + server.display + " xdotool windowfocus --sync " +
                                  std::to_string(w.id) + " key Escape";
            ASSERT_EQ(std::system(command.c_str()), 0);
        } else {
            server.ask_to_close(w.id);
        }
        program_run result = run.get();
        EXPECT_EQ(result.exit_code, 1) << result.err;

        // The closing line: "record: N frames written to PATH".
        std::string said = "frames written to " + path + "\n";
        size_t at = result.out.find(said);
        ASSERT_NE(at, std::string::npos) << result.out << result.err;
        size_t start = result.out.rfind("record: ", at);
        ASSERT_NE(start, std::string::npos);
        unsigned written = std::stoul(result.out.substr(start + 8));
        EXPECT_GE(written, 7u);
        if (path.back() == '/') {
            std::vector<std::string> names = folder_names(dir + "/" + path);
            ASSERT_EQ(names.size(), written);
            for (const std::string &name : names) {
                picture p = read_png_picture(dir + "/" + path + name);
                EXPECT_EQ(p.width, 800) << name;
                EXPECT_EQ(p.height, 600) << name;
            }
            // What the window drew is what a headless capture draws at the
            // same animation times, byte for byte: the frames are read
            // from the drawn buffer before it is shown.
            program_run headless = run_raytracer(
                dir, {"--headless", "--quiet", "--frames", "3", "--record", "headless/"});
            ASSERT_EQ(headless.exit_code, 0) << headless.err;
            for (int k = 0; k < 3; k++) {
                std::string name = "frame000" + std::to_string(k) + ".png";
                EXPECT_TRUE(file_bytes(dir + "/" + path + name) ==
                            file_bytes(dir + "/headless/" + name))
                    << name;
            }
        } else {
            EXPECT_EQ(probe_video(dir + "/" + path),
                      "codec_name=h264|r_frame_rate=30/1|nb_read_frames=" +
                          std::to_string(written) + "\n");
        }
    }
}
