// Object handles and the rayedit command through the real interpreter.

#include <gtest/gtest.h>

#include <string>

#include "scene/scene.h"
#include "tests/support/script_test.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"
#include "trace/shading.h"

namespace {

// Fixture with two materials: red, and mirror, whose -reflect gives its objects the reflective
// shader.
class rayedit_test : public script_test {
protected:
    void SetUp() override
    {
        script_test::SetUp();
        int code;
        eval_output(
            "raymat red -color 1 0 0 -self_ilum 1\n"
            "raymat mirror -color 0.1 0.1 0.1 -self_ilum 1 -reflect 1.5\n",
            &code);
        // ASSERT inside SetUp ends the test if the materials fail, showing the interpreter result.
        ASSERT_EQ(code, TCL_OK) << result();
    }
    // Evaluates quietly (a reflective object prints a line); returns the code.
    int run(const std::string &script)
    {
        int code;
        // The printed output is collected and dropped; only the code is returned.
        eval_output(script, &code);
        return code;
    }
};

}  // namespace

TEST_F(rayedit_test, rayobj_returns_a_handle_for_each_object_it_makes)
{
    // -create slots count up from 0 and -auxcreate slots from 1000, each in call order; the number
    // after the dot is 1 on a slot's first use.
    ASSERT_EQ(run("rayobj red -create sphere -radius 1 -auxcreate cube -radius 2 "
                  "-create plane -normal 0 -1 0"),
              TCL_OK);
    EXPECT_EQ(result(), "obj0.1 obj1000.1 obj1.1");
    ASSERT_EQ(run("rayobj red -auxcreate sphere -radius 1"), TCL_OK);
    EXPECT_EQ(result(), "obj1001.1");
}

TEST_F(rayedit_test, geometry_bounds_radius_edges_and_material_follow_the_change)
{
    ASSERT_EQ(run("set b [rayobj red -create sphere -center 0 0 0 -radius 1]"), TCL_OK);
    ASSERT_EQ(run("rayedit $b -center 1 2 3 -radius 0.5"), TCL_OK) << result();
    // rayedit returns the handle it changed.
    EXPECT_EQ(result(), "obj0.1");
    const scene_object &ball = object_pool[0];
    EXPECT_EQ(ball.center.x, 1);
    EXPECT_EQ(ball.center.z, 3);
    // inverse_radius is 1/0.5 = 2; the bounds are center ± radius, so min_x = 1 − 0.5 and max_y =
    // 2 + 0.5.
    EXPECT_EQ(ball.inverse_radius, 2);
    EXPECT_EQ(ball.min_x, 0.5f);
    EXPECT_EQ(ball.max_y, 2.5f);
    EXPECT_EQ(ball.material, &material_table[find_material("red")]) << "kept without -material";
    EXPECT_EQ(ball.shade, plain_shade);

    // Changing only the material switches the shade function: mirror gives reflective_shade, and
    // red afterwards plain_shade again.
    ASSERT_EQ(run("rayedit $b -material mirror"), TCL_OK) << result();
    EXPECT_EQ(ball.material, &material_table[find_material("mirror")]);
    EXPECT_EQ(ball.shade, reflective_shade);
    EXPECT_EQ(ball.center.y, 2) << "geometry kept";
    ASSERT_EQ(run("rayedit $b -material red"), TCL_OK);
    EXPECT_EQ(ball.shade, plain_shade);

    // "t" is no material made in SetUp, and the triangle is expected to get default_material.
    ASSERT_EQ(run("set t [rayobj t -create triangle -v0 0 0 0 -v1 1 0 0 -v2 0 1 0]"), TCL_OK);
    ASSERT_EQ(run("rayedit $t -v1 3 0 0"), TCL_OK) << result();
    const scene_object &tri = object_pool[1];
    // With v0 at the origin and v1 moved to (3,0,0), edge1.x becomes 3 and max_x grows to 3.
    EXPECT_EQ(tri.edge1.x, 3);
    EXPECT_EQ(tri.max_x, 3);
    EXPECT_EQ(tri.material, default_material) << "a triangle keeps \"default\"";
}

TEST_F(rayedit_test, a_removed_object_is_never_hit_and_its_slot_is_used_again)
{
    ASSERT_EQ(run("set a [rayobj red -create sphere -radius 1]; "
                  "set b [rayobj red -auxcreate sphere -radius 1]"),
              TCL_OK);
    ASSERT_EQ(run("rayedit $a -delete; rayedit $b -delete"), TCL_OK) << result();
    // Removal marks the slot in both ranges, and a removed object's handle then gives an error
    // naming it.
    EXPECT_TRUE(object_removed(&object_pool[0]));
    EXPECT_TRUE(object_removed(&object_pool[1000]));
    EXPECT_EQ(run("rayedit $a -radius 2"), TCL_ERROR);
    EXPECT_EQ(result(), "rayedit: object obj0.1 was removed");

    ASSERT_EQ(run("set c [rayobj red -create cube -radius 1]"), TCL_OK);
    // The next -create takes slot 0 again with the number after the dot raised to 2; object_count
    // 1 shows the two removed objects no longer count.
    EXPECT_EQ(result(), "obj0.2") << "the slot again, counted once more";
    EXPECT_EQ(object_count, 1);
    // The old handle still carries 1, so it never reaches the new object in the same slot.
    EXPECT_EQ(run("rayedit $a -radius 2"), TCL_ERROR) << "the old handle names no new object";
    EXPECT_EQ(result(), "rayedit: object obj0.1 was removed");
    EXPECT_EQ(run("rayedit $c -radius 2"), TCL_OK) << result();
    EXPECT_EQ(object_pool[0].radius, 2);
    ASSERT_EQ(run("rayobj red -auxcreate sphere -radius 1"), TCL_OK);
    // The auxiliary slot 1000 is reused the same way.
    EXPECT_EQ(result(), "obj1000.2");
}

TEST_F(rayedit_test, bad_handles_and_options_are_errors_that_change_nothing)
{
    ASSERT_EQ(run("set b [rayobj red -create sphere -center 0 0 0 -radius 1]"), TCL_OK);
    struct {
        const char *script;
        const char *error;
    } cases[] = {
        {"rayedit", "Usage: rayedit handle"},
        {"rayedit ball -radius 2",
         "rayedit: \"ball\" is no object handle (rayobj -create returns them)"},
        {"rayedit obj0.1x -radius 2", "rayedit: \"obj0.1x\" is no object handle"},
        {"rayedit obj7.1 -radius 2", "rayedit: no object obj7.1"},
        {"rayedit obj0.2 -radius 2", "rayedit: no object obj0.2"},
        {"rayedit obj0.0 -radius 2", "rayedit: no object obj0.0"},
        {"rayedit $b -radius 2 -colour 1", "rayedit: unknown option \"-colour\""},
        {"rayedit $b -center 1 2", "rayedit: -center expects 3 numbers"},
        {"rayedit $b -radius 2 -create cube", "rayedit: -create and -auxcreate make new objects"},
        {"rayedit $b -radius 2 extra", "rayedit: extra word \"extra\""},
        {"rayedit $b -delete -radius 2", "rayedit: -delete takes no other options"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.script), TCL_ERROR) << c.script;
        // Messages are matched as a prefix, so more text after them passes. obj0.2 and obj0.0 fail
        // because slot 0 holds use 1, obj7.1 because slot 7 was never used.
        EXPECT_EQ(result().find(c.error), 0u) << c.script << ": " << result();
    }
    // None of the refused lines touched the sphere's radius or removed it.
    EXPECT_EQ(object_pool[0].radius, 1) << "nothing changed";
    EXPECT_FALSE(object_removed(&object_pool[0]));
}
