// Edges drawn at the window's pixels: a one-cell leaf block of the walk
// whose corners disagree about what they see is traced again through the
// centres of the window pixels it covers, so silhouettes, shadow edges
// and what mirrors show are sharp to the pixel whatever the window's size.
#pragma once

#include <cstdint>
#include <vector>

#include "recon/pixel_fill.h"
#include "trace/block_candidates.h"
#include "trace/view.h"

// Pixels written by edge cells, in the order they were written: column |
// row from the top << 16.  A pixel may be listed more than once; its
// colour is the frame's at the end.  The storage keeps its capacity from
// frame to frame.  The frame's list is its output's (frame_output); the
// walk threads' lists are appended to it in stripe order.
struct edge_pixel_list {
    std::vector<uint32_t> where;
};

// Whether the corners of a block disagree about what they see: another
// object, the same one under other shadows, or, in a mirror, another
// object or other shadows at any level of the path.
int corners_disagree(const sample *const corner[4]);

// Draws again, into the frame, the pixels whose centres lie in the one
// cell at (x, y) of the grid: those along the edge traced
// (the view's edge_samples x edge_samples rays a pixel), those between traced pixels
// that agree blended between them (with edge_samples above 1 every pixel
// is traced).  The rays are tested against block, which holds every
// object they may meet.  With a list, each pixel written is also listed
// there.  corner: the cell's corner samples (top left, top right, bottom
// left, bottom right).  Returns the rays traced.
int trace_edge_cell(const frame_view *view, pixel_frame *frame, int x, int y,
                    const sample *const corner[4], block_candidates *block, edge_pixel_list *list);
