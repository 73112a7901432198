// The trace grid, in grid units: the points primary rays are traced
// through, stretched over the whole window by the display.
#pragma once

extern int grid_width, grid_height;
extern int grid_half_width, grid_half_height;

// Sets the grid without touching the GL (the display's set_grid_size also
// sets the projection).
void set_grid_values(int w, int h);
