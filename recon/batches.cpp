// Quad emission: leaf blocks become quads in per-texture vertex batches,
// or are drawn at once when their corners disagree about texturing.

#include "recon/batches.h"

#include <cstring>

void (*flush_batch)(int slot) = nullptr;
void (*draw_mixed_colors)(const vec3 colors[4], int x, int y, int size) = nullptr;

// Texture coordinates are in texels; GL wants 1 across a texture.
static const float texture_scale = 0.00390625f;  // 1 / 256

void reset_batches(quad_batches *batches)
{
    for (int b = 0; b < texture_batches; b++) {
        batches->texture[b] = vertex_batch{batches->texture_colors[b], batches->texture_coords[b],
                                           batches->texture_positions[b], texture_batch_vertices};
    }
    batches->untextured = vertex_batch{batches->untextured_colors, nullptr,
                                       batches->untextured_positions, batch_vertices};
    batches->fog_layer = vertex_batch{batches->fog_layer_colors, nullptr,
                                      batches->fog_layer_positions, batch_vertices};
    for (int b = 0; b < batch_slots; b++) batches->count[b] = 0;
    batches->overflow_texture_id = 0;
    batches->untextured_quads = 0;
}

// The batch of a slot: a texture batch, the untextured batch or the fog
// layer.
static const vertex_batch *slot_batch(const quad_batches *batches, int slot)
{
    if (slot == untextured_slot) return &batches->untextured;
    if (slot == fog_layer_slot) return &batches->fog_layer;
    return &batches->texture[slot];
}

// Makes room for one quad in a slot: a full batch is drawn as it is and
// started again, so nothing is written past its end.
static void make_room(quad_batches *batches, int slot)
{
    if (batches->count[slot] + 4 <= slot_batch(batches, slot)->capacity) return;
    if (flush_batch) flush_batch(slot);
    batches->count[slot] = 0;
}

// Names 1..19 have the batch of the same number.  Every other name shares
// batch 0, one texture at a time: when a different name arrives, the quads
// of the one it holds are drawn first.
int batch_for_texture(quad_batches *batches, int name)
{
    if (name >= 1 && name < texture_batches) return name;
    if (name != batches->overflow_texture_id && batches->count[0] > 0) {
        if (flush_batch) flush_batch(0);
        batches->count[0] = 0;
    }
    batches->overflow_texture_id = name;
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
static void append_untextured(quad_batches *batches, const sample *s00, const sample *s10,
                              const sample *s01, const sample *s11, float x, float y, float size,
                              int with_color)
{
    const int slot = with_color ? untextured_slot : fog_layer_slot;
    vertex_batch *vb = with_color ? &batches->untextured : &batches->fog_layer;
    make_room(batches, slot);
    write_untextured(vb, batches->count[slot], s00, s10, s01, s11, x, y, size, with_color);
    batches->count[slot] += 4;
    batches->untextured_quads++;
}

void write_untextured_quad(float *colors, float *vertices, const sample *s00, const sample *s10,
                           const sample *s01, const sample *s11, int x, int y, int size)
{
    vertex_batch vb{colors, nullptr, vertices, 4};
    write_untextured(&vb, 0, s00, s10, s01, s11, static_cast<float>(x), static_cast<float>(y),
                     static_cast<float>(size), 1);
}

void append_untextured_quads(quad_batches *batches, const float *colors, const float *vertices,
                             int quads)
{
    while (quads > 0) {
        make_room(batches, untextured_slot);
        int n = batches->count[untextured_slot];
        int room = (batches->untextured.capacity - n) / 4;
        int taken = quads < room ? quads : room;
        std::memcpy(batches->untextured.colors + 3 * n, colors, sizeof(float) * 12 * taken);
        std::memcpy(batches->untextured.vertices + 3 * n, vertices, sizeof(float) * 12 * taken);
        batches->count[untextured_slot] = n + 4 * taken;
        batches->untextured_quads += taken;
        colors += 12 * taken;
        vertices += 12 * taken;
        quads -= taken;
    }
}

void emit_untextured_quad(quad_batches *batches, const sample *s00, const sample *s10,
                          const sample *s01, const sample *s11, int x, int y, int size)
{
    append_untextured(batches, s00, s10, s01, s11, static_cast<float>(x), static_cast<float>(y),
                      static_cast<float>(size), 1);
}

// The quad goes to the batch of s00's texture with the lit colours (the
// texture modulates them when drawn); its fog goes to the fog layer at the
// same place, added on screen.
void emit_textured_quad(quad_batches *batches, const sample *s00, const sample *s10,
                        const sample *s01, const sample *s11, float x, float y, float size)
{
    int b = batch_for_texture(batches, s00->texture_id);
    make_room(batches, b);
    const sample *corner[4] = {s00, s01, s11, s10};
    const float vx[4] = {x, x, x + size, x + size};
    const float vy[4] = {y, y + size, y + size, y};
    int n = batches->count[b];
    for (int c = 0; c < 4; c++) {
        put_vertex(&batches->texture[b], n + c, corner[c]->color, vx[c], vy[c], corner[c], 1);
    }
    batches->count[b] = n + 4;
    append_untextured(batches, s00, s10, s01, s11, x, y, size, 0);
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
