// What a walk drew, corner by corner: for every quad corner, by its
// batch (or the mixed blocks) and grid point, the vertex values the quad
// carries there (colour, and texture coordinates in a textured batch).
// Two walks that traced every point alike draw the same corners; for the
// tests and benchmarks of the walk on threads.
#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "recon/batches.h"
#include "recon/block_walk.h"
#include "tests/support/trace_scenes.h"

// Vertex values at one corner: r, g, b, u, v (u and v 0 when untextured).
typedef std::array<float, 5> corner_values;
// (slot, x, y); slot -1 holds the mixed blocks.
typedef std::tuple<int, int, int> corner_place;
typedef std::map<corner_place, std::set<corner_values>> drawn_corner_map;

inline drawn_corner_map *collecting_corners = nullptr;

inline void collect_corner(int slot, float x, float y, corner_values values)
{
    (*collecting_corners)[corner_place{slot, static_cast<int>(x), static_cast<int>(y)}].insert(
        values);
}

// The quads of one batch slot so far (flush_batch while collecting).
inline void collect_batch_slot(int slot)
{
    const vertex_batch *vb = slot == untextured_slot  ? &test_batches.untextured
                             : slot == fog_layer_slot ? &test_batches.fog_layer
                                                      : &test_batches.texture[slot];
    for (int n = 0; n < test_batches.count[slot]; n++) {
        const float *c = vb->colors + 3 * n;
        const float *t = vb->texcoords ? vb->texcoords + 2 * n : nullptr;
        collect_corner(slot, vb->vertices[3 * n], vb->vertices[3 * n + 1],
                       corner_values{c[0], c[1], c[2], t ? t[0] : 0, t ? t[1] : 0});
    }
}

inline void collect_mixed_block(const vec3 colors[4], int x, int y, int size)
{
    const int vx[4] = {x, x, x + size, x + size};
    const int vy[4] = {y, y + size, y + size, y};
    for (int c = 0; c < 4; c++) {
        collect_corner(-1, static_cast<float>(vx[c]), static_cast<float>(vy[c]),
                       corner_values{colors[c].x, colors[c].y, colors[c].z, 0, 0});
    }
}

// Walks one frame of the current scene through view and returns every
// corner it drew (and, given a record, what the walk traced and drew).
// Leaves the drawing hooks unset.
inline drawn_corner_map walk_and_collect_corners(const frame_view *view,
                                                 walk_figures *figures = nullptr)
{
    drawn_corner_map corners;
    collecting_corners = &corners;
    flush_batch = collect_batch_slot;
    draw_mixed_colors = collect_mixed_block;
    reset_batches(&test_batches);
    walk_figures walked = trace_frame_blocks(view, &batches_output);
    if (figures) *figures = walked;
    for (int slot = 0; slot < batch_slots; slot++) collect_batch_slot(slot);
    flush_batch = nullptr;
    draw_mixed_colors = nullptr;
    collecting_corners = nullptr;
    return corners;
}

// Corner places of a that b does not draw with exactly the same values.
inline int differing_corners(const drawn_corner_map &a, const drawn_corner_map &b)
{
    int differing = 0;
    for (const auto &entry : a) {
        auto found = b.find(entry.first);
        if (found == b.end() || found->second != entry.second) differing++;
    }
    return differing;
}
