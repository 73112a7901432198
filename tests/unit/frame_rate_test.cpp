// The once-a-second grid control and the clock-rate arithmetic.

#include <gtest/gtest.h>

#include "app/frame_rate.h"

TEST(frame_rate, grid_control_law)
{
    struct {
        int grid, frames, target, expected;
    } cases[] = {
        {200, 40, 30, 220},  // ratio 1.333 held to 1.1
        {200, 20, 30, 180},  // ratio 0.667 held to 0.9; 200 x 0.9 rounds to exactly 180
        {256, 33, 30, 256},  // 281.6 held to 256
        {64, 27, 30, 64},    // 57.6 held to 64
        {99, 33, 30, 108},   // 108.9 truncated, not rounded
        {255, 27, 30, 229},  // 229.5 truncated
        {128, 30, 30, 128},  // on target
        {150, 31, 30, 155},  // 1.0333: 155.0
    };
    for (const auto &c : cases) {
        float ratio;
        EXPECT_EQ(next_grid_edge(c.grid, c.frames, c.target, &ratio), c.expected)
            << "grid " << c.grid << " frames " << c.frames << " target " << c.target;
        EXPECT_FLOAT_EQ(ratio, float(double(c.frames) / c.target));
    }
}

TEST(frame_rate, no_target_keeps_the_grid)
{
    for (int target : {0, -5}) {
        float ratio = 0;
        EXPECT_EQ(next_grid_edge(200, 500, target, &ratio), 200);
        EXPECT_EQ(ratio, 1.0f);
    }
}

TEST(frame_rate, mhz_arithmetic)
{
    EXPECT_EQ(cycles_to_mhz(2'100'000'000ull), 2100);
    EXPECT_EQ(cycles_to_mhz(999'999ull), 0);
    EXPECT_EQ(average_mhz(0, 1999), 1999);
    EXPECT_EQ(average_mhz(2001, 1999), 1999);  // 1000 + 999
    EXPECT_EQ(average_mhz(2000, 0), 1000);
}
