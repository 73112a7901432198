#include <gtest/gtest.h>

#include <string>

#include "app/option_scanner.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "tests/support/script_test.h"

TEST(scan_numbers, prefix_conversion)
{
    EXPECT_EQ(scan_atoi("2.5abc"), 2);
    EXPECT_FLOAT_EQ(scan_atof("2.5abc"), 2.5f);
    EXPECT_EQ(scan_atoi("abc"), 0);
    EXPECT_EQ(scan_atoi("  -7x"), -7);
}

// The scanner's rules as scripts meet them, through the real commands.

using option_scanner_script = script_test;

TEST_F(option_scanner_script, values_follow_their_option_one_word_each)
{
    EXPECT_EQ(eval("rayctl"), TCL_ERROR);
    EXPECT_EQ(result(), "Usage: rayctl -trace_quality n -lensflares n -force_fps");

    ASSERT_EQ(eval("rayctl -force_fps 30 -trace_quality 4"), TCL_OK);
    EXPECT_EQ(force_fps, 30);
    EXPECT_EQ(trace_quality, 4);

    // An option word where a value was expected is that option; the value
    // still expected is abandoned.
    ASSERT_EQ(eval("rayctl -force_fps -trace_quality 6"), TCL_OK);
    EXPECT_EQ(force_fps, 30);
    EXPECT_EQ(trace_quality, 6);

    // Words that are no option are ignored by a command without a
    // positional argument.
    ASSERT_EQ(eval("rayctl stray -lensflares 0 7"), TCL_OK);
    EXPECT_EQ(lensflares, 0);
}

TEST_F(option_scanner_script, missing_values_keep_what_the_destination_held)
{
    ASSERT_EQ(eval("raycam -from 0 0 -5 -fog_color 0.25 0.5 0.75"), TCL_OK);
    ASSERT_EQ(eval("raycam -fog_color 1 0 -fog_start 2"), TCL_OK);
    EXPECT_FLOAT_EQ(fog_color.x, 1);
    EXPECT_FLOAT_EQ(fog_color.y, 0);
    EXPECT_FLOAT_EQ(fog_color.z, 0.75f);
    EXPECT_FLOAT_EQ(fog_start, 2);

    // The call ends while values are still expected.
    ASSERT_EQ(eval("rayctl -trace_quality"), TCL_OK);
    EXPECT_EQ(trace_quality, 8);
    ASSERT_EQ(eval("raycam -fog_color 0.5"), TCL_OK);
    EXPECT_FLOAT_EQ(fog_color.x, 0.5f);
    EXPECT_FLOAT_EQ(fog_color.y, 0);
}

TEST_F(option_scanner_script, flags_take_no_value_and_positionals_replace_each_other)
{
    int code;
    eval_output("raymat m -badshadows -color 1 0 0", &code);
    ASSERT_EQ(code, TCL_OK);
    const material &m = material_table[material_count - 1];
    EXPECT_EQ(m.shadow_ids, 0);
    EXPECT_FLOAT_EQ(m.color.x, 1);
    EXPECT_FLOAT_EQ(m.color.y, 0);
    EXPECT_FLOAT_EQ(m.color.z, 0);
    EXPECT_STREQ(m.name, "m");

    std::string out = eval_output("raymat first second", &code);
    ASSERT_EQ(code, TCL_OK);
    EXPECT_STREQ(material_table[material_count - 1].name, "second");
    EXPECT_EQ(out.substr(0, out.find('\n')), "material second");
}

TEST_F(option_scanner_script, numbers_are_read_as_their_longest_prefix)
{
    ASSERT_EQ(eval("rayctl -trace_quality 2.5abc -force_fps abc"), TCL_OK);
    EXPECT_EQ(trace_quality, 2);
    EXPECT_EQ(force_fps, 0);
    ASSERT_EQ(eval("raycam -from 0 0 -5 -fog_start 2.5abc -fog_color x 1e-1 -.5"), TCL_OK);
    EXPECT_FLOAT_EQ(fog_start, 2.5f);
    EXPECT_FLOAT_EQ(fog_color.x, 0);
    EXPECT_FLOAT_EQ(fog_color.y, 0.1f);
    EXPECT_FLOAT_EQ(fog_color.z, -0.5f);
}

TEST_F(option_scanner_script, text_longer_than_a_name_goes_whole_or_is_refused)
{
    // Script text has no size limit.
    std::string script(5000, ';');
    ASSERT_EQ(eval("rayctl -command {" + script + "}"), TCL_OK);
    EXPECT_EQ(frame_command, script);

    // Names have 31 characters at most.
    int code;
    eval_output("raymat " + std::string(40, 'm'), &code);
    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_EQ(material_count, 1);
}
