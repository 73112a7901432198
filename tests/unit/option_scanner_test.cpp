#include <gtest/gtest.h>

#include "app/option_scanner.h"

TEST(scan_numbers, prefix_conversion)
{
    EXPECT_EQ(scan_atoi("2.5abc"), 2);
    EXPECT_FLOAT_EQ(scan_atof("2.5abc"), 2.5f);
    EXPECT_EQ(scan_atoi("abc"), 0);
    EXPECT_EQ(scan_atoi("  -7x"), -7);
}
