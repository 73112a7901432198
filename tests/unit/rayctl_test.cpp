// The rayctl command through the real interpreter.

#include <gtest/gtest.h>

#include <string>

#include "display/fill_path.h"
#include "scene/settings.h"
#include "tests/support/script_test.h"

using rayctl_test = script_test;

TEST_F(rayctl_test, start_up_values)
{
    // The defaults each test here starts from; the refused-call test checks against the same
    // numbers.
    EXPECT_EQ(trace_quality, 8);
    EXPECT_EQ(lensflares, 1);
    EXPECT_EQ(force_fps, 0);
    EXPECT_EQ(frame_command, "");
    EXPECT_EQ(index_shadows, 1);
    EXPECT_EQ(pixel_edges, 1);
}

TEST_F(rayctl_test, options_reach_their_settings)
{
    ASSERT_EQ(eval("rayctl -trace_quality 4 -lensflares 0 -force_fps -5"), TCL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(trace_quality, 4);
    EXPECT_EQ(lensflares, 0);
    // A negative rate is accepted as is, like any other integer.
    EXPECT_EQ(force_fps, -5);  // no target rate; allowed
    EXPECT_EQ(index_shadows, 1);
    ASSERT_EQ(eval("rayctl -index_shadows 0 -pixel_edges 0"), TCL_OK);
    EXPECT_EQ(index_shadows, 0);
    EXPECT_EQ(pixel_edges, 0);
    // 1 and 256 are the inclusive ends of the -trace_quality range.
    EXPECT_EQ(eval("rayctl -trace_quality 1"), TCL_OK);
    EXPECT_EQ(eval("rayctl -trace_quality 256"), TCL_OK);
    EXPECT_EQ(trace_quality, 256);
}

TEST_F(rayctl_test, command_is_kept_whole_and_cleared_by_an_empty_word)
{
    // The braces make one word, so the semicolon, $a and the newline are stored as text and not
    // run now.
    ASSERT_EQ(eval("rayctl -command {set a 1; raycam -fog_start $a\nincr frames}"), TCL_OK);
    EXPECT_EQ(frame_command, "set a 1; raycam -fog_start $a\nincr frames");

    // 10000 characters of script come back whole, so nothing cuts the stored command short.
    std::string long_script = "set x {" + std::string(10000, 'x') + "}";
    ASSERT_EQ(eval("rayctl -command {" + long_script + "}"), TCL_OK);
    EXPECT_EQ(frame_command, long_script);

    ASSERT_EQ(eval("rayctl -command {}"), TCL_OK);
    EXPECT_EQ(frame_command, "");
}

TEST_F(rayctl_test, block_sizes_outside_the_range_are_refused)
{
    // A known command, so the loop can tell that "tock" never replaced it.
    ASSERT_EQ(eval("rayctl -command tick"), TCL_OK);
    const struct {
        const char *line;
        const char *message;
    } cases[] = {
        {"rayctl -force_fps 30 -trace_quality 0 -command tock",
         "rayctl: -trace_quality 0 is outside 1..256"},
        {"rayctl -trace_quality -3 -lensflares 0", "rayctl: -trace_quality -3 is outside 1..256"},
        {"rayctl -trace_quality 257", "rayctl: -trace_quality 257 is outside 1..256"},
        {"rayctl -trace_quality abc", "rayctl: -trace_quality expects an integer, got \"abc\""},
    };
    // Each line has a bad -trace_quality among valid options; no option before or after it takes
    // effect, so the whole line is checked before anything is set.
    for (const auto &c : cases) {
        EXPECT_EQ(eval(c.line), TCL_ERROR) << c.line;
        EXPECT_EQ(result(), c.message);
        EXPECT_EQ(trace_quality, 8) << c.line;
        EXPECT_EQ(force_fps, 0) << c.line;
        EXPECT_EQ(lensflares, 1) << c.line;
        EXPECT_EQ(frame_command, "tick") << c.line;
    }
}

// -fill alone names the path the next frame takes: the start-up choice
// until a script asks for one; a bad path is refused and changes nothing.
TEST_F(rayctl_test, fill_names_and_switches_the_path)
{
    // The start-up path is saved and forced to cpu so the first query has a known answer, then put
    // back at the end for later tests.
    const fill_path start = start_fill;
    start_fill = fill_cpu;
    const struct {
        const char *line;
        int code;
        const char *result;
    } steps[] = {
        {"rayctl -fill", TCL_OK, "cpu"},
        {"rayctl -fill gl -force_fps 20", TCL_OK, ""},
        {"rayctl -fill", TCL_OK, "gl"},
        {"rayctl -fill GPU -force_fps 30", TCL_ERROR,
         "rayctl: -fill must be gl or cpu, got \"GPU\""},
        {"rayctl -fill {}", TCL_ERROR, "rayctl: -fill must be gl or cpu, got \"\""},
        {"rayctl -force_fps 25 -fill", TCL_ERROR, "rayctl: -fill expects a value"},
        {"rayctl -fill", TCL_OK, "gl"},
        {"rayctl -fill cpu", TCL_OK, ""},
        {"rayctl -fill", TCL_OK, "cpu"},
    };
    // -fill alone returns the current path; with a value it switches and returns empty text.
    // Refused lines (the case-sensitive "GPU", an empty word, -fill without a value after other
    // options) keep gl and drop their -force_fps.
    for (const auto &step : steps) {
        EXPECT_EQ(eval(step.line), step.code) << step.line;
        EXPECT_EQ(result(), step.result) << step.line;
    }
    // 20 comes from the only accepted -force_fps; 30 and 25 were in refused lines.
    EXPECT_EQ(force_fps, 20);
    // After reset_settings the query follows start_fill again, here gl.
    reset_settings();
    start_fill = fill_gl;
    ASSERT_EQ(eval("rayctl -fill"), TCL_OK);
    EXPECT_EQ(result(), "gl");
    start_fill = start;
}
