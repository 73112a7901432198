#include "capture_surface.h"

#include <cstdlib>
#include <cstring>

// Page-aligned so that the scaler's vector stores never straddle a page
// the surface does not own.
constexpr size_t surface_alignment = 4096;

static void *allocate_zeroed(size_t bytes)
{
	void *memory = std::aligned_alloc(surface_alignment, bytes);
	if (memory != nullptr)
		std::memset(memory, 0, bytes);
	return memory;
}

void *(*surface_allocator)(size_t bytes) = allocate_zeroed;

/*
 * create_capture_surface --
 *	Makes a 32-bit bottom-up surface of width x height pixels, every byte
 *	zero. Returns false, leaving surface untouched, when there is no memory
 *	for it. The memory is never freed.
 */
bool create_capture_surface(capture_surface *surface, int32_t width, int32_t height)
{
	size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
	bytes = (bytes + surface_alignment - 1) / surface_alignment * surface_alignment;
	void *pixels = surface_allocator(bytes);
	if (pixels == nullptr)
		return false;
	*surface = capture_surface{static_cast<uint8_t *>(pixels), width, height};
	return true;
}
