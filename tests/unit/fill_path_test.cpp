// Who fills the picture by default: the walk threads on a software GL,
// the GL itself on hardware; --fill wins either way.

#include <gtest/gtest.h>

#include "display/fill_path.h"

namespace {

// Each renderer string is tried with nothing asked for and with each explicit path. Strings naming
// a software rasteriser give fill_cpu when unset; hardware names, the empty string and a null
// pointer give fill_gl; an explicit fill_gl or fill_cpu comes back unchanged whatever the string.
TEST(fill_path, the_renderer_string_chooses_unless_one_was_asked_for)
{
    struct {
        const char *renderer;
        fill_path chosen;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", fill_cpu},
        {"softpipe", fill_cpu},
        {"Mesa DRI swrast", fill_cpu},
        {"Software Rasterizer", fill_cpu},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", fill_gl},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", fill_gl},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", fill_gl},
        {"", fill_gl},
        {nullptr, fill_gl},
    };
    for (const auto &c : cases) {
        // A null renderer is shown as "(none)" so that the failure message never streams a null
        // char pointer.
        const char *name = c.renderer ? c.renderer : "(none)";
        EXPECT_EQ(choose_fill_path(fill_unset, c.renderer), c.chosen) << name;
        EXPECT_EQ(choose_fill_path(fill_gl, c.renderer), fill_gl) << name;
        EXPECT_EQ(choose_fill_path(fill_cpu, c.renderer), fill_cpu) << name;
    }
    EXPECT_EQ(fill_path_named("gl"), fill_gl);
    EXPECT_EQ(fill_path_named("cpu"), fill_cpu);
    // Names are matched by case: "CPU" is not "cpu" and gives fill_unset.
    EXPECT_EQ(fill_path_named("CPU"), fill_unset);
    EXPECT_STREQ(fill_path_name(fill_cpu), "cpu");
    EXPECT_STREQ(fill_path_name(fill_gl), "gl");
}

TEST(fill_path, a_frame_takes_the_path_a_script_asked_for_or_the_start_up_one)
{
    // start_fill is global state; it is saved here and put back after the loop so that later tests
    // see the start-up value.
    const fill_path start = start_fill;
    for (fill_path chosen : {fill_gl, fill_cpu}) {
        start_fill = chosen;
        // An unset request falls back to start_fill, so it follows whichever value the loop set.
        EXPECT_EQ(fill_for_frame(fill_unset), chosen);
        EXPECT_EQ(fill_for_frame(fill_gl), fill_gl);
        EXPECT_EQ(fill_for_frame(fill_cpu), fill_cpu);
    }
    start_fill = start;
}

}  // namespace
