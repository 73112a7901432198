// The trace grid, in grid units, stretched over the whole window.
#pragma once

extern int grid_width, grid_height;
extern int grid_half_width, grid_half_height;

// Sets the grid and its projection (0..w across, 0..h down).  The viewport
// is unchanged, so any grid fills the window.  Leaves the matrix mode at
// GL_PROJECTION.
void set_grid_size(int w, int h);
// The same without touching the GL: for the tracer's tests and benchmarks.
void set_grid_values(int w, int h);
