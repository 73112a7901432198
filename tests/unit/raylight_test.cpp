// The raylight command through the real interpreter.

#include <gtest/gtest.h>

#include <string>

#include "scene/scene.h"
#include "tests/support/script_test.h"

namespace {

using raylight_test = script_test;

void expect_vec(vec3 got, vec3 want)
{
    // Each component is compared within gtest's default float tolerance.
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

// Counts the filled slots; the refused-call test needs the count to stay at 1.
int lights_present()
{
    int count = 0;
    for (light *l : light_slots) count += l != nullptr;
    return count;
}

}  // namespace

TEST_F(raylight_test, no_words_gives_the_usage_line)
{
    EXPECT_EQ(eval("raylight"), TCL_ERROR);
    EXPECT_EQ(result(), "Usage: raylight lightnr -position x y z -color r g b -maxdist n");
}

TEST_F(raylight_test, create_then_change_the_same_record)
{
    ASSERT_EQ(eval("raylight 0 -position 0 10 0 -color 1 1 1"), TCL_OK);
    EXPECT_EQ(result(), "");
    light *first = light_slots[0];
    ASSERT_NE(first, nullptr);
    expect_vec(first->position, vec3{0, 10, 0});
    expect_vec(first->color, vec3{1, 1, 1});
    // A light created without -maxdist gets 100000000.
    EXPECT_FLOAT_EQ(first->maxdist, 100000000);

    ASSERT_EQ(eval("raylight 0 -position 5 10 0 -maxdist 100"), TCL_OK);
    // The same number reaches the same record, and options not given keep their values.
    EXPECT_EQ(light_slots[0], first);
    expect_vec(first->position, vec3{5, 10, 0});
    expect_vec(first->color, vec3{1, 1, 1});
    EXPECT_FLOAT_EQ(first->maxdist, 100);
    EXPECT_EQ(lights_present(), 1);
}

TEST_F(raylight_test, a_later_number_switches_lights)
{
    // Each number makes the next options apply to that light, so light 2 is created black and
    // light 3 takes the colour, with its position at the origin.
    ASSERT_EQ(eval("raylight 2 3 -color 1 0 0"), TCL_OK);
    ASSERT_NE(light_slots[2], nullptr);
    ASSERT_NE(light_slots[3], nullptr);
    expect_vec(light_slots[2]->color, vec3{0, 0, 0});
    expect_vec(light_slots[3]->color, vec3{1, 0, 0});
    expect_vec(light_slots[3]->position, vec3{0, 0, 0});
    // 19 is inside the range, yet the refused call (two numbers for -position) leaves slot 19
    // empty.
    ASSERT_EQ(eval("raylight 19 -position 1 2"), TCL_ERROR);
    EXPECT_EQ(light_slots[19], nullptr);
}

TEST_F(raylight_test, remove_frees_the_slot)
{
    ASSERT_EQ(eval("raylight 0 -color 1 1 1"), TCL_OK);
    ASSERT_EQ(eval("raylight 0 -remove"), TCL_OK);
    EXPECT_EQ(light_slots[0], nullptr);
    ASSERT_EQ(eval("raylight 0 -position 1 1 1"), TCL_OK);
    ASSERT_NE(light_slots[0], nullptr);
    // A removed light is not revived; it is created again with a black colour.
    expect_vec(light_slots[0]->color, vec3{0, 0, 0});  // made anew: black
    // Removing a slot that holds no light still succeeds.
    ASSERT_EQ(eval("raylight 7 -remove"), TCL_OK);
    EXPECT_EQ(light_slots[7], nullptr);
}

TEST_F(raylight_test, refused_calls_change_no_light)
{
    ASSERT_EQ(eval("raylight 1 -color 0 1 0"), TCL_OK);
    const struct {
        const char *line;
        const char *message;
    } cases[] = {
        {"raylight -position 0 1 0", "raylight: -position comes before a light number"},
        {"raylight -remove", "raylight: -remove comes before a light number"},
        {"raylight 20", "raylight: light number 20 is outside 0..19"},
        {"raylight 1 -color 1 1 1 25", "raylight: light number 25 is outside 0..19"},
        {"raylight 4 -position 1 1 1 -1", "raylight: light number -1 is outside 0..19"},
    };
    // An option before any number, or an out-of-range number even after valid options, refuses the
    // whole line: light 1 keeps green and no slot is added.
    for (const auto &c : cases) {
        EXPECT_EQ(eval(c.line), TCL_ERROR) << c.line;
        EXPECT_EQ(result(), c.message);
        EXPECT_EQ(lights_present(), 1) << c.line;
        ASSERT_NE(light_slots[1], nullptr);
        expect_vec(light_slots[1]->color, vec3{0, 1, 0});
    }
}
