// The picture filled in software: every leaf block of the walk written
// straight into a window-sized pixel array, as the GL would draw its quad,
// by whichever thread walks the block.
#pragma once

#include <cstdint>
#include <vector>

#include "trace/sample.h"

// A window-sized picture and how the trace grid lies over it.  Pixels are
// 32 bits, bytes blue, green, red, alpha (alpha 255), and rows run from the
// top of the window down, as a window system holds its pixels (so the GL
// can hand the picture to the window as a plain copy).  A pixel belongs to
// the block whose area holds its centre, the left and bottom edges
// included and the right and top ones not, as the GL decides it, so
// neighbouring blocks never share a pixel and the walk's stripes write
// pixel columns of their own.
struct pixel_frame {
    int width = 0, height = 0;  // window pixels
    int grid_w = 0, grid_h = 0;
    std::vector<uint32_t> pixels;  // width x height, top row first
    // For each grid line 0 .. max_corner_edge: the first pixel column (row,
    // from the top) whose centre lies on it or past it.
    std::vector<int> first_column, first_row;
    // For each pixel column (row from the top): its centre in grid units.
    std::vector<float> column_centre, row_centre;
};

// The pixels of row `row` (from the top) of the frame.
inline uint32_t *pixel_row(pixel_frame *frame, int row)
{
    return frame->pixels.data() + static_cast<size_t>(row) * frame->width;
}
inline const uint32_t *pixel_row(const pixel_frame *frame, int row)
{
    return frame->pixels.data() + static_cast<size_t>(row) * frame->width;
}

// Sizes the frame for a width x height window over a grid_w x grid_h grid;
// allocates only when the window grows past what it held, and recomputes
// the grid's lines only when a size changed.  Paints it black when the walk
// does not reach every pixel (a grid larger than the walk covers).
void prepare_pixel_frame(pixel_frame *frame, int width, int height, int grid_w, int grid_h);

// Writes a leaf block's pixels: untextured blocks blended between the
// corner colours (colour plus fog), textured ones from their texture,
// filtered and repeated, modulated by the corner colours with the fog
// added, mixed ones between the corners' resolved colours.  Each corner's
// colour is held to 0 .. 1 first, and the quad is shaded as two
// triangles split from top-left to bottom-right, or from bottom-left to
// top-right when the block reaches past the grid.  Corners as the walk
// names them: s00 top-left, s10 top-right, s01 bottom-left, s11
// bottom-right.  Returns the untextured quads the GL would have drawn for
// the block (1 for an untextured block or a textured one's fog, 0 for a
// mixed one).
int fill_leaf_block(pixel_frame *frame, const sample *s00, const sample *s10, const sample *s01,
                    const sample *s11, int x, int y, int size);
// What fill_leaf_block returns for the block, without filling it.
int leaf_block_quads(const sample *s00, const sample *s10, const sample *s01, const sample *s11);

// The pixel one traced point shows on its own, as a block's fill shows it
// at a corner: colour plus fog held to 0 .. 1, or with a texture the
// filtered texel modulated by the colour with the fog added.
uint32_t sample_pixel(const sample *s);
// Four untextured samples' pixels from their colours plus fog, by
// component, as sample_pixel makes each.
void pack_pixels(const float red[4], const float green[4], const float blue[4], uint32_t out[4]);
