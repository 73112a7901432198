// Surfaces that hold the captured picture. Their memory is never freed:
// a caller may keep reading a surface's pixels for the life of the process.
#pragma once

#include <cstddef>

#include "control_interfaces.h"

// Where surface memory comes from: zeroed memory, or null when there is
// none. A test build swaps in an allocator that fails.
extern void *(*surface_allocator)(size_t bytes);

bool create_capture_surface(capture_surface *surface, int32_t width, int32_t height);
