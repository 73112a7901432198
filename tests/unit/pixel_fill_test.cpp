// Leaf blocks filled into a window-sized picture: which pixels a block
// owns, how it is shaded across its two triangles, and its texture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "recon/block_walk.h"
#include "recon/pixel_fill.h"

namespace {

sample corner_colour(float r, float g, float b)
{
    sample s;
    std::memset(&s, 0, sizeof s);
    s.color = vec3{r, g, b};
    return s;
}

// Pixel (x, y) of the frame, y from the top.
uint32_t pixel_at(const pixel_frame &f, int x, int y)
{
    return f.pixels[static_cast<size_t>(f.height - 1 - y) * f.width + x];
}

// Blocks of edge 3 over the 256 grid reach past it (to 258), and the
// windows are no whole number of pixels a unit.  Each block is filled
// with a colour of its own; every pixel must be written, by a block whose
// area holds the pixel's centre.
TEST(pixel_fill, every_pixel_belongs_to_the_block_over_its_centre)
{
    const int windows[][2] = {{800, 600}, {333, 217}, {256, 256}, {1000, 40}};
    for (const auto &window : windows) {
        pixel_frame frame;
        prepare_pixel_frame(&frame, window[0], window[1], 256, 256);
        std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
        const int edge = 3, blocks = 86;  // 86 * 3 = 258
        for (int bx = 0; bx < blocks; bx++) {
            for (int by = 0; by < blocks; by++) {
                sample s = corner_colour(bx / 255.0f, by / 255.0f, 1);
                fill_leaf_block(&frame, &s, &s, &s, &s, bx * edge, by * edge, edge);
            }
        }
        for (int y = 0; y < window[1]; y++) {
            for (int x = 0; x < window[0]; x++) {
                uint32_t p = pixel_at(frame, x, y);
                ASSERT_NE(p, 0u) << x << "," << y << " in " << window[0] << "x" << window[1];
                const double cx = (x + 0.5) * 256 / window[0], cy = (y + 0.5) * 256 / window[1];
                const int bx = p >> 16 & 0xFF, by = p >> 8 & 0xFF;
                EXPECT_TRUE(cx >= bx * edge && cx <= (bx + 1) * edge && cy >= by * edge &&
                            cy <= (by + 1) * edge)
                    << x << "," << y << " took block " << bx << "," << by;
            }
        }
    }
}

// A block bright only at its top-right corner.  Inside the grid it is
// split from top-left to bottom-right: the triangle below the diagonal is
// black, the one above grows brighter toward that corner (fx - fy).
// Reaching past the grid (7 units, the block 8) it is split from
// bottom-left to top-right: the top-left triangle brightens across (fx),
// the bottom-right one upward (1 - fy).  Rows are stored bottom first.
// Corner colours past 1 count as 1, as the GL holds them.
TEST(pixel_fill, a_block_is_shaded_as_two_triangles_either_side_of_its_diagonal)
{
    for (int grid : {8, 7}) {
        pixel_frame frame;
        prepare_pixel_frame(&frame, 8, 8, grid, grid);
        sample dark = corner_colour(0, 0, 0), bright = corner_colour(4, 4, 4);
        fill_leaf_block(&frame, &dark, &bright, &dark, &dark, 0, 0, 8);
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                // The pixel's centre in the block, 0 .. 1 across and down.
                const float fx = (x + 0.5f) * grid / 64, fy = (y + 0.5f) * grid / 64;
                float weight = fy >= fx ? 0 : fx - fy;
                if (grid == 7) weight = fx + fy < 1 ? fx : 1 - fy;
                const int expected = static_cast<int>(weight * 255 + 0.5f);
                EXPECT_NEAR(static_cast<int>(pixel_at(frame, x, y) & 0xFF), expected, 1)
                    << x << "," << y << " on grid " << grid;
            }
        }
    }
}

// The texture is filtered between texel centres and repeats: a block
// whose coordinates run over the second copy of the texture gives the
// pixels of one over the first, and the pixel between two texel columns
// takes half of each.  The colour modulates the texel; fog is added.
TEST(pixel_fill, a_textured_block_repeats_its_filtered_texture_and_adds_fog)
{
    static uint8_t texels[texel_block_bytes];
    for (int v = 0; v < texture_size; v++) {
        for (int u = 0; u < texture_size; u++) {
            uint8_t *t = texels + 4 * (u + texture_size * v);
            t[0] = static_cast<uint8_t>(u & 1 ? 200 : 100);
            t[1] = static_cast<uint8_t>(v);
            t[2] = 0;
        }
    }
    auto textured_frame = [&](float u0, float v0) {
        pixel_frame frame;
        prepare_pixel_frame(&frame, 16, 16, 16, 16);
        sample s[4];
        const float du[4] = {0, 16, 0, 16}, dv[4] = {0, 0, 16, 16};  // s00, s10, s01, s11
        for (int c = 0; c < 4; c++) {
            s[c] = corner_colour(1, 1, 1);
            s[c].fog = vec3{0, 0, 0.25f};
            s[c].texels = texels;
            s[c].u = u0 + du[c];
            s[c].v = v0 + dv[c];
        }
        fill_leaf_block(&frame, &s[0], &s[1], &s[2], &s[3], 0, 0, 16);
        return frame;
    };
    pixel_frame first = textured_frame(0, 0), second = textured_frame(256, -256);
    EXPECT_TRUE(first.pixels == second.pixels);
    // Pixel centres fall on texel centres: column 3 is texel 3 exactly.
    uint32_t p = pixel_at(first, 3, 5);
    EXPECT_EQ(p >> 16 & 0xFF, 200u);
    EXPECT_EQ(p >> 8 & 0xFF, 5u);
    EXPECT_EQ(p & 0xFF, 64u);  // the fog, 0.25 of 255
    // Half a texel across: between texels 2 (100) and 3 (200).
    pixel_frame shifted = textured_frame(0.5f, 0);
    EXPECT_EQ(pixel_at(shifted, 2, 5) >> 16 & 0xFF, 150u);
}

}  // namespace
