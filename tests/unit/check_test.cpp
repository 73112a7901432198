// The checked invariants: a failed check names the expression and prints
// both values, and the tracer's checks are active in its tests.

#include <gtest/gtest.h>

#include "tests/support/trace_scenes.h"
#include "trace/check.h"

namespace {

TEST(checks, a_failed_check_prints_both_values)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int corners = 5;
    const float spread = 0.25f;
    const unsigned entry = 7;
    EXPECT_DEATH(CHECK_EQ(corners + 1, 4),
                 "check corners \\+ 1 == 4 failed: corners \\+ 1 = 6, 4 = 4");
    EXPECT_DEATH(CHECK_LE(spread, 0.125f),
                 "check spread <= 0.125f failed: spread = 0.25, 0.125f = 0.125");
    EXPECT_DEATH(CHECK_LT(entry, 3u), "entry = 7, 3u = 3");
    EXPECT_DEATH(CHECK(corners < 0), "check corners < 0 failed");
    // Checks that hold do nothing.
    CHECK_EQ(corners, 5);
    CHECK_GE(spread, 0.25f);
}

// The block walk relies on square blocks; a caller that hands it another
// shape is stopped with both sides' sizes.
TEST(checks, the_block_walk_checks_its_blocks_are_square)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            reset_trace_scene();
            frame_view view = start_view();
            reset_sample_cache(&view);
            reset_block_candidates(&walk_candidates);
            trace_block(&view, &batches_output, 0, 0, 8, 4, &walk_candidates);
        },
        "check y1 - y0 == x1 - x0 failed: y1 - y0 = 4, x1 - x0 = 8");
}

}  // namespace
