// Leaf blocks filled into a window-sized picture: which pixels a block
// owns, how it is shaded across its two triangles, and its texture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
uint32_t pixel_at(const pixel_frame &f, int x, int y) { return pixel_row(&f, y)[x]; }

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
// the bottom-right one upward (1 - fy).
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

namespace {

// A block's pixel worked out directly in doubles: its centre's place in the
// block, the triangle it falls in, the corners' values blended there, the
// texel filtered exactly, then rounded as the GL stores a textured quad
// and adds its fog.  Returns 0xBBGGRR levels (red in the low byte).
struct level_rgb {
    int r, g, b;
};

level_rgb reference_pixel(const sample *const corner[4], const uint8_t *texels, double fx,
                          double fy, bool rising)
{
    // Weights of corners 0 top-left, 1 top-right, 2 bottom-left, 3
    // bottom-right at (fx, fy).
    double w[4];
    if (rising) {
        if (fx + fy < 1) {
            w[0] = 1 - fx - fy, w[1] = fx, w[2] = fy, w[3] = 0;
        } else {
            w[0] = 0, w[1] = 1 - fy, w[2] = 1 - fx, w[3] = fx + fy - 1;
        }
    } else if (fx < fy) {
        w[0] = 1 - fy, w[1] = 0, w[2] = fy - fx, w[3] = fx;
    } else {
        w[0] = 1 - fx, w[1] = fx - fy, w[2] = 0, w[3] = fy;
    }
    auto held = [](double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); };
    double colour[3] = {}, fog[3] = {}, u = 0, v = 0;
    for (int c = 0; c < 4; c++) {
        const sample *s = corner[c];
        const double sc[3] = {s->color.x, s->color.y, s->color.z},
                     sf[3] = {s->fog.x, s->fog.y, s->fog.z};
        for (int k = 0; k < 3; k++) {
            colour[k] += w[c] * held(sc[k]);
            fog[k] += w[c] * held(sf[k]);
        }
        u += w[c] * s->u;
        v += w[c] * s->v;
    }
    double texel[3] = {1, 1, 1};
    if (texels) {
        const double x = u - 0.5, y = v - 0.5, x0 = std::floor(x), y0 = std::floor(y);
        const double ax = x - x0, ay = y - y0;
        for (int k = 0; k < 3; k++) texel[k] = 0;
        for (int j = 0; j < 2; j++) {
            for (int i = 0; i < 2; i++) {
                const int ti = (static_cast<int>(x0) + i) & (texture_size - 1);
                const int tj = (static_cast<int>(y0) + j) & (texture_size - 1);
                const double weight = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
                for (int k = 0; k < 3; k++) {
                    texel[k] += weight * texels[4 * (ti + texture_size * tj) + k] / 255.0;
                }
            }
        }
    }
    int out[3];
    for (int k = 0; k < 3; k++) {
        const int lit = static_cast<int>(std::floor(colour[k] * texel[k] * 255 + 0.5));
        const int added = lit + static_cast<int>(std::floor(fog[k] * 255 + 0.5));
        out[k] = added > 255 ? 255 : added;
    }
    return level_rgb{out[0], out[1], out[2]};
}

}  // namespace

// Blocks of every size from a pixel to a hundred, inside the grid and
// reaching past it, with corners at exactly 0 and 1 (where a value
// stepped along a row could run past its range and wrap), textured with
// coordinates far from the origin and running both ways, against the
// pixel worked out directly: every pixel within 2 levels.  A wrong
// channel order, texel, weight or triangle shows as tens of levels.
TEST(pixel_fill, every_block_pixel_agrees_with_a_direct_evaluation)
{
    static uint8_t texels[texel_block_bytes];
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0f;  // 0 .. 1
    };
    for (int t = 0; t < texel_block_bytes; t++) texels[t] = static_cast<uint8_t>(next() * 256);
    auto pick = [&next] {
        const float r = next();
        return r < 0.25f ? 0.0f : (r < 0.5f ? 1.0f : (r < 0.6f ? 1.5f : next()));
    };
    const int windows[][2] = {{800, 600}, {1600, 1200}, {333, 217}};
    int checked = 0;
    for (const auto &window : windows) {
        pixel_frame frame;
        prepare_pixel_frame(&frame, window[0], window[1], 256, 256);
        for (int block = 0; block < 400; block++) {
            const int sizes[] = {1, 2, 3, 8, 16, 32};
            const int size = sizes[static_cast<int>(next() * 6) % 6];
            const int x = static_cast<int>(next() * (258 - size)),
                      y = static_cast<int>(next() * (258 - size));
            const bool textured = block % 2 == 0;
            sample s[4];
            const float u0 = (next() - 0.5f) * 20000, v0 = (next() - 0.5f) * 20000;
            const float du = (next() - 0.5f) * 200, dv = (next() - 0.5f) * 200;
            for (int c = 0; c < 4; c++) {
                s[c] = corner_colour(pick(), pick(), pick());
                s[c].fog = textured ? vec3{pick() * 0.5f, next() * 0.3f, 0} : vec3{0, 0, 0};
                s[c].texels = textured ? texels : nullptr;
                s[c].u = u0 + (c & 1) * du + next();
                s[c].v = v0 + (c >> 1) * dv + next();
            }
            fill_leaf_block(&frame, &s[0], &s[1], &s[2], &s[3], x, y, size);
            const sample *const corner[4] = {&s[0], &s[1], &s[2], &s[3]};
            const bool rising = x + size > 256 || y + size > 256;
            for (int py = 0; py < window[1]; py++) {
                const double cy = (py + 0.5) * 256 / window[1];
                // A centre on a horizontal line belongs to the block above.
                if (cy <= y || cy > y + size) continue;
                for (int px = 0; px < window[0]; px++) {
                    const double cx = (px + 0.5) * 256 / window[0];
                    if (cx < x || cx >= x + size) continue;
                    const level_rgb want =
                        reference_pixel(corner, textured ? texels : nullptr, (cx - x) / size,
                                        (cy - y) / size, rising);
                    const uint32_t p = pixel_at(frame, px, py);
                    const int got[3] = {static_cast<int>(p >> 16 & 0xFF),
                                        static_cast<int>(p >> 8 & 0xFF),
                                        static_cast<int>(p & 0xFF)};
                    const int expected[3] = {want.r, want.g, want.b};
                    for (int k = 0; k < 3; k++) {
                        ASSERT_NEAR(got[k], expected[k], 2)
                            << "channel " << k << " of pixel " << px << "," << py << " in block "
                            << x << "," << y << " size " << size << (textured ? " textured" : "");
                    }
                    checked++;
                }
            }
        }
    }
    EXPECT_GT(checked, 100000);
}
