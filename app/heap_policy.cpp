// The C library's heap policy for a program that draws frames forever.

#include "app/heap_policy.h"

#include <malloc.h>

// Free memory at the top of the heap is given back to the kernel only above
// this much.  Well above what one frame of the software GL frees (a few
// megabytes at the 256 grid, about 20 MiB when every grid point is a
// quad), so a frame reuses the last frame's pages, and small enough that a
// start-up script that freed a huge temporary does not hold it for good.
static const int kept_heap_top = 64 << 20;

// Blocks up to this size come from the heap rather than from a mapping of
// their own, which would be unmapped at free and faulted in again when the
// next frame asks for the same block.  32 MiB is the largest the C library
// accepts on 64-bit systems.
static const int largest_heap_block = 32 << 20;

// Built with AddressSanitizer, the sanitizer's allocator serves every
// block and the C library's heap settings do not exist there (mallopt
// refuses them): nothing to set, and nothing to warn about.
#if defined(__SANITIZE_ADDRESS__)
static const bool sanitizer_heap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
static const bool sanitizer_heap = true;
#else
static const bool sanitizer_heap = false;
#endif
#else
static const bool sanitizer_heap = false;
#endif

int keep_memory_between_frames()
{
    if (sanitizer_heap) return 1;
    int kept = mallopt(M_TRIM_THRESHOLD, kept_heap_top);
    int blocks = mallopt(M_MMAP_THRESHOLD, largest_heap_block);
    return kept && blocks;
}
