// The trace grid and its projection.

#include "display/grid.h"

#include <GL/gl.h>

int grid_width = 256, grid_height = 256;
int grid_half_width = 128, grid_half_height = 128;

void set_grid_values(int w, int h)
{
    grid_width = w;
    grid_half_width = w >> 1;
    grid_height = h;
    grid_half_height = h >> 1;
}

void set_grid_size(int w, int h)
{
    set_grid_values(w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
}
