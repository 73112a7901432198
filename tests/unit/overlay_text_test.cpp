// The overlay's figures as text: the share of the grid's points traced,
// and with every pixel traced the rays instead of a share of a grid that
// was not walked (480,000 rays against 66,049 points read 727 %).

#include <gtest/gtest.h>

#include <string>

#include "display/overlay.h"

namespace {

overlay_figures figures(int traced, int every_pixel)
{
    return overlay_figures{60,          "",  256,  256, traced, every_pixel ? 0 : 8812,
                           every_pixel, 1.5, 12.3, 3.0, 2,      "cpu"};
}

std::string text_of(const overlay_figures &f)
{
    char text[1024];
    overlay_figures_text(text, sizeof text, &f);
    return text;
}

TEST(overlay_text, the_share_traced_is_of_the_grid_and_every_pixel_counts_rays)
{
    struct {
        overlay_figures f;
        const char *first_line;
    } cases[] = {
        {figures(11427, 0), "60 fps  grid 256 x 256  traced 17.3%  quads 8812"},
        {figures(66049, 0), "60 fps  grid 256 x 256  traced 100.0%  quads 8812"},
        {figures(480000, 1), "60 fps  every pixel traced: 480000 rays"},
    };
    for (const auto &c : cases) {
        std::string text = text_of(c.f);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first_line);
        EXPECT_EQ(text.substr(text.find('\n') + 1),
                  "script 1.5 ms  trace 12.3 ms  GL 3.0 ms  threads 2  fill cpu");
    }
    overlay_figures counting = figures(0, 0);
    counting.fps = -1;
    counting.state = " (paused)";
    EXPECT_EQ(text_of(counting).substr(0, 18), "-- fps (paused)  g");
}

}  // namespace
