// The trace grid's size.

#include "trace/trace_grid.h"

// Holds the trace grid's size and its halves, which set_grid_values keeps in step.
int grid_width = 256, grid_height = 256;
int grid_half_width = 128, grid_half_height = 128;

void set_grid_values(int w, int h)
{
    grid_width = w;
    // The shift rounds down, so a width of 5 gives a half of 2.
    grid_half_width = w >> 1;
    grid_height = h;
    grid_half_height = h >> 1;
}
