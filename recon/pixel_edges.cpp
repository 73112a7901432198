// One-cell leaf blocks on an edge traced again at the window's pixels.

#include "recon/pixel_edges.h"

#include "recon/every_pixel.h"

int edge_samples = 1;

// Whether two samples' paths differ at some level: in its length, the
// object met, or which lights reach the point met.
static int paths_differ(const sample *a, const sample *b)
{
    if (a->path_length != b->path_length) return 1;
    for (int level = 0; level < a->path_length; level++) {
        const path_hit &p = a->path[level], &q = b->path[level];
        if (p.object != q.object) return 1;
        for (int i = 0; i < shading_lights; i++) {
            if ((p.light_occluder[i] >= 0) != (q.light_occluder[i] >= 0)) return 1;
        }
    }
    return 0;
}

int corners_disagree(const sample *const corner[4])
{
    for (int c = 1; c < 4; c++) {
        if (corner[c]->identity != corner[0]->identity) return 1;
        if (paths_differ(corner[c], corner[0])) return 1;
    }
    return 0;
}

int trace_edge_cell(pixel_frame *frame, int x, int y, block_candidates *block)
{
    const int c0 = frame->first_column[x], c1 = frame->first_column[x + 1];
    const int r0 = frame->first_row[y], r1 = frame->first_row[y + 1];
    int traced = 0;
    for (int r = r0; r < r1; r++) {
        uint32_t *row =
            frame->pixels.data() + static_cast<size_t>(frame->height - 1 - r) * frame->width;
        for (int c = c0; c < c1; c++)
            row[c] = trace_pixel(frame, c, r, edge_samples, block, &traced);
    }
    return traced;
}
