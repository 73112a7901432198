// The per-frame sample table, the corner cache, the per-block candidate
// state and the adaptive block walk.
#pragma once

#include <cstdint>

#include "scene/scene.h"

constexpr int max_occluders = 7;

struct sample {
    vec3 fog;    // additive colour: fog, reflections; the fog colour for a miss
    vec3 color;  // lit surface colour after fog; a texture modulates it
    float u, v;  // texture coordinates in texels; meaningful only with texels
    const uint8_t *texels;  // the hit material's texture block, or null
    int32_t texture_name;   // GL name of that texture: chooses the batch
    uint32_t identity;      // object index | shadow signature << 24
    int32_t occluder_count;
    int32_t occluders[max_occluders];
};

constexpr uint32_t miss_identity = 0x42000000;
constexpr uint32_t identity_index_mask = 0x00FFFFFF;

// Largest block edge a script may ask for, and so the largest reach of the
// walk past a 256 grid: corners run up to 256 rounded up to the block edge.
constexpr int max_trace_quality = 256;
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
extern int cache_stride;  // corner points per cache row in this frame

// The point being traced, in grid units.
extern int trace_x, trace_y;

// Per-block candidate state, reset for every top-level block.
extern int candidate_mode;
extern int block_objects[max_objects];
extern int block_object_count;
extern int block_occluders[max_objects];
extern int block_occluder_count;

void add_block_object(int index);
void add_block_occluder(int index);
// Adds to the sample's occluders unless present or full (7).
void add_sample_occluder(sample *s, int index);
// Empties both block sets and switches candidate_mode off.
void reset_block_candidates();

void reset_sample_cache();
// The current trace point's new sample, recorded in the cache.
sample *allocate_sample();

// A block whose corners see one object under the same shadows is still
// split when their colours differ by more than this (on a 0 .. 1 scale,
// about 25 of 255 levels): the shading across the block is then far from
// the straight blend that the quad draws (a sphere's bright middle between
// corners at its dim rim would show as a dark square).
constexpr float max_corner_spread = 0.1f;

void trace_frame_blocks();
void trace_block(int x0, int y0, int x1, int y1);

// Why the block walk split a block: its corners saw different objects, or
// the same objects under different shadows, or the same objects under the
// same shadows in colours too far apart (split_shading).  split_none: a
// top-level block that was not split.
enum split_reason { split_none, split_object_edge, split_shadow_edge, split_shading };
// When set, called for every leaf block with why its parent was split (the
// display's block view); null costs the walk nothing.
extern void (*record_leaf_block)(int x, int y, int size, int reason);

// Points traced and leaf blocks drawn in the last frame (for the benchmarks
// and tests).
extern int traced_points;
extern int leaf_blocks;
