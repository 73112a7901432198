// Every pixel of a frame traced on its own.

#include "recon/every_pixel.h"

#include "recon/block_walk.h"
#include "recon/walk_threads.h"
#include "trace/primary.h"
#include "trace/spatial_index.h"

// Traces the pixel's rays with trace_point_at, restoring block's last texture coordinates at the
// end so that tracing a pixel leaves that state as it found it.
uint32_t trace_pixel(const frame_view *view, const pixel_frame *frame, int column, int row,
                     int samples, block_candidates *block, int *traced, sample *centre)
{
    const float last_u = block->last_u, last_v = block->last_v;
    sample s;
    uint32_t pixel;
    if (centre) {
        trace_point_at(view, frame->column_centre[column], frame->row_centre[row], block, centre);
        *traced += 1;
    }
    // A centre already traced stands for the whole pixel at one sample, so it is not traced twice.
    if (samples <= 1 && centre) {
        pixel = sample_pixel(centre);
    } else if (samples <= 1) {
        trace_point_at(view, frame->column_centre[column], frame->row_centre[row], block, &s);
        pixel = sample_pixel(&s);
        *traced += 1;
    } else {
        // Grid units a pixel spans each way.
        const double across = static_cast<double>(frame->grid_w) / frame->width;
        const double down = static_cast<double>(frame->grid_h) / frame->height;
        uint32_t sum[3] = {0, 0, 0};
        for (int j = 0; j < samples; j++) {
            // Ray j of samples lies (j + 0.5) / samples down the pixel, then scaled to grid units:
            // with samples 4, at 0.125, 0.375, 0.625 and 0.875 of a pixel.
            const double y = (row + (j + 0.5) / samples) * down;
            for (int i = 0; i < samples; i++) {
                const double x = (column + (i + 0.5) / samples) * across;
                trace_point_at(view, x, y, block, &s);
                const uint32_t p = sample_pixel(&s);
                sum[0] += p >> 16 & 0xFF;
                sum[1] += p >> 8 & 0xFF;
                sum[2] += p & 0xFF;
            }
        }
        // Adding n / 2 before dividing rounds each channel's average to the nearest level: sum 6
        // over n 4 gives (6 + 2) / 4 = 2. Alpha is set opaque.
        const uint32_t n = static_cast<uint32_t>(samples * samples);
        pixel = 0xFF000000u | (sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 |
                (sum[2] + n / 2) / n;
        *traced += samples * samples;
    }
    block->last_u = last_u;
    block->last_v = last_v;
    return pixel;
}

int trace_pixel_columns(const frame_view *view, pixel_frame *frame, block_candidates *block,
                        int column0, int column1, int samples)
{
    // Makes block's rays consider the whole scene rather than one block's gathered candidates.
    search_whole_scene(block);
    int traced = 0;
    for (int r = 0; r < frame->height; r++) {
        uint32_t *row = pixel_row(frame, r);
        for (int c = column0; c < column1; c++) {
            row[c] = trace_pixel(view, frame, c, r, samples, block, &traced);
        }
    }
    return traced;
}

int trace_frame_pixels(const frame_view *view, pixel_frame *frame, int samples)
{
    // Refreshed before either path, so threaded and single-threaded tracing alike search the
    // current scene.
    refresh_index();
    if (walk_thread_count() > 1) {
        int traced = 0;
        trace_pixels_on_threads(view, frame, samples, &traced);
        return traced;
    }
    // On one thread, every column is traced with the frame's shared walk_candidates.
    return trace_pixel_columns(view, frame, &walk_candidates, 0, frame->width, samples);
}
