// rayscreenmode re-opens the display in another size; the trace grid keeps
// its size and is stretched over the new window.

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

TEST(screenmode, reopens_at_the_new_size)
{
    std::string dir = make_scene_dir("screenmode",
                                     "raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0 0 1\n"
                                     "rayscreenmode 320 200 0\n"
                                     "if {![catch {rayscreenmode 640 480}]} {error accepted}\n"
                                     "if {![catch {rayscreenmode 0 480 0}]} {error accepted}\n");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "2", "--snapshot", "s.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    size_t line = run.out.find("320 200 0 SSSSSSSSSSSSSSSSSSSSSSSSSS\n");
    ASSERT_NE(line, std::string::npos);
    // The new context prints its texture sizes and placeholder again.
    EXPECT_NE(run.out.find("\ntexture-width:256\ntexture-height:256\ntextureid:", line),
              std::string::npos);
    // Refused calls print nothing and keep the display as it is.
    EXPECT_EQ(run.out.find("640 480"), std::string::npos);
    EXPECT_EQ(run.out.find("0 480 0"), std::string::npos);

    picture p = read_picture(dir + "/s.ppm");
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    // Nothing in view: the whole window is the blue fog colour.
    for (int y : {0, 100, 199}) {
        for (int x : {0, 160, 319}) {
            EXPECT_EQ(p.at(x, y)[2], 255) << x << "," << y;
            EXPECT_EQ(p.at(x, y)[0], 0) << x << "," << y;
        }
    }
}
