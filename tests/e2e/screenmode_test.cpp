// rayscreenmode re-opens the display in another size; the trace grid keeps
// its size and is stretched over the new window.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/run_program.h"

TEST(screenmode, reopens_at_the_new_size)
{
    std::string dir = make_scene_dir("screenmode",
                                     "raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0 0 1\n"
                                     "rayscreenmode 320 200 0\n"
                                     "if {![catch {rayscreenmode 640 480}]} {error accepted}\n"
                                     "if {![catch {rayscreenmode 0 480 0}]} {error accepted}\n"
                                     "catch {rayscreenmode 16384 16384 0} why\n"
                                     "puts \"refused: $why\"\n");
    program_run run = run_raytracer(dir, {"--headless", "--frames", "2", "--snapshot", "s.ppm"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    size_t line = run.out.find("320 200 0 SSSSSSSSSSSSSSSSSSSSSSSSSS\n");
    ASSERT_NE(line, std::string::npos);
    // The new context prints its texture sizes and picture texture again.
    EXPECT_NE(run.out.find("\ntexture-width:256\ntexture-height:256\ntextureid:", line),
              std::string::npos);
    // Refused calls print nothing and keep the display as it is.
    EXPECT_EQ(run.out.find("640 480"), std::string::npos);
    EXPECT_EQ(run.out.find("0 480 0"), std::string::npos);
    // An absurd size is refused with the limit and what it would take.
    EXPECT_NE(run.out.find("refused: rayscreenmode: 16384 x 16384 is larger than the largest "
                           "window, 8192 x 8192 (it would take about 2.4 GB)\n"),
              std::string::npos)
        << run.out;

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

// A new mode makes a new GL context; the textures and flare sprites loaded
// before it must be in it too.  The same scene with the mode set first
// and with the mode set last must give the same picture.
TEST(screenmode, textures_and_flare_sprites_are_loaded_into_the_new_context)
{
    // A white, unlit wall showing a red noise texture, and a white flare
    // at the screen centre from a light between the eye and the wall (at
    // distance 2 with colour 4: full strength).
    const std::string scene =
        "raytex noise -perlin 256 0 0 64 4\n"
        "rayflare white.ppm -flare 2 -mul 0 -res 40\n"
        "raycam -from 0 0 -5 -lookat 0 0 0 -fog_start 1000\n"
        "raymat wall -color 1 1 1 -self_ilum 0 -texture noise\n"
        "rayobj wall -create plane -normal 0 0 1 -mov 5\n"
        "raylight 0 -position 0 0 -3 -color 4 4 4\n";
    picture shots[2];
    const std::string scripts[2] = {"rayscreenmode 320 200 0\n" + scene,
                                    scene + "rayscreenmode 320 200 0\n"};
    for (int k = 0; k < 2; k++) {
        std::string dir = make_scene_dir("screenmode-textures", scripts[k]);
        write_file(dir + "/white.ppm", solid_ppm(255, 255, 255));
        program_run run =
            run_raytracer(dir, {"--headless", "--frames", "2", "--snapshot", "s.ppm"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        shots[k] = read_picture(dir + "/s.ppm");
        ASSERT_EQ(shots[k].width, 320);
    }
    // The texture shows: red varies, green and blue are 0 away from the
    // flare.
    int lowest = 255, highest = 0;
    for (int x = 0; x < 100; x += 3) {
        const uint8_t *px = shots[1].at(x, 20);
        EXPECT_EQ(px[1], 0) << x;
        lowest = std::min<int>(lowest, px[0]);
        highest = std::max<int>(highest, px[0]);
    }
    EXPECT_GT(highest - lowest, 30);
    // The flare shows: white at the centre.
    const uint8_t *centre = shots[1].at(160, 100);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 255);
    // And the two pictures are the same, pixel for pixel: the same scene
    // in the same context state.
    int differing = 0;
    for (int y = 0; y < 200; y++) {
        for (int x = 0; x < 320; x++) {
            for (int c = 0; c < 3; c++) differing += shots[0].at(x, y)[c] != shots[1].at(x, y)[c];
        }
    }
    EXPECT_EQ(differing, 0);
}
