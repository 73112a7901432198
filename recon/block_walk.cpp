// The adaptive block walk, with the per-frame sample table and corner cache
// it fills.

#include "recon/block_walk.h"

#include <immintrin.h>

#include <algorithm>

#include "recon/batches.h"
#include "recon/pixel_edges.h"
#include "recon/pixel_fill.h"
#include "recon/walk_threads.h"
#include "scene/camera.h"
#include "scene/settings.h"
#include "trace/check.h"
#include "trace/primary.h"
#include "trace/ray_packet.h"
#include "trace/spatial_index.h"
#include "trace/trace_grid.h"

sample sample_table[max_samples];
int sample_count = 0;
uint32_t sample_cache[max_corner_points];
block_candidates walk_candidates;

// The frame walk's own tables, in the walker form the walk functions take.
static block_walker frame_walker = {nullptr,      nullptr, 1, sample_table, &sample_count,
                                    sample_cache, 0,       0, nullptr};

// The grid extent the walk covers on one axis: the grid held to
// 0 .. max_grid_edge.
static int walked_extent(int grid_size)
{
    if (grid_size < 0) return 0;
    if (grid_size > max_grid_edge) return max_grid_edge;
    return grid_size;
}

static int round_up(int value, int edge) { return (value + edge - 1) / edge * edge; }

void walk_extent(const frame_view *view, int *width, int *height)
{
    *width = walked_extent(view->grid_width);
    *height = walked_extent(view->grid_height);
}

int walk_cache_stride(const frame_view *view)
{
    return round_up(walked_extent(view->grid_width), view->block_edge) + 1;
}

// Empties the cache entries of every corner point this frame's walk can
// reach, 0 .. X by 0 .. Y with the grid rounded up to whole blocks (the
// rest of the cache is not read this frame), and the sample table.  Fixes
// the cache layout for the frame: rows of walk_cache_stride points.
void reset_sample_cache(const frame_view *view)
{
    int edge = view->block_edge;
    int corner_height = round_up(walked_extent(view->grid_height), edge);
    const int cache_stride = walk_cache_stride(view);
    frame_walker.cache_stride = cache_stride;
    int used = cache_stride * (corner_height + 1);
    for (int i = 0; i < used; i++) sample_cache[i] = no_sample;
    sample_count = 0;
}

// Called right before tracing a point: its sample is the walker's next
// record, and its cache entry names it.  Every corner point is traced at
// most once by a walker in a frame and has a record of its own, so the
// table never runs out.
static sample *allocate_walker_sample(block_walker *walker, int x, int y)
{
    int *count = walker->sample_count;
    CHECK_LT(*count, max_samples);
    int index = (*count)++;
    walker->cache[y * walker->cache_stride + x] = static_cast<uint32_t>(index);
    return &walker->samples[index];
}

sample *allocate_sample(int x, int y) { return allocate_walker_sample(&frame_walker, x, y); }

void (*record_leaf_block)(int x, int y, int size, int reason) = nullptr;

static void walk_block(block_walker *walker, int x0, int y0, int x1, int y1,
                       block_candidates *block, int reason);

// The unit directions of the four corner rays of the block (x0, y0) ..
// (x1, y1), and the block's pyramid of view that they span from the eye.
static void corner_directions(const frame_view *view, int x0, int y0, int x1, int y1, vec3 edge[4])
{
    edge[0] = primary_ray_direction(view, x0, y0);
    edge[1] = primary_ray_direction(view, x1, y0);
    edge[2] = primary_ray_direction(view, x0, y1);
    edge[3] = primary_ray_direction(view, x1, y1);
}

static void block_pyramid(const frame_view *view, int x0, int y0, int x1, int y1, vec3 edge[4],
                          view_pyramid *p)
{
    corner_directions(view, x0, y0, x1, y1, edge);
    make_view_pyramid(view->eye, edge, INFINITY, p);
}

// Top-level blocks gather their candidates from a group of them, about
// this many grid cells on a side: the whole-scene search and the occluder
// lists toward the lights are made once for the group's pyramid, and each
// block of it narrows the group's list to its own.
static const int group_cells = 32;

// The end of the top-level blocks of the given edge that start in
// start .. end - 1.
static int blocks_end(int start, int end, int edge) { return start + round_up(end - start, edge); }

// Walks the top-level blocks of the given edge whose columns start in
// x0 .. x1 - 1, column after column and top to bottom within a column,
// in groups of columns and rows: the candidates of a group are gathered
// from the whole scene first (blocks of one cell search the whole scene
// instead).
static void walk_top_blocks(block_walker *walker, int x0, int x1, block_candidates *block)
{
    int edge = walker->view->block_edge;
    int width, height;
    walk_extent(walker->view, &width, &height);
    if (edge == 1) {
        search_whole_scene(block);
        for (int bx = x0; bx < x1; bx++) {
            for (int by = 0; by < height; by++) {
                walk_block(walker, bx, by, bx + 1, by + 1, block, split_none);
            }
        }
        return;
    }
    const int group = edge * (group_cells / edge > 1 ? group_cells / edge : 1);
    for (int gx = x0; gx < x1; gx += group) {
        const int gx1 = blocks_end(gx, gx + group < x1 ? gx + group : x1, edge);
        for (int gy = 0; gy < height; gy += group) {
            const int gy1 = blocks_end(gy, gy + group < height ? gy + group : height, edge);
            vec3 corner_edges[4];
            view_pyramid p;
            block_pyramid(walker->view, gx, gy, gx1, gy1, corner_edges, &p);
            fill_block_candidates(block, &p);
            // Pixels traced at the window's pixels reach past their block
            // only when supersampled: then the group's lists serve.
            const int narrow =
                walker->view->edge_samples <= 1 && (gx1 - gx > edge || gy1 - gy > edge);
            for (int bx = gx; bx < gx1; bx += edge) {
                for (int by = gy; by < gy1; by += edge) {
                    if (narrow) {
                        view_pyramid q;
                        block_pyramid(walker->view, bx, by, bx + edge, by + edge, corner_edges, &q);
                        narrow_block_occluders(block, &q);
                    }
                    walk_block(walker, bx, by, bx + edge, by + edge, block, split_none);
                }
            }
        }
    }
}

// Walks the grid in top-level blocks, column after column and top to
// bottom within a column.  The order decides which corner samples exist
// when a block is refined, and so which candidates the tracer tries.
// The walk runs through the walk threads' stripes (walk_threads.h), one
// stripe of the whole grid when there is one thread.  First rebuilds the spatial index if indexed objects
// were added or changed since it was built, so every ray of the frame
// sees them.
walk_figures trace_frame_blocks(const frame_view *view, const frame_output *output)
{
    begin_frame_blocks(view, output);
    return end_frame_blocks();
}

void begin_frame_blocks(const frame_view *view, const frame_output *output)
{
    refresh_index();
    reset_sample_cache(view);
    begin_walk_on_threads(view, output);
}

walk_figures end_frame_blocks()
{
    walk_figures figures;
    end_walk_on_threads(&figures.traced_points, &figures.leaf_blocks);
    return figures;
}

void walk_stripe(block_walker *walker, block_candidates *block, int x0, int x1)
{
    int edge = walker->view->block_edge;
    int width, height;
    walk_extent(walker->view, &width, &height);
    const int rows = round_up(height, edge) + 1;
    for (int y = 0; y < rows; y++) {
        uint32_t *row = walker->cache + y * walker->cache_stride;
        for (int x = x0; x <= x1; x++) row[x] = no_sample;
    }
    *walker->sample_count = 0;
    block->last_u = block->last_v = 0;
    walk_top_blocks(walker, x0, x1, block);
}

// Covers the w x h area at (x0, y0) with square blocks whose edges are
// powers of two, the largest that fit first, column after column and top
// to bottom, then the strips left at the right and at the bottom.  Used
// for a block whose edge is no power of two: halving it would give
// children that are not square, and the leaves, drawn as squares, would
// overlap in places and leave gaps in others.
static void split_into_squares(block_walker *walker, int x0, int y0, int w, int h,
                               block_candidates *block, int reason)
{
    if (w <= 0 || h <= 0) return;
    int edge = 1;
    while (2 * edge <= w && 2 * edge <= h) edge *= 2;
    int columns = w / edge, rows = h / edge;
    for (int i = 0; i < columns; i++) {
        for (int j = 0; j < rows; j++) {
            int x = x0 + i * edge, y = y0 + j * edge;
            walk_block(walker, x, y, x + edge, y + edge, block, reason);
        }
    }
    split_into_squares(walker, x0 + columns * edge, y0, w - columns * edge, rows * edge, block,
                       reason);
    split_into_squares(walker, x0, y0 + rows * edge, w, h - rows * edge, block, reason);
}

// Largest difference, on any channel, between the colours two corners
// show (colour plus fog, each channel held to 0 .. 1 as the screen shows
// it; a texture's texels are left out).
static float corner_spread(const sample *const corner[4])
{
    // Four lanes: the three channels and one past them, which the
    // loads fill with the next field and the end leaves out.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
    __m128 low = one, high = zero, broken = zero;
    for (int c = 0; c < 4; c++) {
        const __m128 shown =
            _mm_add_ps(_mm_loadu_ps(&corner[c]->color.x), _mm_loadu_ps(&corner[c]->fog.x));
        broken = _mm_or_ps(broken, _mm_cmpunord_ps(shown, shown));
        const __m128 v = _mm_min_ps(_mm_max_ps(shown, zero), one);
        low = _mm_min_ps(low, v);
        high = _mm_max_ps(high, v);
    }
    // A channel that is not a number at some corner tells nothing.
    alignas(16) float spread[4];
    _mm_store_ps(spread, _mm_andnot_ps(broken, _mm_sub_ps(high, low)));
    return std::max(spread[0], std::max(spread[1], spread[2]));
}

// For tests: walks one block with the frame's tables, its candidates
// gathered from the scene first, as a top-level block (see walk_block).
walk_figures trace_block(const frame_view *view, const frame_output *output, int x0, int y0, int x1,
                         int y1, block_candidates *block)
{
    frame_walker.view = view;
    frame_walker.output = output;
    frame_walker.traced_points = 0;
    frame_walker.leaf_blocks = 0;
    vec3 corner_edges[4];
    view_pyramid p;
    block_pyramid(view, x0, y0, x1, y1, corner_edges, &p);
    fill_block_candidates(block, &p);
    forget_occluder_lists(block);
    walk_block(&frame_walker, x0, y0, x1, y1, block, split_none);
    return walk_figures{frame_walker.traced_points, frame_walker.leaf_blocks};
}

// The object a corner sees; a miss is none of them (its index bits are
// those of object 0).
static uint32_t seen_object(const sample *s)
{
    return s->identity == miss_identity ? no_sample : s->identity & identity_index_mask;
}

// Why a block whose corners disagree is split: different objects (or sky
// and an object), only different shadows on the same object, or only
// colours too far apart.
static int split_reason_of(const sample *const corner[4])
{
    for (int c = 1; c < 4; c++) {
        if (seen_object(corner[c]) != seen_object(corner[0])) return split_object_edge;
    }
    for (int c = 1; c < 4; c++) {
        if (corner[c]->identity != corner[0]->identity) return split_shadow_edge;
    }
    return split_shading;
}

// Lists of this many candidates or fewer are handed to sub-blocks whole.
static const int narrow_above = 6;

// A cell on an edge is traced again at the pixels only when its corners'
// colours differ by more than this (on a 0 .. 1 scale, about 8 of 255
// levels) or they see different textures: the blend between corners that
// lie on both sides of the edge is then within about that much of either
// side's colour, and a ray a pixel would change no pixel by more (most
// such edges are far objects sunk in fog, or shadows a brighter light
// outshines).
static constexpr float min_edge_contrast = 0.03f;

// Whether the corners see different textures (or some one and some none).
static int textures_differ(const sample *const corner[4])
{
    for (int c = 1; c < 4; c++) {
        if (corner[c]->texels != corner[0]->texels) return 1;
    }
    return 0;
}

// Whether the corners' primary rays meet surfaces at distances from the
// eye further apart than half as much again: a surface seen at a grazing
// angle (a floor toward the horizon), where the distance, and the fog and
// the light's fall-off with it, change across the cell in no way a blend
// follows.
static int distances_diverge(const vec3 &eye, const sample *const corner[4])
{
    float nearest = 0, furthest = 0;
    for (int c = 0; c < 4; c++) {
        if (corner[c]->path_length < 1) return 0;
        const vec3 d = vsub(corner[c]->path[0].point, eye);
        const float d2 = vdot(d, d);
        if (c == 0 || d2 < nearest) nearest = d2;
        if (c == 0 || d2 > furthest) furthest = d2;
    }
    return furthest > 2.25f * nearest;
}

// Whether a one-cell leaf is traced again at the pixels: its corners
// disagree about what they see, with colours or textures that differ
// enough to show; or they see the same surface at distances that change
// faster than a blend follows (distances_diverge), in colours further
// apart than the walk would blend over a larger block.
// spread: the corners' corner_spread.
static int cell_needs_pixels(const vec3 &eye, const sample *const corner[4], float spread)
{
    // Most one-cell leaves lie beside an edge in close colours: neither
    // rule takes them, and the corners' paths need not be compared.
    static_assert(min_edge_contrast < max_corner_spread, "the close colours of both rules");
    if (spread <= min_edge_contrast && !textures_differ(corner)) return 0;
    if (corners_disagree(corner)) return spread > min_edge_contrast || textures_differ(corner);
    return spread > max_corner_spread && distances_diverge(eye, corner);
}

// Traces, before a block splits in four, the corners its quarters add
// (the middles of its sides and its centre) that have no sample yet, as
// one packet: their rays leave the eye and test the block's candidates,
// so each candidate's own part of the test is worked out once.  Each
// point gets what trace_point gives it, bit for bit.
static void trace_quarter_corners(block_walker *walker, int x0, int y0, int x1, int y1,
                                  block_candidates *block)
{
    const frame_view *view = walker->view;
    const int xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    const int xs[5] = {xm, x0, xm, x1, xm}, ys[5] = {y0, ym, ym, ym, y1};
    int missing[5], count = 0;
    for (int i = 0; i < 5; i++) {
        if (walker->cache[ys[i] * walker->cache_stride + xs[i]] == no_sample) missing[count++] = i;
    }
    if (count < 2) return;  // one ray alone gains nothing
    ray_packet packet;
    vec3 direction[5];
    begin_ray_packet(&packet, view->eye);
    for (int n = 0; n < count; n++) {
        direction[n] = primary_ray_direction(view, xs[missing[n]], ys[missing[n]]);
        add_packet_ray(&packet, direction[n]);
    }
    find_packet_hits(&packet, block);
    for (int n = 0; n < count; n++) {
        const int x = xs[missing[n]], y = ys[missing[n]];
        const int found = finish_packet_hit(&packet, n);
        trace_found_hit(view, direction[n], found, &packet.hits[n], block,
                        allocate_walker_sample(walker, x, y));
        walker->traced_points++;
    }
}

// The walk of one block (x0, y0) .. (x1, y1), square: y1 - y0 = x1 - x0.
// Traces the corners that have no sample yet in the walker's cache, then
// splits the block when it is larger than one unit and its corner
// identities differ, their colours differ by more than max_corner_spread,
// or something the corners did not see may show between them
// (block_may_hide), or else hands it to quad emission (draw_leaf_block, or
// the walker's kept leaves): a block whose edge is a power of two splits
// in four, any other into power-of-two squares.  block holds every object
// a ray of the block may hit; a block of edge 2 or more first narrows a
// longer list to those in its own pyramid (a block of edge 1 traces with
// its parent's, which hold them).  reason is why the parent was split
// (split_none for a top-level block), passed on to record_leaf_block.
static void walk_block(block_walker *walker, int x0, int y0, int x1, int y1,
                       block_candidates *block, int reason)
{
    CHECK_EQ(y1 - y0, x1 - x0);
    CHECK_LT(y1 * walker->cache_stride + x1, max_corner_points);
    int *const outer_objects = block->objects;
    const int outer_count = block->object_count;
    const int outer_used = block->used;
    const int size = x1 - x0;
    vec3 corner_edges[4];
    int have_edges = 0;
    // A short list is not worth narrowing: testing it costs each ray little.
    if (size >= 2 && block->object_count > narrow_above && !block->whole_scene) {
        view_pyramid p;
        block_pyramid(walker->view, x0, y0, x1, y1, corner_edges, &p);
        have_edges = 1;
        narrow_block_candidates(block, &p);
    }

    const int corner_x[4] = {x0, x1, x0, x1};
    const int corner_y[4] = {y0, y0, y1, y1};
    const uint32_t *cache = walker->cache;
    const sample *corner[4];
    for (int c = 0; c < 4; c++) {
        const int x = corner_x[c], y = corner_y[c];
        if (cache[y * walker->cache_stride + x] == no_sample) {
            trace_point(walker->view, x, y, block, allocate_walker_sample(walker, x, y));
            walker->traced_points++;
        }
    }
    for (int c = 0; c < 4; c++) {
        corner[c] = &walker->samples[cache[corner_y[c] * walker->cache_stride + corner_x[c]]];
    }
    const sample *s00 = corner[0], *s10 = corner[1], *s01 = corner[2], *s11 = corner[3];

    int half = size >> 1;
    int xm = x0 + half;
    int ym = y0 + half;
    const float spread = corner_spread(corner);
    int uniform = s00->identity == s10->identity && s10->identity == s01->identity &&
                  s11->identity == s01->identity && spread <= max_corner_spread;
    int why = uniform ? split_hidden : split_reason_of(corner);
    if (half != 0 && uniform) {
        if (!have_edges) corner_directions(walker->view, x0, y0, x1, y1, corner_edges);
        if (block_may_hide(walker->view, block, corner_edges, corner)) uniform = 0;
    }
    if (half != 0 && !uniform && (size & (size - 1)) != 0) {
        split_into_squares(walker, x0, y0, size, size, block, why);
    } else if (half != 0 && !uniform) {
        trace_quarter_corners(walker, x0, y0, x1, y1, block);
        walk_block(walker, x0, y0, xm, ym, block, why);
        walk_block(walker, xm, y0, x1, ym, block, why);
        walk_block(walker, x0, ym, xm, y1, block, why);
        walk_block(walker, xm, ym, x1, y1, block, why);
    } else {
        walker->leaf_blocks++;
        // A cell on an edge that shows is drawn again pixel by pixel over
        // its blend (the pixels whose centres it holds are this walker's
        // alone; each of them is written), which filling leaves out; drawn
        // as a quad, its pixels are listed for the GL to draw over it.
        const frame_output *output = walker->output;
        pixel_frame *edges = output->fill ? output->fill : output->edge_frame;
        const int edge_cell = size == 1 && edges && walker->view->pixel_edges &&
                              cell_needs_pixels(walker->view->eye, corner, spread);
        if (walker->keep) {
            keep_leaf_block(walker->output, walker->keep, s00, s10, s01, s11, x0, y0, size, reason,
                            edge_cell);
        } else {
            if (record_leaf_block) record_leaf_block(x0, y0, size, reason);
            draw_leaf_block(walker->output, s00, s10, s01, s11, x0, y0, size, edge_cell);
        }
        if (edge_cell) {
            edge_pixel_list *list = output->fill   ? nullptr
                                    : walker->keep ? kept_edge_pixels(walker->keep)
                                                   : output->edge_pixels;
            walker->traced_points +=
                trace_edge_cell(walker->view, edges, x0, y0, corner, block, list);
        }
    }
    block->objects = outer_objects;
    block->object_count = outer_count;
    block->used = outer_used;
}

void draw_leaf_block(const frame_output *output, const sample *s00, const sample *s10,
                     const sample *s01, const sample *s11, int x0, int y0, int size, int covered)
{
    quad_batches *batches = output->batches;
    if (output->fill) {
        batches->untextured_quads +=
            covered ? leaf_block_quads(s00, s10, s01, s11)
                    : fill_leaf_block(output->fill, s00, s10, s01, s11, x0, y0, size);
        return;
    }
    const uint8_t *texels = s00->texels;
    if (texels && s10->texels == texels && s01->texels == texels && s11->texels == texels) {
        emit_textured_quad(batches, s00, s10, s01, s11, static_cast<float>(x0),
                           static_cast<float>(y0), static_cast<float>(size));
    } else if (!s00->texels && !s10->texels && !s01->texels && !s11->texels) {
        emit_untextured_quad(batches, s00, s10, s01, s11, x0, y0, size);
    } else {
        draw_mixed_quad(s00, s10, s01, s11, x0, y0, size);
    }
}
