// Edges drawn at the window's pixels: a one-cell leaf block of the walk
// whose corners disagree about what they see is traced again through the
// centres of the window pixels it covers, so silhouettes, shadow edges
// and what mirrors show are sharp to the pixel whatever the window's size.
#pragma once

#include "recon/pixel_fill.h"
#include "trace/block_candidates.h"

// Rays a pixel each way along edges (and for every pixel of a frame traced
// pixel by pixel): 1 traces each pixel's centre, n > 1 averages n x n rays
// spread over it.  Set at start-up (--antialias).
extern int edge_samples;

// Whether the corners of a block disagree about what they see: another
// object, the same one under other shadows, or, in a mirror, another
// object or other shadows at any level of the path.
int corners_disagree(const sample *const corner[4]);

// Draws again, into the frame, the pixels whose centres lie in the one
// cell at (x, y) of the grid: those along the edge traced
// (edge_samples x edge_samples rays a pixel), those between traced pixels
// that agree blended between them (with edge_samples above 1 every pixel
// is traced).  The rays are tested against block, which holds every
// object they may meet.  Returns the rays traced.
int trace_edge_cell(pixel_frame *frame, int x, int y, block_candidates *block);
