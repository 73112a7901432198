// Composition of one frame.
#pragma once

// How long the last frame took to trace (the block walk, with the early
// draws of full batches) and to draw (the rest: presenting the previous
// frame, the batches and the flares), in milliseconds.
struct frame_times {
    double trace_ms;
    double draw_ms;
    // What the frame traced: grid points (with the edge pixels' rays) or,
    // pixel by pixel, rays; and the leaf blocks drawn (0 pixel by pixel).
    int traced_points;
    int leaf_blocks;
};

// Presents the previous frame, traces and draws this one: by the block
// walk, or with every_pixel set every window pixel traced on its own (into
// the picture the walk threads fill, whichever fill path is in use).
// Called once per pass of the main loop.  Fills *times.
void render_frame(frame_times *times, int every_pixel);

// Gives the block walk its GL drawing of full batches and mixed blocks.
// Called once a GL context exists.
void install_frame_drawing();
