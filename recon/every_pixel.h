// Pictures traced pixel by pixel, with no blocks and nothing blended
// between traced points: the reference a block-walked picture is judged
// against and the picture a final still may use.
#pragma once

#include "recon/pixel_fill.h"
#include "trace/block_candidates.h"
#include "trace/view.h"

// Most points traced a pixel each way when a pixel is supersampled (16 x
// 16 = 256 a pixel: past that a still gains nothing anyone sees).
constexpr int max_pixel_samples = 16;

// The colour of pixel (column, row from the top) of the frame: the ray
// through its centre, or with samples above 1 the average of samples x
// samples rays spread evenly over the pixel.  block must hold every
// object a ray of the pixel may meet.  Leaves block's last texture
// coordinates as it found them; adds the rays traced to *traced.
// When centre is given, the ray through the pixel's centre is traced into
// it (once more when samples is above 1).
uint32_t trace_pixel(const frame_view *view, const pixel_frame *frame, int column, int row,
                     int samples, block_candidates *block, int *traced, sample *centre = nullptr);

// Traces every pixel of the columns column0 .. column1 - 1 into the
// frame, the rays searching the whole scene through block.  Returns the
// rays traced.
int trace_pixel_columns(const frame_view *view, pixel_frame *frame, block_candidates *block,
                        int column0, int column1, int samples);

// The whole frame traced pixel by pixel, on the walk threads when there
// are several (the spatial index refreshed first, as the block walk
// does).  Returns the rays traced.
int trace_frame_pixels(const frame_view *view, pixel_frame *frame, int samples);
