// The animation clock and the ::ray variables it publishes.

#include <gtest/gtest.h>

#include "app/animation_clock.h"
#include "tests/support/script_test.h"

TEST(animation_clock, fixed_rate_gives_frame_over_rate_whatever_the_wall_clock)
{
    animation_clock clock;
    start_animation_clock(&clock, 30);
    const double wall[] = {100.0, 100.001, 107.5, 107.5, 300.0};
    for (int i = 0; i < 5; i++) {
        advance_animation_clock(&clock, wall[i]);
        EXPECT_EQ(clock.frame, i);
        EXPECT_EQ(clock.time, i / 30.0);
    }
    for (int i = 5; i <= 3000; i++) advance_animation_clock(&clock, 0);
    EXPECT_EQ(clock.time, 100.0) << "no error gathered over 3000 frames";
}

TEST(animation_clock, live_time_is_wall_time_since_the_first_frame)
{
    animation_clock clock;
    start_animation_clock(&clock, 0);
    advance_animation_clock(&clock, 50.25);
    EXPECT_EQ(clock.frame, 0);
    EXPECT_EQ(clock.time, 0);
    advance_animation_clock(&clock, 50.5);
    advance_animation_clock(&clock, 52.25);
    EXPECT_EQ(clock.frame, 2);
    EXPECT_EQ(clock.time, 2.0);

    // Held (paused) from 52.25 to 60.25: the frame and time stand still,
    // and the next frame's time goes on from where it stopped.
    hold_animation_clock(&clock, 55.25);
    hold_animation_clock(&clock, 60.25);
    EXPECT_EQ(clock.frame, 2);
    EXPECT_EQ(clock.time, 2.0);
    advance_animation_clock(&clock, 60.75);
    EXPECT_EQ(clock.frame, 3);
    EXPECT_EQ(clock.time, 2.5);
}

using animation_clock_script = script_test;

TEST_F(animation_clock_script, publishes_frame_and_time_and_survives_a_scalar_ray)
{
    animation_clock clock;
    start_animation_clock(&clock, 2);
    for (int i = 0; i < 4; i++) advance_animation_clock(&clock, 0);
    publish_animation_clock(tcl, &clock);
    ASSERT_EQ(eval("list $::ray(frame) $::ray(time)"), TCL_OK);
    EXPECT_EQ(result(), "3 1.5");

    // A script that took the name for a scalar gets one warning, and the
    // interpreter's result is left clean.
    ASSERT_EQ(eval("unset ::ray; set ::ray 1"), TCL_OK);
    ::testing::internal::CaptureStderr();
    publish_animation_clock(tcl, &clock);
    publish_animation_clock(tcl, &clock);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot set ::ray(frame)"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot set", 1), err.rfind("cannot set")) << "warned once: " << err;
    EXPECT_EQ(result(), "");
}
