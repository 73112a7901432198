// Leaf blocks written into a window-sized picture in software, shaded as
// the GL shades the quads of the vertex batches.

#include "recon/pixel_fill.h"

#include <cmath>

#include "recon/block_walk.h"

pixel_frame *leaf_fill = nullptr;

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

static inline float held(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Fills the pixels of the block at (x, y), size units across, with the
// values shade() makes of N attributes interpolated between the corners
// (corner 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) over
// the two triangles either side of a diagonal: from top-left to
// bottom-right, or from bottom-left to top-right for a block that reaches
// past the grid, as the GL splits the quads it draws (the display draws
// those reaching past the grid apart, through the GL's clipper, which
// splits them the other way).
template <int N, typename shade_fn>
static void fill_block(pixel_frame *f, const float (&a)[4][N], int x, int y, int size,
                       shade_fn shade)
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
    float left_base[N], left_dx[N], left_dy[N], right_base[N], right_dx[N], right_dy[N];
    for (int k = 0; k < N; k++) {
        if (rising) {
            left_base[k] = a[0][k];
            left_dx[k] = a[1][k] - a[0][k];
            left_dy[k] = a[2][k] - a[0][k];
            right_base[k] = a[2][k] + a[1][k] - a[3][k];
            right_dx[k] = a[3][k] - a[2][k];
            right_dy[k] = a[3][k] - a[1][k];
        } else {
            left_base[k] = a[0][k];
            left_dx[k] = a[3][k] - a[2][k];
            left_dy[k] = a[2][k] - a[0][k];
            right_base[k] = a[0][k];
            right_dx[k] = a[1][k] - a[0][k];
            right_dy[k] = a[3][k] - a[1][k];
        }
    }
    const float *column_centre = f->column_centre.data();
    for (int r = r0; r < r1; r++) {
        const float fy = (f->row_centre[r] - static_cast<float>(y)) * inv;
        uint32_t *row = f->pixels.data() + static_cast<size_t>(f->height - 1 - r) * f->width;
        float left_row[N], right_row[N];
        for (int k = 0; k < N; k++) {
            left_row[k] = left_base[k] + fy * left_dy[k];
            right_row[k] = right_base[k] + fy * right_dy[k];
        }
        // The diagonal crosses this row at fx = fy (falling) or 1 - fy
        // (rising); pixels left of it take the left triangle.
        const float cross = rising ? 1 - fy : fy;
        int split = c0;
        while (split < c1 && (column_centre[split] - static_cast<float>(x)) * inv < cross) split++;
        for (int p = c0; p < split; p++) {
            const float fx = (column_centre[p] - static_cast<float>(x)) * inv;
            float v[N];
            for (int k = 0; k < N; k++) v[k] = left_row[k] + fx * left_dx[k];
            row[p] = shade(v);
        }
        for (int p = split; p < c1; p++) {
            const float fx = (column_centre[p] - static_cast<float>(x)) * inv;
            float v[N];
            for (int k = 0; k < N; k++) v[k] = right_row[k] + fx * right_dx[k];
            row[p] = shade(v);
        }
    }
}

// The block's pixels all one value.
static void fill_constant(pixel_frame *f, int x, int y, int size, uint32_t value)
{
    const int c0 = f->first_column[x], c1 = f->first_column[x + size];
    const int r0 = f->first_row[y], r1 = f->first_row[y + size];
    for (int r = r0; r < r1; r++) {
        uint32_t *row = f->pixels.data() + static_cast<size_t>(f->height - 1 - r) * f->width;
        for (int p = c0; p < c1; p++) row[p] = value;
    }
}

// Four corner colours, each held to 0 .. 1, blended across the block.
static void fill_colours(pixel_frame *f, const vec3 (&corner)[4], int x, int y, int size)
{
    float a[4][3];
    for (int c = 0; c < 4; c++) {
        a[c][0] = held(corner[c].x);
        a[c][1] = held(corner[c].y);
        a[c][2] = held(corner[c].z);
    }
    bool one_colour = true;
    for (int c = 1; c < 4; c++) {
        for (int k = 0; k < 3; k++) one_colour = one_colour && a[c][k] == a[0][k];
    }
    if (one_colour) {
        fill_constant(f, x, y, size, pack(level(a[0][0]), level(a[0][1]), level(a[0][2])));
        return;
    }
    fill_block(f, a, x, y, size,
               [](const float *v) { return pack(level(v[0]), level(v[1]), level(v[2])); });
}

// The texel block's colour at (u, v) in texels, filtered between the four
// nearest texels' centres and repeated past the block's edges, on 0 .. 255.
static inline void filtered_texel(const uint8_t *texels, float u, float v, float rgb[3])
{
    float x = u - 0.5f, y = v - 0.5f;
    // Far from the block the texel is taken from its origin, as nothing
    // finer is left in a float there.
    if (!(std::fabs(x) < 16777216.0f)) x = 0;
    if (!(std::fabs(y) < 16777216.0f)) y = 0;
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    const int i0 = static_cast<int>(fx) & (texture_size - 1), i1 = (i0 + 1) & (texture_size - 1);
    const int j0 = static_cast<int>(fy) & (texture_size - 1), j1 = (j0 + 1) & (texture_size - 1);
    const uint8_t *t00 = texels + 4 * (i0 + texture_size * j0);
    const uint8_t *t10 = texels + 4 * (i1 + texture_size * j0);
    const uint8_t *t01 = texels + 4 * (i0 + texture_size * j1);
    const uint8_t *t11 = texels + 4 * (i1 + texture_size * j1);
    const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
    for (int k = 0; k < 3; k++) {
        rgb[k] = w00 * t00[k] + w10 * t10[k] + w01 * t01[k] + w11 * t11[k];
    }
}

// The textured fill's pixel from its interpolated values: colour (0 .. 1)
// in v[0 .. 2], fog in v[3 .. 5], texture coordinates in v[6 .. 7].
static inline uint32_t textured_pixel(const uint8_t *texels, const float *v)
{
    float t[3];
    filtered_texel(texels, v[6], v[7], t);
    uint32_t out[3];
    for (int k = 0; k < 3; k++) {
        const uint32_t sum = static_cast<uint32_t>(v[k] * t[k] + 0.5f) + level(v[3 + k]);
        out[k] = sum > 255 ? 255 : sum;
    }
    return pack(out[0], out[1], out[2]);
}

// A textured block: its texture, filtered, modulated by the corner
// colours, and then the fog added, each held to 0 .. 1 per corner and
// rounded to levels as the GL stores the textured quad and then adds its
// fog layer.
static void fill_textured(pixel_frame *f, const sample *const corner[4], int x, int y, int size)
{
    float a[4][8];
    for (int c = 0; c < 4; c++) {
        const sample *s = corner[c];
        const float values[8] = {held(s->color.x),
                                 held(s->color.y),
                                 held(s->color.z),
                                 held(s->fog.x),
                                 held(s->fog.y),
                                 held(s->fog.z),
                                 s->u,
                                 s->v};
        for (int k = 0; k < 8; k++) a[c][k] = values[k];
    }
    const uint8_t *texels = corner[0]->texels;
    fill_block(f, a, x, y, size, [texels](const float *v) { return textured_pixel(texels, v); });
}

uint32_t sample_pixel(const sample *s)
{
    if (s->texels) {
        const float v[8] = {held(s->color.x),
                            held(s->color.y),
                            held(s->color.z),
                            held(s->fog.x),
                            held(s->fog.y),
                            held(s->fog.z),
                            s->u,
                            s->v};
        return textured_pixel(s->texels, v);
    }
    return pack(level(held(s->color.x + s->fog.x)), level(held(s->color.y + s->fog.y)),
                level(held(s->color.z + s->fog.z)));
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
