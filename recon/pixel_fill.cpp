// Leaf blocks written into a window-sized picture in software, shaded as
// the GL shades the quads of the vertex batches.

#include "recon/pixel_fill.h"

#include <cmath>
#include <cstring>

// The spans are stepped with SSE2, which every x86-64 processor has.
#include <emmintrin.h>

#include "recon/block_walk.h"

static constexpr uint32_t opaque_black = 0xFF000000u;

// The first pixel (column, or row from the top) of `pixels` that belongs
// to the blocks after grid line g of a grid `grid` units across.  The GL
// places the line at g * pixels / grid, rounded to 1/256 of a pixel; a
// pixel whose centre lies exactly on a vertical line goes to the block on
// its right (on_line_after), on a horizontal line to the block above it.
static int first_pixel_at(int g, int pixels, int grid, bool on_line_after)
{
    long long fixed = (2LL * g * pixels * 256 + grid) / (2LL * grid);
    long long first;
    if (on_line_after) {
        first = fixed <= 128 ? 0 : (fixed - 128 + 255) / 256;
    } else {
        first = fixed < 128 ? 0 : (fixed - 128) / 256 + 1;
    }
    return first > pixels ? pixels : static_cast<int>(first);
}

void prepare_pixel_frame(pixel_frame *frame, int width, int height, int grid_w, int grid_h)
{
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    const bool resized = width != frame->width || height != frame->height ||
                         grid_w != frame->grid_w || grid_h != frame->grid_h ||
                         frame->first_column.empty();
    if (resized) {
        frame->width = width;
        frame->height = height;
        frame->grid_w = grid_w;
        frame->grid_h = grid_h;
        frame->pixels.resize(static_cast<size_t>(width) * height);
        frame->first_column.resize(max_corner_edge + 1);
        frame->first_row.resize(max_corner_edge + 1);
        frame->column_centre.resize(width);
        frame->row_centre.resize(height);
        const int gw = grid_w > 0 ? grid_w : 1, gh = grid_h > 0 ? grid_h : 1;
        for (int g = 0; g <= max_corner_edge; g++) {
            frame->first_column[g] = first_pixel_at(g, width, gw, true);
            frame->first_row[g] = first_pixel_at(g, height, gh, false);
        }
        for (int p = 0; p < width; p++) {
            frame->column_centre[p] = static_cast<float>((p + 0.5) * gw / width);
        }
        for (int p = 0; p < height; p++) {
            frame->row_centre[p] = static_cast<float>((p + 0.5) * gh / height);
        }
    }
    // The walk covers the grid up to max_grid_edge each way; a larger grid,
    // or none, leaves pixels no block reaches.
    if (grid_w < 1 || grid_h < 1 || grid_w > max_grid_edge || grid_h > max_grid_edge) {
        for (uint32_t &p : frame->pixels) p = opaque_black;
    }
}

// A colour channel on 0 .. 1 as the GL stores it: 0 .. 255, rounded to
// the nearest level.
static inline uint32_t level(float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); }

static inline uint32_t pack(uint32_t r, uint32_t g, uint32_t b)
{
    return opaque_black | r << 16 | g << 8 | b;
}

// A corner's value held to 0 .. 1, as the GL holds vertex colours (a
// value that is not a number counts as 0).
static inline float held(float v)
{
    // maxss gives its second operand when the first is not a number.
    return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(v), _mm_setzero_ps()), _mm_set_ss(1)));
}

// The nearest integer to v, which must lie well inside the int32_t range
// (one instruction, where lrint is a call).
static inline int32_t rounded(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

// Fixed point with 16 bits of fraction.  The steps along a row are
// rounded to 1/65536 of their unit, so a run of even 4,000 pixels drifts
// by less than 1/16 of a level or of a texel.
static inline int32_t fixed_16(float v) { return rounded(v * 65536.0f); }

// Texture coordinates in 16.16 fixed-point texels, modulo 65,536 texels
// (a multiple of the texture's 256, so repeating is unchanged).  Far from
// the texture's origin nothing finer than a texel is left in a float,
// and there the coordinate is taken as 0.
static inline uint32_t texel_fixed(float t)
{
    if (!(std::fabs(t) < 16777216.0f)) return 0;
    return static_cast<uint32_t>(_mm_cvtsd_si64(_mm_set_sd(static_cast<double>(t) * 65536.0)));
}

// A blended block's attributes: one vector, its colour (0 .. 1) in the
// order the picture stores the channels (blue, green, red, then 0).
constexpr int colour_vectors = 1;

// A blended triangle's step a pixel along a row, from the colour's step
// (0 .. 1 a pixel) in step[0]: fixed_16(step * 255) in each channel.  Made
// once a block for each of its triangles.
struct colour_steps {
    __m128i level_step;
    explicit colour_steps(const __m128 *step)
        : level_step(_mm_cvtps_epi32(
              _mm_mul_ps(_mm_mul_ps(step[0], _mm_set1_ps(255.0f)), _mm_set1_ps(65536.0f))))
    {
    }
};

// Writes n pixels from the colour start[0] (0 .. 1), each stepping by
// `steps` a pixel.  Levels are carried in 16.16 fixed point, the
// three channels side by side, with the half for rounding folded into the
// start; packing them to bytes holds each to 0 .. 255.  Four pixels are
// made and stored at a time, each from its own level stepped by four
// steps (sums of 32-bit integers, so the same levels as one step at a
// time), the last few one by one.
static inline void colour_span(uint32_t *out, int n, const __m128 *start, const colour_steps &steps)
{
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(opaque_black));
    // fixed_16(start * 255 + 0.5), the three channels at once.
    __m128i level = _mm_cvtps_epi32(_mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(start[0], _mm_set1_ps(255.0f)), _mm_setr_ps(0.5f, 0.5f, 0.5f, 0)),
        _mm_set1_ps(65536.0f)));
    const __m128i level_step = steps.level_step;
    int i = 0;
    if (n >= 4) {
        const __m128i four_steps = _mm_slli_epi32(level_step, 2);
        __m128i l1 = _mm_add_epi32(level, level_step);
        __m128i l2 = _mm_add_epi32(l1, level_step);
        __m128i l3 = _mm_add_epi32(l2, level_step);
        for (; i + 4 <= n; i += 4) {
            const __m128i words01 =
                _mm_packs_epi32(_mm_srai_epi32(level, 16), _mm_srai_epi32(l1, 16));
            const __m128i words23 = _mm_packs_epi32(_mm_srai_epi32(l2, 16), _mm_srai_epi32(l3, 16));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                             _mm_or_si128(_mm_packus_epi16(words01, words23), alpha));
            level = _mm_add_epi32(level, four_steps);
            l1 = _mm_add_epi32(l1, four_steps);
            l2 = _mm_add_epi32(l2, four_steps);
            l3 = _mm_add_epi32(l3, four_steps);
        }
    }
    for (; i < n; i++) {
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(level, 16), level);
        const __m128i bytes = _mm_packus_epi16(words, words);
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(bytes, alpha)));
        level = _mm_add_epi32(level, level_step);
    }
}

static inline uint32_t texel_at(const uint8_t *texels, uint32_t i, uint32_t j)
{
    uint32_t t;
    std::memcpy(&t, texels + 4 * (i + texture_size * j), 4);
    return t;
}

// The texture's rows below are found by shifting and masking the texel
// coordinate's fixed-point bits.
static_assert(texture_size == 256, "textured_span takes texel rows from a coordinate's bits");

// The texture filtered at (u, v), 16.16 fixed-point texels less half a
// texel, as far as weighting its two columns: the four nearest texels (the
// texture repeated) blended down, each channel rounded, then the left one
// times its weight across in channels 0-3 and the right one times its
// weight in 4-7; the two halves summed are the filtered texel (red, green,
// blue, alpha) in 1/256 of a level, at most 255 * 256.
static inline __m128i weighted_columns(const uint8_t *texels, uint32_t u, uint32_t v)
{
    constexpr uint32_t wrap = texture_size - 1;
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const uint32_t i0 = u >> 16 & wrap;
    const uint32_t row0 = v >> 8 & wrap * texture_size,
                   row1 = (row0 + texture_size) & wrap * texture_size;
    // Left texel in channels 0-3, right in 4-7; top row, then bottom.  The
    // pair is side by side in memory but where the texture repeats.
    __m128i top, bottom;
    if (i0 != wrap) {
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(texels + 4 * (i0 + row0)));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(texels + 4 * (i0 + row1)));
    } else {
        const uint32_t j0 = row0 / texture_size, j1 = row1 / texture_size;
        top = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texel_at(texels, i0, j0))),
                                 _mm_cvtsi32_si128(static_cast<int>(texel_at(texels, 0, j0))));
        bottom = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texel_at(texels, i0, j1))),
                                    _mm_cvtsi32_si128(static_cast<int>(texel_at(texels, 0, j1))));
    }
    top = _mm_unpacklo_epi8(top, zero);
    bottom = _mm_unpacklo_epi8(bottom, zero);
    const int wx = static_cast<int>(u >> 8 & 0xFF), wy = static_cast<int>(v >> 8 & 0xFF);
    // Down, then across: each sum is at most 255 * 256 + 128.
    const __m128i down_weight = _mm_set1_epi16(static_cast<int16_t>(wy));
    const __m128i column = _mm_srli_epi16(
        _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(top, _mm_sub_epi16(_mm_set1_epi16(256), down_weight)),
                          _mm_mullo_epi16(bottom, down_weight)),
            half),
        8);
    const __m128i across = _mm_set_epi16(
        static_cast<int16_t>(wx), static_cast<int16_t>(wx), static_cast<int16_t>(wx),
        static_cast<int16_t>(wx), static_cast<int16_t>(256 - wx), static_cast<int16_t>(256 - wx),
        static_cast<int16_t>(256 - wx), static_cast<int16_t>(256 - wx));
    return _mm_mullo_epi16(column, across);
}

// A textured block's attributes: three vectors, its colour (0 .. 1) and
// its fog (0 .. 1), each in the order the picture stores the channels
// (blue, green, red, then 0), and its texture coordinates in texels (u,
// v, 0, 0).
constexpr int textured_vectors = 3;

// The second lane of a vector.
static inline float second_lane(__m128 v)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}

// A textured triangle's step a pixel along a row, from the attributes'
// steps step[0 .. 2] (as textured_span takes them): the colour in 1/2^23
// of full and the fog in 1/65536 of a level, and the texture coordinates
// in 16.16 texels.  Made once a block for each of its triangles.
struct textured_steps {
    __m128i dc, df;
    uint32_t du, dv;
    explicit textured_steps(const __m128 *step)
        : dc(_mm_cvtps_epi32(_mm_mul_ps(step[0], _mm_set1_ps(8388608.0f)))),
          df(_mm_cvtps_epi32(
              _mm_mul_ps(_mm_mul_ps(step[1], _mm_set1_ps(255.0f)), _mm_set1_ps(65536.0f)))),
          du(texel_fixed(_mm_cvtss_f32(step[2]))),
          dv(texel_fixed(second_lane(step[2])))
    {
    }
};

// Writes n pixels of a textured block from its attributes at the first
// pixel, start[0 .. 2], each stepping by `steps` a pixel: the colour, the
// fog and the texture coordinates.  The texture is filtered between its four nearest texel
// centres with weights of 1/256 and repeated; the colour modulates it and
// the fog is added, each rounded to a level and the sum held to 255.  All in
// integers, four channels at a time, as a software rasteriser steps its
// spans: the colour stepped in 1/2^23 of full and the fog in 1/65536 of a
// level, then both held to their range and used at 1/32768 of full and
// 1/64 of a level.  Two pixels are finished side by side at a time (the
// second's values one step on, both stepped by two steps: the same 32-bit
// sums), the last one alone.
static void textured_span(const uint8_t *texels, uint32_t *out, int n, const __m128 *start,
                          const textured_steps &steps)
{
    // The fog starts with the half for rounding.
    __m128i c = _mm_cvtps_epi32(_mm_mul_ps(start[0], _mm_set1_ps(8388608.0f)));
    const __m128i dc = steps.dc;
    __m128i f = _mm_cvtps_epi32(_mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(start[1], _mm_set1_ps(255.0f)), _mm_setr_ps(0.5f, 0.5f, 0.5f, 0)),
        _mm_set1_ps(65536.0f)));
    const __m128i df = steps.df;
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i rounding = _mm_set1_epi16(32);  // half a level in 1/64 of one
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(opaque_black));
    // Texel centres lie half a texel in.
    uint32_t u = texel_fixed(_mm_cvtss_f32(start[2])) - 0x8000u,
             v = texel_fixed(second_lane(start[2])) - 0x8000u;
    const uint32_t du = steps.du, dv = steps.dv;
    int i = 0;
    if (n >= 2) {
        __m128i c1 = _mm_add_epi32(c, dc), f1 = _mm_add_epi32(f, df);
        const __m128i dc2 = _mm_add_epi32(dc, dc), df2 = _mm_add_epi32(df, df);
        for (; i + 2 <= n; i += 2) {
            const __m128i first = weighted_columns(texels, u, v);
            const __m128i second = weighted_columns(texels, u + du, v + dv);
            // The first pixel's filtered texel in channels 0-3, the
            // second's in 4-7; red, green, blue, alpha to blue, green,
            // red, alpha.
            const __m128i texel =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(first, second),
                                                           _mm_unpackhi_epi64(first, second)),
                                             half),
                               8);
            const __m128i ordered = _mm_shufflehi_epi16(
                _mm_shufflelo_epi16(texel, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
            // Colours (0 .. 32767 for 0 .. 1) and fogs (in 1/64 of a
            // level) of the two pixels, held as below.
            const __m128i colours =
                _mm_max_epi16(_mm_packs_epi32(_mm_srai_epi32(c, 8), _mm_srai_epi32(c1, 8)), zero);
            const __m128i fogs =
                _mm_max_epi16(_mm_packs_epi32(_mm_srai_epi32(f, 10), _mm_srai_epi32(f1, 10)), zero);
            const __m128i lit = _mm_srli_epi16(
                _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(ordered, 7), colours), rounding), 6);
            const __m128i two = _mm_packus_epi16(_mm_add_epi16(lit, _mm_srli_epi16(fogs, 6)), zero);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_or_si128(two, alpha));
            c = _mm_add_epi32(c, dc2);
            c1 = _mm_add_epi32(c1, dc2);
            f = _mm_add_epi32(f, df2);
            f1 = _mm_add_epi32(f1, df2);
            u += 2 * du;
            v += 2 * dv;
        }
    }
    for (; i < n; i++) {
        const __m128i weighted = weighted_columns(texels, u, v);
        const __m128i texel = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), half), 8);
        // Red, green, blue, alpha to blue, green, red, alpha.
        const __m128i ordered = _mm_shufflelo_epi16(texel, _MM_SHUFFLE(3, 0, 1, 2));
        // The colour (0 .. 32767 for 0 .. 1) in channels 0-3 and the fog
        // (in 1/64 of a level) in 4-7, each held at 0 and at the top of
        // its range: a value stepped along the run may pass its end a
        // little, and must not wrap.
        const __m128i held_values =
            _mm_max_epi16(_mm_packs_epi32(_mm_srai_epi32(c, 8), _mm_srai_epi32(f, 10)), zero);
        // The texel times the colour, rounded to a level as the GL stores
        // the textured quad, and the fog (which starts with its rounding
        // half) added, as the GL adds its layer.
        const __m128i lit = _mm_srli_epi16(
            _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(ordered, 7), held_values), rounding), 6);
        const __m128i fog_levels = _mm_srli_epi16(_mm_unpackhi_epi64(held_values, held_values), 6);
        const __m128i levels = _mm_packus_epi16(_mm_add_epi16(lit, fog_levels), zero);
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(levels, alpha)));
        c = _mm_add_epi32(c, dc);
        f = _mm_add_epi32(f, df);
        u += du;
        v += dv;
    }
}

// Fills the pixels of the block at (x, y), size units across, from V
// vectors of attributes interpolated between the corners (corner 0
// top-left, 1 top-right, 2 bottom-left, 3 bottom-right) over the two
// triangles either side of a diagonal: from top-left to bottom-right, or
// from bottom-left to top-right for a block that reaches past the grid, as
// the GL splits the quads it draws (the display draws those reaching past
// the grid apart, through the GL's clipper, which splits them the other
// way).  Each run of a row inside one triangle goes to span(out, n,
// start, steps): the attributes at its first pixel and the triangle's
// step a pixel, made once as a steps_type from the attributes' steps.
// Each lane is worked out as one float would be on its own.
template <int V, typename steps_type, typename span_fn>
static void fill_block(pixel_frame *f, const __m128 (&a)[4][V], int x, int y, int size,
                       span_fn span)
{
    const int c0 = f->first_column[x], c1 = f->first_column[x + size];
    const int r0 = f->first_row[y], r1 = f->first_row[y + size];
    if (c0 >= c1 || r0 >= r1) return;
    const float inv = 1.0f / static_cast<float>(size);
    // The planes of the triangles left and right of the diagonal, per unit
    // of fx across and fy down from the top-left corner.  Top-left to
    // bottom-right: left top-left, bottom-left, bottom-right; right
    // top-left, bottom-right, top-right.  Bottom-left to top-right: left
    // top-left, bottom-left, top-right; right bottom-left, bottom-right,
    // top-right.
    const bool rising = x + size > f->grid_w || y + size > f->grid_h;
    __m128 left_base[V], left_dx[V], left_dy[V], right_base[V], right_dx[V], right_dy[V];
    for (int k = 0; k < V; k++) {
        if (rising) {
            left_base[k] = a[0][k];
            left_dx[k] = _mm_sub_ps(a[1][k], a[0][k]);
            left_dy[k] = _mm_sub_ps(a[2][k], a[0][k]);
            right_base[k] = _mm_sub_ps(_mm_add_ps(a[2][k], a[1][k]), a[3][k]);
            right_dx[k] = _mm_sub_ps(a[3][k], a[2][k]);
            right_dy[k] = _mm_sub_ps(a[3][k], a[1][k]);
        } else {
            left_base[k] = a[0][k];
            left_dx[k] = _mm_sub_ps(a[3][k], a[2][k]);
            left_dy[k] = _mm_sub_ps(a[2][k], a[0][k]);
            right_base[k] = a[0][k];
            right_dx[k] = _mm_sub_ps(a[1][k], a[0][k]);
            right_dy[k] = _mm_sub_ps(a[3][k], a[1][k]);
        }
    }
    // Pixel centres lie grid_w / width units apart.
    const float fx_step = static_cast<float>(f->grid_w) / static_cast<float>(f->width) * inv;
    const float columns_a_unit = 1.0f / fx_step;
    __m128 left_step[V], right_step[V];
    for (int k = 0; k < V; k++) {
        left_step[k] = _mm_mul_ps(left_dx[k], _mm_set1_ps(fx_step));
        right_step[k] = _mm_mul_ps(right_dx[k], _mm_set1_ps(fx_step));
    }
    const steps_type left_steps(left_step), right_steps(right_step);
    const float *column_centre = f->column_centre.data();
    const float first_fx = (column_centre[c0] - static_cast<float>(x)) * inv;
    int split = c0;
    for (int r = r0; r < r1; r++) {
        const float fy = (f->row_centre[r] - static_cast<float>(y)) * inv;
        uint32_t *row = pixel_row(f, r);
        // The diagonal crosses this row at fx = fy (falling) or 1 - fy
        // (rising); pixels left of it take the left triangle.
        const float cross = rising ? 1 - fy : fy;
        // Guessed on the first row from the columns' spacing, on the
        // others where it crossed the row before (a column or two away),
        // then settled by the same test the pixels take.
        if (r == r0) {
            split = c0 + static_cast<int>((cross - first_fx) * columns_a_unit);
            split = split < c0 ? c0 : (split > c1 ? c1 : split);
        }
        while (split > c0 && (column_centre[split - 1] - static_cast<float>(x)) * inv >= cross) {
            split--;
        }
        while (split < c1 && (column_centre[split] - static_cast<float>(x)) * inv < cross) split++;
        // base + fy * dy + fx * dx, in that order.
        const __m128 down = _mm_set1_ps(fy);
        __m128 start[V];
        if (split > c0) {
            const __m128 across = _mm_set1_ps(first_fx);
            for (int k = 0; k < V; k++) {
                start[k] = _mm_add_ps(_mm_add_ps(left_base[k], _mm_mul_ps(down, left_dy[k])),
                                      _mm_mul_ps(across, left_dx[k]));
            }
            span(row + c0, split - c0, start, left_steps);
        }
        if (c1 > split) {
            const __m128 across = _mm_set1_ps((column_centre[split] - static_cast<float>(x)) * inv);
            for (int k = 0; k < V; k++) {
                start[k] = _mm_add_ps(_mm_add_ps(right_base[k], _mm_mul_ps(down, right_dy[k])),
                                      _mm_mul_ps(across, right_dx[k]));
            }
            span(row + split, c1 - split, start, right_steps);
        }
    }
}

// The block's pixels all one value.
static void fill_constant(pixel_frame *f, int x, int y, int size, uint32_t value)
{
    const int c0 = f->first_column[x], c1 = f->first_column[x + size];
    const int r0 = f->first_row[y], r1 = f->first_row[y + size];
    const __m128i four = _mm_set1_epi32(static_cast<int>(value));
    for (int r = r0; r < r1; r++) {
        uint32_t *out = pixel_row(f, r) + c0;
        const int n = c1 - c0;
        int p = 0;
        for (; p + 4 <= n; p += 4) _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p), four);
        if (p + 2 <= n) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + p), four);
            p += 2;
        }
        if (p < n) out[p] = value;
    }
}

// Each lane of v held to 0 .. 1, as held() holds one value.
static inline __m128 held_lanes(__m128 v)
{
    return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1));
}

// Four corner colours, each held to 0 .. 1, blended across the block.
static void fill_colours(pixel_frame *f, const vec3 (&corner)[4], int x, int y, int size)
{
    __m128 a[4][colour_vectors];
    for (int c = 0; c < 4; c++) {
        a[c][0] = held_lanes(_mm_setr_ps(corner[c].z, corner[c].y, corner[c].x, 0));
    }
    const int same = _mm_movemask_ps(_mm_cmpeq_ps(a[1][0], a[0][0])) &
                     _mm_movemask_ps(_mm_cmpeq_ps(a[2][0], a[0][0])) &
                     _mm_movemask_ps(_mm_cmpeq_ps(a[3][0], a[0][0]));
    if (same == 0xF) {
        // level() of each channel.
        const __m128i levels = _mm_cvttps_epi32(
            _mm_add_ps(_mm_mul_ps(a[0][0], _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
        const __m128i words = _mm_packs_epi32(levels, levels);
        const uint32_t value =
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        fill_constant(f, x, y, size, value | opaque_black);
        return;
    }
    fill_block<colour_vectors, colour_steps>(f, a, x, y, size, colour_span);
}

// What a textured block interpolates at a corner: its colour and its fog,
// each held to 0 .. 1, then its texture coordinates.
static void textured_values(const sample *s, __m128 (&values)[textured_vectors])
{
    values[0] = held_lanes(_mm_setr_ps(s->color.z, s->color.y, s->color.x, 0));
    values[1] = held_lanes(_mm_setr_ps(s->fog.z, s->fog.y, s->fog.x, 0));
    values[2] = _mm_setr_ps(s->u, s->v, 0, 0);
}

// A textured block: its texture, filtered, modulated by the corner
// colours, and then the fog added, each held to 0 .. 1 per corner and
// rounded to levels as the GL stores the textured quad and then adds its
// fog layer.
static void fill_textured(pixel_frame *f, const sample *const corner[4], int x, int y, int size)
{
    __m128 a[4][textured_vectors];
    for (int c = 0; c < 4; c++) textured_values(corner[c], a[c]);
    const uint8_t *texels = corner[0]->texels;
    fill_block<textured_vectors, textured_steps>(
        f, a, x, y, size,
        [texels](uint32_t *out, int n, const __m128 *start, const textured_steps &steps) {
            textured_span(texels, out, n, start, steps);
        });
}

uint32_t sample_pixel(const sample *s)
{
    if (s->texels) {
        __m128 values[textured_vectors];
        textured_values(s, values);
        const __m128 no_step[textured_vectors] = {_mm_setzero_ps(), _mm_setzero_ps(),
                                                  _mm_setzero_ps()};
        uint32_t pixel;
        textured_span(s->texels, &pixel, 1, values, textured_steps(no_step));
        return pixel;
    }
    return pack(level(held(s->color.x + s->fog.x)), level(held(s->color.y + s->fog.y)),
                level(held(s->color.z + s->fog.z)));
}

void pack_pixels(const float red[4], const float green[4], const float blue[4], uint32_t out[4])
{
    const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const auto levels = [&](const float *v) {
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(held_lanes(_mm_loadu_ps(v)), scale), half));
    };
    const __m128i pixels =
        _mm_or_si128(_mm_or_si128(_mm_set1_epi32(static_cast<int>(opaque_black)),
                                  _mm_slli_epi32(levels(red), 16)),
                     _mm_or_si128(_mm_slli_epi32(levels(green), 8), levels(blue)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), pixels);
}

int leaf_block_quads(const sample *s00, const sample *s10, const sample *s01, const sample *s11)
{
    const uint8_t *texels = s00->texels;
    if (texels && s10->texels == texels && s01->texels == texels && s11->texels == texels) return 1;
    return !s00->texels && !s10->texels && !s01->texels && !s11->texels ? 1 : 0;
}

int fill_leaf_block(pixel_frame *frame, const sample *s00, const sample *s10, const sample *s01,
                    const sample *s11, int x, int y, int size)
{
    const sample *const corner[4] = {s00, s10, s01, s11};
    const uint8_t *texels = s00->texels;
    if (texels && s10->texels == texels && s01->texels == texels && s11->texels == texels) {
        fill_textured(frame, corner, x, y, size);
        return 1;
    }
    vec3 colours[4];
    const bool untextured = !s00->texels && !s10->texels && !s01->texels && !s11->texels;
    for (int c = 0; c < 4; c++) {
        const sample *s = corner[c];
        colours[c] = untextured
                         ? vec3{s->fog.x + s->color.x, s->fog.y + s->color.y, s->fog.z + s->color.z}
                         : resolve_sample_color(s);
    }
    fill_colours(frame, colours, x, y, size);
    return untextured ? 1 : 0;
}
