// Text drawn over the picture: the overlay's figures and script errors.
// Drawn in window pixels after the frame, so it never enters the trace.
#pragma once

// Draws text in the top-left corner of the window on a dark box, one line
// per '\n', in light grey.
void draw_overlay_figures(const char *text);

// Draws text along the bottom of the window on a dark red box, wrapped at
// the window's width, at most max_error_lines lines (the rest is cut).
constexpr int max_error_lines = 14;
void draw_overlay_error(const char *text);
