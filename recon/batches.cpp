// Quad emission: leaf blocks become quads in per-texture vertex batches,
// or are drawn at once when their corners disagree about texturing.

#include "recon/batches.h"

#include <cstring>

static float untextured_colors[batch_vertices * 3], untextured_positions[batch_vertices * 3];
static float fog_layer_colors[batch_vertices * 3], fog_layer_positions[batch_vertices * 3];
static float texture_colors[texture_batches][texture_batch_vertices * 3];
static float texture_coords[texture_batches][texture_batch_vertices * 2];
static float texture_positions[texture_batches][texture_batch_vertices * 3];

static constexpr vertex_batch texture_slot_batch(int slot)
{
    return vertex_batch{texture_colors[slot], texture_coords[slot], texture_positions[slot],
                        texture_batch_vertices};
}

static_assert(texture_batches == 20, "one entry per texture batch below");
quad_batches frame_batches = {
    {texture_slot_batch(0),  texture_slot_batch(1),  texture_slot_batch(2),
     texture_slot_batch(3),  texture_slot_batch(4),  texture_slot_batch(5),
     texture_slot_batch(6),  texture_slot_batch(7),  texture_slot_batch(8),
     texture_slot_batch(9),  texture_slot_batch(10), texture_slot_batch(11),
     texture_slot_batch(12), texture_slot_batch(13), texture_slot_batch(14),
     texture_slot_batch(15), texture_slot_batch(16), texture_slot_batch(17),
     texture_slot_batch(18), texture_slot_batch(19)},
    {untextured_colors, nullptr, untextured_positions, batch_vertices},
    {fog_layer_colors, nullptr, fog_layer_positions, batch_vertices},
    {},
    0,
    0};
void (*flush_batch)(int slot) = nullptr;
void (*draw_mixed_colors)(const vec3 colors[4], int x, int y, int size) = nullptr;

// Texture coordinates are in texels; GL wants 1 across a texture.
static const float texture_scale = 0.00390625f;  // 1 / 256

void reset_batches()
{
    for (int b = 0; b < batch_slots; b++) frame_batches.count[b] = 0;
    frame_batches.overflow_texture_id = 0;
    frame_batches.untextured_quads = 0;
}

// The batch of a slot: a texture batch, the untextured batch or the fog
// layer.
static const vertex_batch *slot_batch(int slot)
{
    if (slot == untextured_slot) return &frame_batches.untextured;
    if (slot == fog_layer_slot) return &frame_batches.fog_layer;
    return &frame_batches.texture[slot];
}

// Makes room for one quad in a slot: a full batch is drawn as it is and
// started again, so nothing is written past its end.
static void make_room(int slot)
{
    if (frame_batches.count[slot] + 4 <= slot_batch(slot)->capacity) return;
    if (flush_batch) flush_batch(slot);
    frame_batches.count[slot] = 0;
}

// Names 1..19 have the batch of the same number.  Every other name shares
// batch 0, one texture at a time: when a different name arrives, the quads
// of the one it holds are drawn first.
int batch_for_texture(int name)
{
    if (name >= 1 && name < texture_batches) return name;
    if (name != frame_batches.overflow_texture_id && frame_batches.count[0] > 0) {
        if (flush_batch) flush_batch(0);
        frame_batches.count[0] = 0;
    }
    frame_batches.overflow_texture_id = name;
    return 0;
}

// Writes one vertex: colour, position (z 0) and, for a textured batch, the
// sample's texture coordinates scaled from texels.
static void put_vertex(vertex_batch *vb, int n, const vec3 &color, float x, float y,
                       const sample *s, int textured)
{
    vb->colors[3 * n] = color.x;
    vb->colors[3 * n + 1] = color.y;
    vb->colors[3 * n + 2] = color.z;
    vb->vertices[3 * n] = x;
    vb->vertices[3 * n + 1] = y;
    vb->vertices[3 * n + 2] = 0;
    if (textured) {
        vb->texcoords[2 * n] = s->u * texture_scale;
        vb->texcoords[2 * n + 1] = s->v * texture_scale;
    }
}

// Writes the four vertices of an untextured quad from vertex n on: the
// colour each corner's sample gives (fog + color), or fog alone (the fog
// over a textured quad).  Vertex order: top-left, bottom-left,
// bottom-right, top-right.
static void write_untextured(vertex_batch *vb, int n, const sample *s00, const sample *s10,
                             const sample *s01, const sample *s11, float x, float y, float size,
                             int with_color)
{
    const sample *corner[4] = {s00, s01, s11, s10};
    const float vx[4] = {x, x, x + size, x + size};
    const float vy[4] = {y, y + size, y + size, y};
    for (int c = 0; c < 4; c++) {
        vec3 color = corner[c]->fog;
        if (with_color) {
            color = vec3{color.x + corner[c]->color.x, color.y + corner[c]->color.y,
                         color.z + corner[c]->color.z};
        }
        put_vertex(vb, n + c, color, vx[c], vy[c], corner[c], 0);
    }
}

// Appends a quad to the untextured batch, or its fog alone to the fog
// layer.
static void append_untextured(const sample *s00, const sample *s10, const sample *s01,
                              const sample *s11, float x, float y, float size, int with_color)
{
    const int slot = with_color ? untextured_slot : fog_layer_slot;
    vertex_batch *vb = with_color ? &frame_batches.untextured : &frame_batches.fog_layer;
    make_room(slot);
    write_untextured(vb, frame_batches.count[slot], s00, s10, s01, s11, x, y, size, with_color);
    frame_batches.count[slot] += 4;
    frame_batches.untextured_quads++;
}

void write_untextured_quad(float *colors, float *vertices, const sample *s00, const sample *s10,
                           const sample *s01, const sample *s11, int x, int y, int size)
{
    vertex_batch vb{colors, nullptr, vertices, 4};
    write_untextured(&vb, 0, s00, s10, s01, s11, static_cast<float>(x), static_cast<float>(y),
                     static_cast<float>(size), 1);
}

void append_untextured_quads(const float *colors, const float *vertices, int quads)
{
    while (quads > 0) {
        make_room(untextured_slot);
        int n = frame_batches.count[untextured_slot];
        int room = (frame_batches.untextured.capacity - n) / 4;
        int taken = quads < room ? quads : room;
        std::memcpy(frame_batches.untextured.colors + 3 * n, colors, sizeof(float) * 12 * taken);
        std::memcpy(frame_batches.untextured.vertices + 3 * n, vertices,
                    sizeof(float) * 12 * taken);
        frame_batches.count[untextured_slot] = n + 4 * taken;
        frame_batches.untextured_quads += taken;
        colors += 12 * taken;
        vertices += 12 * taken;
        quads -= taken;
    }
}

void emit_untextured_quad(const sample *s00, const sample *s10, const sample *s01,
                          const sample *s11, int x, int y, int size)
{
    append_untextured(s00, s10, s01, s11, static_cast<float>(x), static_cast<float>(y),
                      static_cast<float>(size), 1);
}

// The quad goes to the batch of s00's texture with the lit colours (the
// texture modulates them when drawn); its fog goes to the fog layer at the
// same place, added on screen.
void emit_textured_quad(const sample *s00, const sample *s10, const sample *s01, const sample *s11,
                        float x, float y, float size)
{
    int b = batch_for_texture(s00->texture_id);
    make_room(b);
    const sample *corner[4] = {s00, s01, s11, s10};
    const float vx[4] = {x, x, x + size, x + size};
    const float vy[4] = {y, y + size, y + size, y};
    int n = frame_batches.count[b];
    for (int c = 0; c < 4; c++) {
        put_vertex(&frame_batches.texture[b], n + c, corner[c]->color, vx[c], vy[c], corner[c], 1);
    }
    frame_batches.count[b] = n + 4;
    append_untextured(s00, s10, s01, s11, x, y, size, 0);
}

// Corners that disagree about texturing: each corner's colour is resolved
// here, texel included, and the quad is drawn at once.
void draw_mixed_quad(const sample *s00, const sample *s10, const sample *s01, const sample *s11,
                     int x, int y, int size)
{
    const vec3 colors[4] = {resolve_sample_color(s00), resolve_sample_color(s01),
                            resolve_sample_color(s11), resolve_sample_color(s10)};
    if (draw_mixed_colors) draw_mixed_colors(colors, x, y, size);
}
