// The adaptive block walk, the per-frame sample table and corner cache it
// fills, and the candidates of the blocks it walks.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "scene/settings.h"
#include "trace/block_candidates.h"
#include "trace/sample.h"
#include "trace/view.h"

// The largest trace grid the walk covers; with the largest block edge
// (max_trace_quality), corners run up to 256 rounded up to the block edge.
constexpr int max_grid_edge = 256;
constexpr int max_corner_edge = max_grid_edge + max_trace_quality;  // 512
constexpr int max_corner_points = (max_corner_edge + 1) * (max_corner_edge + 1);

// Every corner point the walk can touch has a sample of its own, so the
// table can never run out in a frame (a fully refined grid needs more than
// 65535).
constexpr int max_samples = max_corner_points;
constexpr uint32_t no_sample = 0xFFFFFFFF;

extern sample sample_table[max_samples];
extern int sample_count;
extern uint32_t sample_cache[max_corner_points];

// The candidates of the blocks being walked, gathered for every top-level
// block.
extern block_candidates walk_candidates;

void reset_sample_cache(const frame_view *view);
// Corner points per row of a corner cache in a frame of this view: the
// walked grid rounded up to whole blocks, and one more.
int walk_cache_stride(const frame_view *view);
// The new sample of grid point (x, y), recorded in the cache.
sample *allocate_sample(int x, int y);

struct kept_leaves;
struct quad_batches;
struct pixel_frame;
struct edge_pixel_list;

// Where a frame's walk puts what it makes, made by whoever draws the frame
// (render_frame, a test, a benchmark) and handed to the walk, which writes
// its leaf blocks nowhere else.  Either the picture is filled in software
// (fill) or the leaves become quads in the batches, with the edge cells
// traced at edge_frame's pixels and those pixels listed in edge_pixels
// (both null: no pixel edges on that path).
struct frame_output {
    quad_batches *batches;  // the quads; on either path, the count of untextured quads
    pixel_frame *fill;      // not null: the leaves' pixels are written here instead
    pixel_frame *edge_frame;
    edge_pixel_list *edge_pixels;
};

// What one walk over the grid works with: the frame's view and output, a
// sample table and a corner cache (rows of cache_stride points), its
// counts of points traced and leaf blocks made, and where its leaf blocks
// go.  The frame's walk on the main thread uses the tables above; each
// walk thread has tables of its own.
struct block_walker {
    const frame_view *view;      // the frame's, set before each walk
    const frame_output *output;  // the frame's, set before each walk
    int cache_stride;            // corner points per cache row in this frame
    sample *samples;
    int *sample_count;
    uint32_t *cache;
    int traced_points;
    int leaf_blocks;
    // Null: each leaf block is drawn at once (emitted to the batches).
    // Otherwise kept here, to be drawn later on the main thread.
    kept_leaves *keep;
};

// A block whose corners see one object under the same shadows is still
// split when their colours differ by more than this (on a 0 .. 1 scale,
// about 25 of 255 levels): the shading across the block is then far from
// the straight blend that the quad draws (a sphere's bright middle between
// corners at its dim rim would show as a dark square).
constexpr float max_corner_spread = 0.1f;

// What a walk did: the points it traced (the blocks' corners and the rays
// of edge pixels) and the leaf blocks it drew.
struct walk_figures {
    int traced_points;
    int leaf_blocks;
};

// The frame's walk over the whole grid (block_walk.cpp): traces the
// corners of top-level blocks and refines them where they disagree, its
// leaf blocks going to the output (the batches or the filled picture, with
// the edge cells' pixels).  Returns what it traced and drew.
walk_figures trace_frame_blocks(const frame_view *view, const frame_output *output);
// The same in two halves: begin refreshes the index and starts the walk
// threads other than the calling one on the frame; the calling thread may
// then do work that touches nothing the walk reads or writes (the scene,
// its tables, the view, the output) until end_frame_blocks, which walks on
// the calling thread too and returns once the frame is walked, with what
// it traced and drew.
void begin_frame_blocks(const frame_view *view, const frame_output *output);
walk_figures end_frame_blocks();
// For tests: one block walked with the frame's tables as a top-level block.
walk_figures trace_block(const frame_view *view, const frame_output *output, int x0, int y0, int x1,
                         int y1, block_candidates *block);

// The grid extent the walk covers in a frame of this view.
void walk_extent(const frame_view *view, int *width, int *height);
// Walks the top-level blocks whose left edges lie in x0 .. x1 - 1 (block
// column after block column, top to bottom) with the walker's tables, each
// top-level block with its candidates gathered from the scene.  First empties the walker's
// cache over the columns x0 .. x1 (the stripe's corners, both borders
// included), its sample table and the block record's last texture
// coordinates, so what the stripe makes depends on nothing traced before.
// The record's kept shadow lists stay: they follow from the scene alone,
// and the caller forgets them (forget_occluder_lists) once the scene may
// have changed, at the start of each frame.
void walk_stripe(block_walker *walker, block_candidates *block, int x0, int x1);

// A leaf block into the output: its pixels into the filled picture, or
// its quad, textured, untextured or mixed by its corners' textures, into
// the batches (a mixed one is drawn at once).  covered: every pixel of
// the block is written over next (a cell traced again at the pixels), so
// filling, the block's blend is left out, though counted as filled.
void draw_leaf_block(const frame_output *output, const sample *s00, const sample *s10,
                     const sample *s01, const sample *s11, int x, int y, int size, int covered);

// Why the block walk split a block: its corners saw different objects, or
// the same objects under different shadows, or the same objects under the
// same shadows in colours too far apart (split_shading), or they agreed
// but something they did not see may show between them (split_hidden: an
// object, a shadow edge, or something in a mirror).  split_none: a
// top-level block that was not split.
enum split_reason { split_none, split_object_edge, split_shadow_edge, split_shading, split_hidden };
// When set, called for every leaf block with why its parent was split (the
// display's block view); null costs the walk nothing.
extern void (*record_leaf_block)(int x, int y, int size, int reason);
