// The camera record, look_at and the raycam command.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/camera.h"
#include "tests/support/script_test.h"

namespace {

// Fixture that also reads what a command writes to standard error, because raycam reports an
// undefined view there while still returning TCL_OK.
class raycam_test : public script_test {
protected:
    // Wraps one eval in a stderr capture and closes it with GetCapturedStderr before returning, so
    // a later capture starts clean. The code comes back through the pointer and the captured text
    // as the return value.
    std::string eval_errors(const std::string &script, int *code)
    {
        ::testing::internal::CaptureStderr();
        *code = eval(script);
        return ::testing::internal::GetCapturedStderr();
    }
};

// Compares each component against an absolute tolerance of 1e-6; what labels failures, as the
// loops below do with the script line.
void expect_vec(vec3 got, vec3 want, const char *what = "")
{
    EXPECT_NEAR(got.x, want.x, 1e-6) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6) << what;
    EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

}  // namespace

TEST_F(raycam_test, no_words_gives_the_usage_line)
{
    EXPECT_EQ(eval("raycam"), TCL_ERROR);
    EXPECT_EQ(result(),
              "Usage: raycam -from x y z -lookat x y z -fog_color r g b -fog_start n -fog_depth n "
              "-fov degrees");
}

TEST_F(raycam_test, start_up_values_before_any_look_at)
{
    const camera &cam = *current_camera;
    expect_vec(cam.dir, vec3{0, 0, 1});
    expect_vec(cam.from, vec3{0, -3, 0});
    expect_vec(cam.up, vec3{0, 1, 0});
    // 0.41421357 is what fov_half_height(45) returns (see the -fov test); it is compared exactly,
    // not within a tolerance.
    EXPECT_EQ(cam.half_height, 0.41421357f);  // rounded step by step, exactly
    EXPECT_EQ(cam.aspect, 1.4f);
    // The view axes and extents stay zero until the first successful look_at.
    expect_vec(view_right, vec3{0, 0, 0});
    expect_vec(view_up, vec3{0, 0, 0});
    EXPECT_EQ(half_width, 0);
    EXPECT_EQ(view_half_height, 0);
    expect_vec(fog_color, vec3{0, 0, 0});
    EXPECT_EQ(fog_start, 0);
    // fog_scale is the reciprocal of the fog depth: 0.01 matches a depth of 100, and -fog_depth 50
    // below gives 0.02.
    EXPECT_EQ(fog_scale, 0.01f);
}

TEST_F(raycam_test, from_and_lookat_derive_the_axes)
{
    ASSERT_EQ(eval("raycam -from 0 0 -5 -lookat 0 0 0"), TCL_OK);
    EXPECT_EQ(result(), "");
    expect_vec(current_camera->from, vec3{0, 0, -5});
    expect_vec(current_camera->dir, vec3{0, 0, 1});
    expect_vec(view_right, vec3{1, 0, 0});
    expect_vec(view_up, vec3{0, 1, 0});
    // half_width is aspect times half-height: 1.4 × 0.41421357 ≈ 0.579899.
    EXPECT_NEAR(half_width, 0.579899f, 1e-6);
    EXPECT_EQ(view_half_height, current_camera->half_height);

    // Looking along +x from above: right = up x dir, up' = dir x right.
    ASSERT_EQ(eval("raycam -from 0 5 0 -lookat 4 2 0"), TCL_OK);
    // Eye (0,5,0) to target (4,2,0) is (4,−3,0), length 5, so dir is (0.8,−0.6,0); (0,1,0)×dir =
    // (0,0,−0.8), normalised to (0,0,−1), and dir×right = (0.6,0.8,0).
    expect_vec(current_camera->dir, vec3{0.8f, -0.6f, 0});
    expect_vec(view_right, vec3{0, 0, -1});
    expect_vec(view_up, vec3{0.6f, 0.8f, 0});
}

TEST_F(raycam_test, fog_options)
{
    // Only the eye is set; the stored target is still the origin, so the view is defined.
    ASSERT_EQ(eval("raycam -from 0 0 -5"), TCL_OK);
    ASSERT_EQ(eval("raycam -fog_depth 50 -fog_start 10 -fog_color 0.1 0.2 0.3"), TCL_OK);
    EXPECT_FLOAT_EQ(fog_scale, 0.02f);
    EXPECT_FLOAT_EQ(fog_start, 10);
    expect_vec(fog_color, vec3{0.1f, 0.2f, 0.3f});

    // fog_color gets two numbers before the next option word, so the whole call is refused:
    // neither colour nor the later -fog_depth 0 takes effect.
    ASSERT_EQ(eval("raycam -fog_color 0.5 0.6 -fog_depth 0"), TCL_ERROR);
    expect_vec(fog_color, vec3{0.1f, 0.2f, 0.3f}, "a refused call keeps the colour");
    EXPECT_FLOAT_EQ(fog_scale, 0.02f);
    ASSERT_EQ(eval("raycam -fog_depth 0"), TCL_OK);
    // Depth 0 is accepted and makes the reciprocal a float infinity, not an error.
    EXPECT_TRUE(std::isinf(fog_scale));
}

TEST_F(raycam_test, every_call_reaims_at_the_stored_points)
{
    ASSERT_EQ(eval("raycam -from 0 0 -5 -lookat 0 0 0"), TCL_OK);
    current_camera->dir = vec3{1, 0, 0};
    current_camera->from = vec3{9, 9, 9};
    // The record was changed directly; a call that only sets fog still rebuilds from and dir from
    // the stored eye and target.
    ASSERT_EQ(eval("raycam -fog_start 3"), TCL_OK);
    expect_vec(current_camera->from, vec3{0, 0, -5});
    expect_vec(current_camera->dir, vec3{0, 0, 1});

    ASSERT_EQ(eval("raycam -lookat 0 0 -10"), TCL_OK);
    // With the eye kept at (0,0,−5), target (0,0,−10) turns dir to −z, and (0,1,0)×(0,0,−1) =
    // (−1,0,0).
    expect_vec(current_camera->dir, vec3{0, 0, -1});
    expect_vec(view_right, vec3{-1, 0, 0});
}

TEST_F(raycam_test, undefined_views_keep_the_camera_and_warn)
{
    int code;
    // Fog set before any eye or target: both are (0, 0, 0).
    std::string errors = eval_errors("raycam -fog_start 5", &code);
    EXPECT_EQ(code, TCL_OK);
    EXPECT_EQ(errors,
              "raycam: eye and target are the same point (0, 0, 0); the camera keeps its "
              "previous position and direction\n");
    EXPECT_FLOAT_EQ(fog_start, 5);
    // The camera keeps its start-up from (0,−3,0), not the stored origin eye, and half_width stays
    // 0 because no look_at succeeded.
    expect_vec(current_camera->from, vec3{0, -3, 0});
    expect_vec(current_camera->dir, vec3{0, 0, 1});
    EXPECT_EQ(half_width, 0);

    ASSERT_EQ(eval("raycam -from 0 0 -5 -lookat 0 0 0"), TCL_OK);
    const char *undefined[] = {
        "raycam -from 0 10 0 -lookat 0 0 0",  // straight down, along up
        "raycam -from 0 0 0 -lookat 0 3 0",   // straight up
        "raycam -from 1 2 3 -lookat 1 2 3",
    };
    // Each line runs parallel or antiparallel to up, or has zero length, so no right axis exists;
    // every checked value must match the defined view set just before.
    for (const char *line : undefined) {
        errors = eval_errors(line, &code);
        EXPECT_EQ(code, TCL_OK) << line;
        EXPECT_NE(errors, "") << line;
        expect_vec(current_camera->from, vec3{0, 0, -5}, line);
        expect_vec(current_camera->dir, vec3{0, 0, 1}, line);
        expect_vec(current_camera->up, vec3{0, 1, 0}, line);
        expect_vec(view_right, vec3{1, 0, 0}, line);
        expect_vec(view_up, vec3{0, 1, 0}, line);
    }
    errors = eval_errors("raycam -from 0 10 0 -lookat 0 0 0", &code);
    EXPECT_EQ(errors,
              "raycam: the view from (0, 10, 0) to (0, 0, 0) runs along the up axis or is not "
              "a number; the camera keeps its previous position and direction\n");
}

// -fov sets the vertical extent (45 gives the start-up value to the bit)
// and the horizontal one with it; a set before any look_at waits for it.
// Angles outside 0 < fov < 180 are refused naming the word, and the call
// changes nothing.
TEST_F(raycam_test, fov_sets_the_vertical_field_of_view)
{
    // Half-height is tan(fov/2); 45 degrees gives the start-up float bit for bit.
    EXPECT_EQ(fov_half_height(45), 0.41421357f);
    ASSERT_EQ(eval("raycam -fov 90"), TCL_OK);
    EXPECT_FLOAT_EQ(current_camera->half_height, 1);
    // The camera's half_height changes at once; the view copy waits for the next successful
    // look_at, which then gives 1 and 1 × 1.4.
    EXPECT_EQ(view_half_height, 0);
    ASSERT_EQ(eval("raycam -from 0 0 -5 -lookat 0 0 0"), TCL_OK);
    EXPECT_FLOAT_EQ(view_half_height, 1);
    EXPECT_FLOAT_EQ(half_width, 1.4f);

    // Once a view exists, -fov updates the view extents directly: tan(30°), and 1.4 times that for
    // the width.
    ASSERT_EQ(eval("raycam -fov 60"), TCL_OK);
    EXPECT_FLOAT_EQ(view_half_height, std::tan(M_PI / 6));
    EXPECT_FLOAT_EQ(half_width, 1.4f * std::tan(M_PI / 6));

    // Both ends of the open range are refused, as is 1e3, which parses as 1000.
    const char *refused[] = {"0", "180", "-10", "200", "1e3"};
    for (const char *word : refused) {
        // -fog_start 7 comes first in each refused line; fog_start staying off 7 shows the whole
        // call is dropped.
        ASSERT_EQ(eval(std::string("raycam -fog_start 7 -fov ") + word), TCL_ERROR) << word;
        EXPECT_EQ(result(), std::string("raycam: -fov expects an angle in degrees between 0 and "
                                        "180 (both excluded), got \"") +
                                word + "\"");
    }
    EXPECT_FLOAT_EQ(view_half_height, std::tan(M_PI / 6));
    EXPECT_NE(fog_start, 7);
    EXPECT_EQ(eval("raycam -fov abc"), TCL_ERROR);
    EXPECT_EQ(result(), "raycam: -fov expects a number, got \"abc\"");
}

// The horizontal extent follows the window's shape: exactly 1.4 in any
// 4:3 window, in proportion elsewhere.
TEST_F(raycam_test, the_view_is_as_wide_as_the_window)
{
    ASSERT_EQ(eval("raycam -from 0 0 -5 -lookat 0 0 0"), TCL_OK);
    const float before = half_width;
    const struct {
        int width, height;
        float aspect;
    } cases[] = {{800, 600, 1.4f},          {320, 240, 1.4f},
                 {1920, 1440, 1.4f},        {1280, 720, 1.4f * 16 / 9 * 3 / 4},
                 {600, 800, 1.4f * 9 / 16}, {400, 400, 1.05f}};
    for (const auto &c : cases) {
        fit_view_to_window(c.width, c.height);
        // aspect = 1.4 × (width/height) × 3/4: 800×600 gives 1.4, 1280×720 gives 1.4×4/3, 600×800
        // gives 1.4×9/16, 400×400 gives 1.05.
        EXPECT_FLOAT_EQ(current_camera->aspect, c.aspect) << c.width << "x" << c.height;
        // half_width is recomputed from view_half_height on each resize, without a new look_at.
        EXPECT_FLOAT_EQ(half_width, c.aspect * view_half_height) << c.width << "x" << c.height;
    }
    fit_view_to_window(800, 600);
    // Going back to 4:3 must reproduce the same float, so no rounding builds up across resizes.
    EXPECT_EQ(half_width, before);  // to the bit
}

TEST(look_at, refuses_without_changing_anything)
{
    // Built by hand with aspect 2 and half-height 0.5, bypassing raycam.
    camera cam = {vec3{0, 0, 1}, vec3{0, 0, 0}, vec3{0, 1, 0}, 0.5f, 2};
    view_right = vec3{1, 0, 0};
    vec3 same = {0, 0, 0}, above = {0, 7, 0};
    // A target equal to the eye and one straight along up both return 0 and leave dir and the
    // global view_right untouched.
    EXPECT_EQ(look_at(&cam, &same), 0);
    EXPECT_EQ(look_at(&cam, &above), 0);
    expect_vec(cam.dir, vec3{0, 0, 1});
    expect_vec(view_right, vec3{1, 0, 0});

    vec3 ahead = {0, 0, 3};
    cam.up = vec3{0, 2, 0};  // look_at normalises up
    // Success returns 1, normalises up and sets the extents from this camera: half_width = 2 × 0.5
    // = 1.
    EXPECT_EQ(look_at(&cam, &ahead), 1);
    expect_vec(cam.up, vec3{0, 1, 0});
    EXPECT_FLOAT_EQ(half_width, 1);
    EXPECT_FLOAT_EQ(view_half_height, 0.5f);
}
