// Text drawn over the picture: the overlay's figures and script errors.
// Drawn in window pixels after the frame, so it never enters the trace.
#pragma once

#include <cstddef>

// Draws text in the top-left corner of the window on a dark box, one line
// per '\n', in light grey.
void draw_overlay_figures(const char *text);

// Draws text along the bottom of the window on a dark red box, wrapped at
// the window's width, at most max_error_lines lines (the rest is cut).
constexpr int max_error_lines = 14;
void draw_overlay_error(const char *text);

// What the overlay says about the frame just drawn.
struct overlay_figures {
    int fps;            // below 0: no whole second counted yet
    const char *state;  // after the frames a second: "", " (paused)", ...
    int grid_width, grid_height;
    int traced;       // rays traced this frame
    int quads;        // leaf blocks drawn
    int every_pixel;  // every pixel traced on its own: no grid, no blocks
    double script_ms, trace_ms, draw_ms;
    int threads;
    const char *fill;  // the fill path's name
};

// The overlay's two lines of figures into text (size bytes, cut short
// when they do not fit).  The share traced is of the grid's points; with
// every pixel traced the rays are counted instead.  Returns the length
// the lines need, as snprintf does.
int overlay_figures_text(char *text, size_t size, const overlay_figures *f);
