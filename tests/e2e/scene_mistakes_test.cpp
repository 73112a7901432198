// Mistakes a newcomer makes that used to pass in silence: a camera never
// aimed, surfaces seen from behind, lights beyond the four that shade,
// -center on a disc, and usage errors of the command line.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

static size_t count_of(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// A scene without raycam shows a flat red ball placed at the origin in the
// middle of the picture, sky around it, and says once how it was aimed.
// A script that aims the camera hears nothing.
TEST(scene_mistakes, camera_never_aimed_looks_at_the_scene)
{
    const char ball[] =
        "raymat m -color 1 0 0 -self_ilum 0\n"
        "rayobj m -create sphere -center 0 0 0 -radius 1\n";
    std::string dir = make_scene_dir("unaimed", ball);
    std::string out;
    picture shot = render_frames(dir, 4, &out);
    ASSERT_TRUE(shot.ok());
    EXPECT_GT(shot.at(400, 300)[0], 200);
    EXPECT_LT(shot.at(400, 300)[1], 30);
    EXPECT_LT(shot.at(5, 5)[0] + shot.at(795, 595)[0], 20) << "sky in the corners";
    program_run run = run_raytracer(dir, {"--headless", "--frames", "2"});
    EXPECT_EQ(count_of(run.err, "the script does not aim the camera"), 1u) << run.err;

    std::string aimed =
        make_scene_dir("aimed", std::string("raycam -from 0 0 -10 -lookat 0 0 0\n") + ball);
    run = run_raytracer(aimed, {"--headless", "--frames", "2"});
    EXPECT_EQ(run.err.find("aim"), std::string::npos) << run.err;
}

// A triangle and a wall plane whose normals point away from the camera,
// lit by a light on the camera's side, are shaded as seen (they were
// black), and stay dark when the light is behind them.
TEST(scene_mistakes, surfaces_seen_from_behind_are_lit)
{
    const struct {
        const char *what;
        const char *object;
    } cases[] = {
        {"triangle",
         "rayobj m -create triangle -v0 -2 -2 0 -v1 2 -2 0 -v2 0 2 0 -normal 0 0 1 -material m"},
        {"plane", "rayobj m -create plane -normal 0 0 1 -mov 0"},
    };
    for (const auto &c : cases) {
        for (int light_behind : {0, 1}) {
            std::string script = std::string("raycam -from 0 0 -5 -lookat 0 0 0\n") +
                                 "raymat m -color 1 1 1 -self_ilum 1\n" + c.object + "\n" +
                                 "raylight 0 -position 0 0 " + (light_behind ? "4" : "-4") +
                                 " -color 20 20 20\n";
            std::string dir = make_scene_dir("backface", script);
            picture shot = render_frames(dir, 2);
            ASSERT_TRUE(shot.ok()) << c.what;
            // Lit head-on from 4 units: 20 / 16 of full white, clipped.
            if (light_behind) {
                EXPECT_EQ(shot.at(400, 300)[0], 0) << c.what << ", light behind";
            } else {
                EXPECT_GT(shot.at(400, 300)[0], 240) << c.what;
            }
        }
    }
}

TEST(scene_mistakes, warnings_for_options_that_do_nothing)
{
    const struct {
        const char *script;
        const char *warning;  // null: none
    } cases[] = {
        {"raylight 4 -position 0 0 0 -color 1 1 1\nraylight 4 -color 2 2 2\n",
         "raylight: light 4 is kept but lights nothing: only lights 0..3 take part in shading\n"},
        {"raylight 19 -position 0 0 0\n", "raylight: light 19 is kept but lights nothing"},
        {"raylight 3 -position 0 0 0 -color 1 1 1\n", nullptr},
        {"raymat d -color 1 1 1\nrayobj d -create disc -normal 0 1 0 -center 1 2 3\n",
         "rayobj: a disc ignores -center and -radius"},
        {"raymat d -color 1 1 1\nset h [rayobj d -create disc -normal 0 1 0]\n"
         "rayedit $h -radius 4\n",
         "rayedit: a disc ignores -center and -radius"},
        {"raymat d -color 1 1 1\nrayobj d -create disc -normal 0 1 0 -mov 2\n"
         "rayobj d -create sphere -center 0 0 5 -radius 1\n",
         nullptr},
    };
    for (const auto &c : cases) {
        std::string dir = make_scene_dir(
            "warnings", std::string("raycam -from 0 0 -5 -lookat 0 0 0\n") + c.script);
        program_run run = run_raytracer(dir, {"--headless", "--frames", "1"});
        EXPECT_EQ(run.exit_code, 0) << c.script << run.err;
        if (c.warning) {
            EXPECT_EQ(count_of(run.err, c.warning), 1u) << c.script << run.err;
        } else {
            EXPECT_EQ(run.err, "") << c.script;
        }
    }
}

// A usage error is the reason and one line on where the rest is, with the
// option named once.
TEST(scene_mistakes, usage_errors_are_short)
{
    std::string dir = make_scene_dir("usage", "");
    const struct {
        std::vector<std::string> args;
        const char *reason;
    } cases[] = {
        {{"--record", "x.avi"}, "raytracer: --record \"x.avi\" is no folder"},
        {{"--nonsense"}, "raytracer: unknown option \"--nonsense\""},
        {{"--script-limit", "-1"}, "raytracer: --script-limit needs seconds from 0"},
    };
    for (const auto &c : cases) {
        program_run run = run_raytracer(dir, c.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err.rfind(c.reason, 0), 0u) << run.err;
        EXPECT_EQ(count_of(run.err, "\n"), 2u) << run.err;
        EXPECT_NE(run.err.find("raytracer --help"), std::string::npos) << run.err;
    }
}
