// The trace grid stretched over the whole window.
#pragma once

#include "trace/trace_grid.h"

// Sets the grid and its projection (0..w across, 0..h down).  The viewport
// is unchanged, so any grid fills the window.  Leaves the matrix mode at
// GL_PROJECTION.
void set_grid_size(int w, int h);
