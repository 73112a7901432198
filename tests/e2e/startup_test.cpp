#include <gtest/gtest.h>

#include "tests/support/run_program.h"

TEST(program, binary_exists)
{
    EXPECT_FALSE(raytracer_path().empty());
}
