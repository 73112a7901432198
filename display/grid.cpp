// The trace grid's projection.

#include "display/grid.h"

#include <GL/gl.h>

void set_grid_size(int w, int h)
{
    set_grid_values(w, h);
    glMatrixMode(GL_PROJECTION);
    // Reset first: glOrtho multiplies onto the current matrix, so projections would compound.
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
}
