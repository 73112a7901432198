// Vertex batches: one per texture slot, one of untextured quads and one of
// the fog layer over textured quads, filled by the block walk into the
// record its caller hands it and drawn by render_frame.
#pragma once

#include "recon/block_walk.h"

constexpr int texture_batches = 20;
constexpr int untextured_slot = 20;
constexpr int fog_layer_slot = 21;
constexpr int batch_slots = 22;
// 32768 quads in the untextured batch and in the fog layer; a fuller batch
// is drawn early and refilled.
constexpr int batch_vertices = 131072;
// 4096 quads in each texture batch: few frames have more leaves of one
// texture, and drawing a full one early costs one more draw call, where
// the full size for all 20 would hold 80 MiB of address space.
constexpr int texture_batch_vertices = 16384;

// A batch's arrays, of its capacity.
struct vertex_batch {
    float *colors;     // 3 per vertex
    float *texcoords;  // 2 per vertex; null for the untextured batch and the fog layer
    float *vertices;   // 3 per vertex: x, y, 0
    int capacity;      // vertices
};

// What the GL path makes of a frame's leaf blocks: quads in a batch per
// texture slot, in the untextured batch and in the fog layer, with how
// many vertices each holds.  The record holds the batches' arrays (16 MiB
// in all), so it lives in static storage of whoever draws the frame
// (render_frame, a test, a benchmark) and is emptied, its batches pointed
// at its arrays, by reset_batches before each frame.
struct quad_batches {
    // The batches of textured quads, one per texture slot 0 .. 19.
    vertex_batch texture[texture_batches];
    // Untextured quads cover their part of the picture alone and may be
    // drawn without blending; the fog layer adds onto the textured quads
    // below it.
    vertex_batch untextured;
    vertex_batch fog_layer;
    int count[batch_slots];  // vertices in each slot's batch
    // The GL texture name whose quads batch 0 holds.  Slots 1..19 hold the
    // texture of the same name; names of 20 and more share batch 0, which
    // no texture name 0 ever uses.
    int overflow_texture_id;
    // Untextured quads emitted this frame, fog layer included, also those
    // drawn early.
    int untextured_quads;

    // The arrays the batches above point into.
    float untextured_colors[batch_vertices * 3], untextured_positions[batch_vertices * 3];
    float fog_layer_colors[batch_vertices * 3], fog_layer_positions[batch_vertices * 3];
    float texture_colors[texture_batches][texture_batch_vertices * 3];
    float texture_coords[texture_batches][texture_batch_vertices * 2];
    float texture_positions[texture_batches][texture_batch_vertices * 3];
};

// What a full batch does: draw what it holds (texture slot 0..19,
// untextured_slot or fog_layer_slot) of the batches the walk fills, after
// which its count is reset by the caller.  Set by the display, which owns
// the frame's batches; with none set a full batch is simply refilled.
extern void (*flush_batch)(int slot);
// Draws a block whose corners disagree about texturing, at once, with the
// colours in quad vertex order: top-left, bottom-left, bottom-right,
// top-right.  Set by the display.
extern void (*draw_mixed_colors)(const vec3 colors[4], int x, int y, int size);

// Empties the batches for a frame and points each at its arrays.
void reset_batches(quad_batches *batches);
// Batch slot for a GL texture name, flushing batch 0 when it changes hands.
int batch_for_texture(quad_batches *batches, int name);

void emit_untextured_quad(quad_batches *batches, const sample *s00, const sample *s10,
                          const sample *s01, const sample *s11, int x, int y, int size);
void emit_textured_quad(quad_batches *batches, const sample *s00, const sample *s10,
                        const sample *s01, const sample *s11, float x, float y, float size);
// An untextured quad's 4 vertices as emit_untextured_quad writes them
// into the batch: 12 colours and 12 coordinates, made elsewhere (a walk
// thread) and appended later, in order, by append_untextured_quads, which
// draws the batch when full as emission does.
void write_untextured_quad(float *colors, float *vertices, const sample *s00, const sample *s10,
                           const sample *s01, const sample *s11, int x, int y, int size);
void append_untextured_quads(quad_batches *batches, const float *colors, const float *vertices,
                             int quads);
void draw_mixed_quad(const sample *s00, const sample *s10, const sample *s01, const sample *s11,
                     int x, int y, int size);
