// Tracing on threads through the real program: --threads, its console
// line, and pictures that depend on one thread or many but never on how
// many.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/png_picture.h"
#include "tests/support/run_program.h"

namespace {

// The demo (spheres, shadows, a mirror, fog) held at its grid, three
// frames with n threads; the last frame as a picture.
picture demo_with_threads(int n, std::string *out)
{
    std::string dir = make_scene_dir(
        "threads" + std::to_string(n),
        std::string("cd {") + EXAMPLES_DIR + "/demo}\nsource defs.tcl\nrayctl -force_fps 0\n");
    program_run run = run_raytracer(dir, {"--headless", "--threads", std::to_string(n), "--frames",
                                          "3", "--snapshot", "shot.ppm"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    *out = run.out;
    return read_picture(dir + "/shot.ppm");
}

// One, two and three threads give the same bytes: a corner's sample does
// not depend on which stripe traced it.
TEST(threads, pictures_on_threads_match_one_thread)
{
    std::string out1, out2, out3;
    picture one = demo_with_threads(1, &out1);
    picture two = demo_with_threads(2, &out2);
    picture three = demo_with_threads(3, &out3);
    ASSERT_TRUE(one.ok() && two.ok() && three.ok());
    EXPECT_NE(out1.find("threads: 1\n"), std::string::npos) << out1;
    EXPECT_NE(out2.find("threads: 2\n"), std::string::npos) << out2;
    EXPECT_NE(out3.find("threads: 3\n"), std::string::npos) << out3;
    EXPECT_TRUE(two.rgb == three.rgb);
    EXPECT_TRUE(one.rgb == two.rgb);
}

TEST(threads, the_count_is_checked)
{
    std::string dir = make_scene_dir("badthreads", "");
    for (const char *bad : {"0", "65", "two", "-1"}) {
        program_run run = run_raytracer(dir, {"--headless", "--frames", "1", "--threads", bad});
        EXPECT_EQ(run.exit_code, 2) << bad;
        EXPECT_NE(
            run.err.find(std::string("--threads needs a number from 1 to 64, not \"") + bad + "\""),
            std::string::npos)
            << run.err;
    }
}

}  // namespace
