// The block walk with its sample cache and candidate sets, and quad
// emission into the vertex batches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "tests/support/trace_scenes.h"
#include "trace/object_pool.h"
#include "trace/primary.h"

namespace {

// What the drawing hooks were asked to do.
struct flush_record {
    int slot;
    int count;
    int texture_id;
};
std::vector<flush_record> flushes;
struct mixed_record {
    vec3 colors[4];
    int x, y, size;
};
std::vector<mixed_record> mixed_quads;

void record_flush(int slot)
{
    flushes.push_back(
        flush_record{slot, test_batches.count[slot], test_batches.overflow_texture_id});
}

void record_mixed(const vec3 colors[4], int x, int y, int size)
{
    mixed_quads.push_back(mixed_record{{colors[0], colors[1], colors[2], colors[3]}, x, y, size});
}

class reconstruction : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_trace_scene();
        view.fog_start = 1000;
        flushes.clear();
        mixed_quads.clear();
        flush_batch = record_flush;
        draw_mixed_colors = record_mixed;
        backdrop = scene_material("backdrop", vec3{0.5f, 0.5f, 0.5f}, 1);
    }
    void TearDown() override
    {
        reset_scene_state();
        flush_batch = nullptr;
        draw_mixed_colors = nullptr;
    }

    // A wall z = 10 facing the camera fills the whole view.
    int add_wall() { return add_plane(vec3{0, 0, -1}, -10, backdrop); }

    void walk_frame()
    {
        reset_batches(&test_batches);
        walk_figures figures = trace_frame_blocks(&view, &batches_output);
        traced_points = figures.traced_points;
        leaf_blocks = figures.leaf_blocks;
    }

    // The sample of a corner point in this frame.
    const sample *corner_sample(int x, int y)
    {
        uint32_t entry = sample_cache[y * walk_cache_stride(&view) + x];
        return entry == no_sample ? nullptr : &sample_table[entry];
    }

    frame_view view = start_view();
    int traced_points = 0, leaf_blocks = 0;  // the last walk_frame's
    material *backdrop = nullptr;
};

void expect_color(const float *c, vec3 expected)
{
    EXPECT_FLOAT_EQ(c[0], expected.x);
    EXPECT_FLOAT_EQ(c[1], expected.y);
    EXPECT_FLOAT_EQ(c[2], expected.z);
}

// A uniform view costs the corners of the top-level blocks and one quad
// each; blocks at the right and bottom edges reach past the grid.
TEST_F(reconstruction, a_uniform_view_traces_only_block_corners)
{
    add_wall();
    const struct {
        int width, height, quality;
        int traced, leaves;
    } cases[] = {
        {256, 256, 8, 1089, 1024}, {100, 100, 8, 196, 169}, {256, 200, 8, 858, 800},
        {10, 10, 3, 25, 16},       {16, 16, 0, 289, 256},   {16, 16, -4, 289, 256},
        {256, 256, 16, 289, 256},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " quality " << c.quality);
        view.block_edge = c.quality;
        size_view(&view, c.width, c.height);
        walk_frame();
        EXPECT_EQ(traced_points, c.traced);
        EXPECT_EQ(sample_count, c.traced);
        EXPECT_EQ(leaf_blocks, c.leaves);
        EXPECT_EQ(test_batches.untextured_quads, c.leaves);
        EXPECT_EQ(test_batches.count[untextured_slot], 4 * c.leaves);
        EXPECT_TRUE(mixed_quads.empty());
        EXPECT_TRUE(flushes.empty());
    }

    // Grid 100, edge 8: the last column of blocks spans 96 .. 104, and the
    // corner points up to 104 have cache entries of their own.
    view.block_edge = 8;
    size_view(&view, 100, 100);
    walk_frame();
    EXPECT_EQ(walk_cache_stride(&view), 105);
    ASSERT_NE(corner_sample(104, 104), nullptr);
    ASSERT_NE(corner_sample(104, 0), nullptr);
    EXPECT_NE(corner_sample(104, 0), corner_sample(0, 104));
    float right_edge = 0;
    for (int n = 0; n < test_batches.count[untextured_slot]; n++) {
        right_edge = std::fmax(right_edge, test_batches.untextured.vertices[3 * n]);
    }
    EXPECT_EQ(right_edge, 104.0f);
}

// Nothing in view: every corner misses, and each block is one leaf in the
// fog colour.
TEST_F(reconstruction, an_empty_view_is_fog)
{
    view.fog_color = vec3{0.1f, 0.2f, 0.3f};
    walk_frame();
    EXPECT_EQ(traced_points, 1089);
    EXPECT_EQ(leaf_blocks, 1024);
    for (int i = 0; i < sample_count; i++) ASSERT_EQ(sample_table[i].identity, miss_identity);
    for (int n = 0; n < test_batches.count[untextured_slot]; n++) {
        expect_color(&test_batches.untextured.colors[3 * n], view.fog_color);
    }
}

// Every block whose corners differ is split, down to edge 1; the leaves
// tile the grid exactly.  A small ball in front of the wall shows its
// outline with leaves of every size.
TEST_F(reconstruction, blocks_split_down_to_one_unit_and_tile_the_grid)
{
    add_wall();
    add_sphere(vec3{0, 0, 5}, 0.3f, backdrop);
    walk_frame();
    std::map<int, int> sizes;
    long area = 0;
    for (int n = 0; n < test_batches.count[untextured_slot]; n += 4) {
        const float *v = &test_batches.untextured.vertices[3 * n];
        int size = static_cast<int>(v[6] - v[0]);
        ASSERT_EQ(v[4] - v[1], size);  // square
        sizes[size]++;
        area += static_cast<long>(size) * size;
    }
    EXPECT_EQ(area, 256L * 256);
    EXPECT_EQ(sizes.size(), 4u);
    EXPECT_GT(sizes[1], 0);
    EXPECT_GT(sizes[2], 0);
    EXPECT_GT(sizes[4], 0);
    EXPECT_GT(sizes[8], 0);
    EXPECT_EQ(leaf_blocks, test_batches.untextured_quads);
    EXPECT_GT(traced_points, 1089);
}

// A block edge that is no power of two cannot be halved into squares: a
// block that must split is covered with power-of-two squares instead, so
// the leaves, drawn as squares, still cover every cell of the walked area
// exactly once.
TEST_F(reconstruction, other_block_edges_split_into_squares_that_tile_the_grid)
{
    add_wall();
    add_sphere(vec3{0, 0, 5}, 1.5f, backdrop);  // about 16 cells round the centre
    size_view(&view, 64, 64);
    for (int quality : {3, 6, 12, 40}) {
        SCOPED_TRACE(::testing::Message() << "quality " << quality);
        view.block_edge = quality;
        walk_frame();
        const int extent = (64 + quality - 1) / quality * quality;
        std::vector<int> cover(static_cast<size_t>(extent) * extent, 0);
        for (int n = 0; n < test_batches.count[untextured_slot]; n += 4) {
            const float *v = &test_batches.untextured.vertices[3 * n];
            int x = static_cast<int>(v[0]), y = static_cast<int>(v[1]);
            int size = static_cast<int>(v[6] - v[0]);
            ASSERT_EQ(v[4] - v[1], size);  // square
            ASSERT_TRUE(x >= 0 && y >= 0 && x + size <= extent && y + size <= extent);
            for (int cy = y; cy < y + size; cy++) {
                for (int cx = x; cx < x + size; cx++) cover[cy * extent + cx]++;
            }
        }
        EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), extent * extent);
        EXPECT_GT(leaf_blocks, (extent / quality) * (extent / quality));
        EXPECT_EQ(leaf_blocks, test_batches.untextured_quads);
    }
}

// Corners that see one object but whose colours differ by more than
// max_corner_spread split the block: a lit wall whose light falls off
// steeply across the block is refined, the same wall seen unlit is one
// quad.
TEST_F(reconstruction, corners_of_very_different_color_split_their_block)
{
    size_view(&view, 8, 8);
    add_wall();
    float sx = view.half_width, sy = view.half_height;
    set_light(0, vec3{10 * sx, 10 * sy, 9}, vec3{30, 30, 30});
    walk_frame();
    EXPECT_EQ(corner_sample(0, 0)->identity, corner_sample(8, 8)->identity);
    EXPECT_GT(corner_sample(8, 8)->color.x - corner_sample(0, 0)->color.x, max_corner_spread);
    EXPECT_GT(traced_points, 4);

    backdrop->self_ilum = 0;
    walk_frame();
    EXPECT_EQ(traced_points, 4);
    EXPECT_EQ(leaf_blocks, 1);
}

// A shadow that covers one corner of an otherwise uniform block splits it:
// the shadow signature is part of the identity.  Without it
// ("-badshadows") the block splits all the same, since the ball lies
// between the light and the wall inside it.  The backdrop takes a tenth
// of its light, so the shadow darkens it by less than the colour
// difference that splits a block by itself.
TEST_F(reconstruction, a_shadowed_corner_splits_its_block)
{
    size_view(&view, 8, 8);
    backdrop->self_ilum = 0.1f;
    int wall = add_wall();
    // Corner (8, 8) sees the wall at (10 sx, 10 sy, 10); a light straight
    // in front of that point and a small ball just off the wall.
    float sx = view.half_width, sy = view.half_height;
    set_light(0, vec3{10 * sx, 10 * sy, 0}, vec3{100, 100, 100});
    int ball = add_sphere(vec3{10 * sx, 10 * sy, 9}, 0.05f, backdrop);

    walk_frame();
    EXPECT_EQ(corner_sample(8, 8)->identity, static_cast<uint32_t>(wall | ball << 24));
    EXPECT_EQ(corner_sample(0, 0)->identity, static_cast<uint32_t>(wall));
    EXPECT_GT(traced_points, 4);
    EXPECT_GE(leaf_blocks, 4);

    backdrop->shadow_ids = 0;
    walk_frame();
    EXPECT_EQ(corner_sample(8, 8)->identity, static_cast<uint32_t>(wall));
    EXPECT_GT(traced_points, 4);
    EXPECT_GE(leaf_blocks, 4);
}

// A corner shared with an earlier block is not traced again.
TEST_F(reconstruction, shared_corners_are_reused)
{
    add_wall();
    float sx = (8 - 128) * view.half_width / 128, sy = (8 - 128) * view.half_height / 128;
    set_light(0, vec3{10 * sx, 10 * sy, 0}, vec3{100, 100, 100});
    int ball = add_sphere(vec3{10 * sx, 10 * sy, 9}, 0.05f, backdrop);

    reset_batches(&test_batches);
    reset_sample_cache(&view);
    block_candidates *block = &walk_candidates;
    reset_block_candidates(block);
    trace_block(&view, &batches_output, 0, 0, 8, 8, block);
    const sample *shared = corner_sample(8, 8);
    ASSERT_EQ(shared->occluder_count, 1);
    ASSERT_EQ(shared->occluders[0], ball);
    int samples_before = sample_count;

    reset_block_candidates(block);
    trace_block(&view, &batches_output, 8, 0, 16, 8, block);
    EXPECT_EQ(corner_sample(8, 8), shared);
    EXPECT_GT(sample_count, samples_before + 1);
}

// Every grid point traced (edge 1): more samples than 16-bit indices could
// name, and more quads than one batch holds, so the batch is drawn once
// early and refilled.
TEST_F(reconstruction, a_fully_refined_frame_keeps_every_sample_and_quad)
{
    add_wall();
    view.block_edge = 1;
    walk_frame();
    EXPECT_EQ(traced_points, 257 * 257);
    EXPECT_EQ(sample_count, 257 * 257);
    EXPECT_EQ(corner_sample(256, 256), &sample_table[257 * 257 - 1]);
    EXPECT_EQ(leaf_blocks, 65536);
    EXPECT_EQ(test_batches.untextured_quads, 65536);
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].slot, untextured_slot);
    EXPECT_EQ(flushes[0].count, batch_vertices);
    EXPECT_EQ(test_batches.count[untextured_slot], batch_vertices);
}

// A textured wall traced at every grid point: its 65536 quads pass through
// its texture batch 4096 at a time, and their fog layer through its own
// batch in two fillings.
TEST_F(reconstruction, full_batches_are_drawn_early_at_their_own_size)
{
    static uint8_t texels[texel_block_bytes];
    material *textured = scene_material("textured", vec3{1, 1, 1}, 0);
    textured->texture = texels;
    textured->texture_id = 7;
    add_plane(vec3{0, 0, -1}, -10, textured);
    view.block_edge = 1;
    walk_frame();
    int texture_flushes = 0, fog_flushes = 0;
    for (const flush_record &f : flushes) {
        if (f.slot == 7) {
            texture_flushes++;
            EXPECT_EQ(f.count, texture_batch_vertices);
        } else {
            EXPECT_EQ(f.slot, fog_layer_slot);
            EXPECT_EQ(f.count, batch_vertices);
            fog_flushes++;
        }
    }
    EXPECT_EQ(texture_flushes, 65536 * 4 / texture_batch_vertices - 1);
    EXPECT_EQ(test_batches.count[7], texture_batch_vertices);
    EXPECT_EQ(fog_flushes, 1);
    EXPECT_EQ(test_batches.count[fog_layer_slot], batch_vertices);
    EXPECT_EQ(test_batches.count[untextured_slot], 0);
}

// A textured ball in front of the untextured wall: whole textured leaves
// go to the ball's texture batch (with their fog layer in its own), and
// the edge-1 leaves on its outline, whose corners disagree, are
// drawn at once.
TEST_F(reconstruction, leaves_are_textured_untextured_or_mixed)
{
    static uint8_t texels[texel_block_bytes];
    add_wall();
    material *textured = scene_material("textured", vec3{1, 1, 1}, 0);
    textured->texture = texels;
    textured->texture_id = 5;
    add_sphere(vec3{0, 0, 5}, 1, textured);
    walk_frame();

    int textured_quads = test_batches.count[5] / 4;
    int mixed = static_cast<int>(mixed_quads.size());
    EXPECT_GT(textured_quads, 0);
    EXPECT_GT(mixed, 0);
    for (const auto &m : mixed_quads) EXPECT_EQ(m.size, 1);
    EXPECT_EQ(leaf_blocks, test_batches.untextured_quads + mixed);
    for (int b = 0; b < texture_batches; b++) {
        if (b != 5) {
            EXPECT_EQ(test_batches.count[b], 0);
        }
    }
}

sample make_sample(vec3 fog, vec3 color)
{
    sample s{};
    s.fog = fog;
    s.color = color;
    return s;
}

TEST_F(reconstruction, untextured_quads_add_fog_and_color_per_corner)
{
    sample s00 = make_sample({0.1f, 0.1f, 0.1f}, {0.5f, 0, 0});
    sample s10 = make_sample({0, 0, 0}, {0, 1, 0});
    sample s01 = make_sample({0, 0, 0}, {0, 0, 1});
    sample s11 = make_sample({0, 0, 0.5f}, {1, 1, 0});
    emit_untextured_quad(&test_batches, &s00, &s10, &s01, &s11, 16, 24, 8);
    ASSERT_EQ(test_batches.count[untextured_slot], 4);
    // Top-left, bottom-left, bottom-right, top-right.
    const float positions[4][2] = {{16, 24}, {16, 32}, {24, 32}, {24, 24}};
    const vec3 colors[4] = {{0.6f, 0.1f, 0.1f}, {0, 0, 1}, {1, 1, 0.5f}, {0, 1, 0}};
    for (int n = 0; n < 4; n++) {
        EXPECT_EQ(test_batches.untextured.vertices[3 * n], positions[n][0]);
        EXPECT_EQ(test_batches.untextured.vertices[3 * n + 1], positions[n][1]);
        EXPECT_EQ(test_batches.untextured.vertices[3 * n + 2], 0.0f);
        expect_color(&test_batches.untextured.colors[3 * n], colors[n]);
    }
    for (int b = 0; b < texture_batches; b++) EXPECT_EQ(test_batches.count[b], 0);
}

TEST_F(reconstruction, textured_quads_fill_their_batch_and_the_fog_layer)
{
    static uint8_t texels[texel_block_bytes];
    sample s[4];
    for (int i = 0; i < 4; i++) {
        s[i] = make_sample({0.1f * i, 0, 0}, {1, 0.5f, 0.25f * i});
        s[i].texels = texels;
        s[i].texture_id = 3;
        s[i].u = 64.0f * i;
        s[i].v = 512 + 32.0f * i;
    }
    emit_textured_quad(&test_batches, &s[0], &s[1], &s[2], &s[3], 2.5f, 3, 1);
    EXPECT_EQ(test_batches.count[3], 4);
    EXPECT_EQ(test_batches.count[fog_layer_slot], 4);
    EXPECT_EQ(test_batches.count[untextured_slot], 0);
    EXPECT_EQ(test_batches.untextured_quads, 1);
    // Vertex order s00, s01, s11, s10.
    const int order[4] = {0, 2, 3, 1};
    for (int n = 0; n < 4; n++) {
        const sample &c = s[order[n]];
        expect_color(&test_batches.texture[3].colors[3 * n], c.color);
        EXPECT_FLOAT_EQ(test_batches.texture[3].texcoords[2 * n], c.u / 256);
        EXPECT_FLOAT_EQ(test_batches.texture[3].texcoords[2 * n + 1], c.v / 256);
        expect_color(&test_batches.fog_layer.colors[3 * n], c.fog);
        EXPECT_EQ(test_batches.texture[3].vertices[3 * n], test_batches.fog_layer.vertices[3 * n]);
    }
    EXPECT_EQ(test_batches.texture[3].vertices[0], 2.5f);
    EXPECT_EQ(test_batches.texture[3].vertices[6], 3.5f);
}

// Names 1..19 have their own batch; any other name shares batch 0, which
// is drawn before it changes hands.
TEST_F(reconstruction, texture_names_choose_batches)
{
    static uint8_t texels[texel_block_bytes];
    const struct {
        int name;
        int slot;
        int flushed;  // batch 0 drawn before this quad, with this name bound
    } steps[] = {{19, 19, 0}, {25, 0, 0}, {25, 0, 0}, {1, 1, 0}, {30, 0, 25}, {0, 0, 30}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        size_t before = flushes.size();
        int count_before = test_batches.count[step.slot];
        sample s = make_sample({0, 0, 0}, {1, 1, 1});
        s.texels = texels;
        s.texture_id = step.name;
        emit_textured_quad(&test_batches, &s, &s, &s, &s, 0, 0, 1);
        if (step.flushed) {
            ASSERT_EQ(flushes.size(), before + 1);
            EXPECT_EQ(flushes.back().slot, 0);
            EXPECT_EQ(flushes.back().texture_id, step.flushed);
            EXPECT_EQ(test_batches.count[0], 4);
        } else {
            EXPECT_EQ(flushes.size(), before);
            EXPECT_EQ(test_batches.count[step.slot], count_before + 4);
        }
        if (step.slot == 0) {
            EXPECT_EQ(test_batches.overflow_texture_id, step.name);
        }
    }
}

TEST_F(reconstruction, resolved_colors_take_the_nearest_texel)
{
    static uint8_t texels[texel_block_bytes];
    auto set_texel = [](int column, int row, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t *t = &texels[4 * (column + 256 * row)];
        t[0] = r;
        t[1] = g;
        t[2] = b;
    };
    set_texel(0, 0, 128, 64, 255);
    set_texel(44, 255, 255, 0, 51);

    const struct {
        const char *what;
        vec3 fog, color;
        int textured;
        float u, v;
        vec3 expected;
    } cases[] = {
        {"no texture", {0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 2}, 0, 0, 0, {0.6f, 0.7f, 2.3f}},
        {"texel (0, 0)", {0, 0, 0}, {1, 1, 1}, 1, 0.9f, 0.5f, {128 / 255.0f, 64 / 255.0f, 1}},
        {"u 300.7 v -1.2 wrap to (44, 255)",
         {0, 0.5f, 0},
         {1, 1, 0.5f},
         1,
         300.7f,
         -1.2f,
         {1, 0.5f, 0.1f}},
        {"u 256 wraps to 0", {0, 0, 0}, {1, 1, 1}, 1, 256, 0, {128 / 255.0f, 64 / 255.0f, 1}},
        {"far out of range reads texel 0",
         {0, 0, 0},
         {1, 1, 1},
         1,
         1e20f,
         NAN,
         {128 / 255.0f, 64 / 255.0f, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sample s = make_sample(c.fog, c.color);
        s.texels = c.textured ? texels : nullptr;
        s.u = c.u;
        s.v = c.v;
        vec3 r = resolve_sample_color(&s);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.z, c.expected.z);
    }

    // A mixed block draws the resolved colours at once, in vertex order,
    // and adds nothing to any batch.
    sample plain = make_sample({0, 0, 0}, {0.25f, 0.5f, 1});
    sample textured = make_sample({0, 0, 0}, {1, 1, 1});
    textured.texels = texels;
    draw_mixed_quad(&textured, &plain, &plain, &plain, 40, 48, 1);
    ASSERT_EQ(mixed_quads.size(), 1u);
    EXPECT_EQ(mixed_quads[0].x, 40);
    EXPECT_EQ(mixed_quads[0].y, 48);
    EXPECT_EQ(mixed_quads[0].size, 1);
    EXPECT_FLOAT_EQ(mixed_quads[0].colors[0].x, 128 / 255.0f);
    EXPECT_FLOAT_EQ(mixed_quads[0].colors[1].y, 0.5f);
    for (int b = 0; b < batch_slots; b++) EXPECT_EQ(test_batches.count[b], 0);
}

}  // namespace
