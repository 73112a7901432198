// How the C library's heap treats memory freed between frames.
#pragma once

// Tells the C library to keep freed memory for the next frame instead of
// returning it to the kernel.  The software GL allocates and frees
// megabytes of working memory in every frame; returned to the kernel, that
// memory comes back in the next frame as hundreds of page faults, a large
// part of the frame's time.  Call once, first thing in the process, before
// anything allocates.  Returns 0 when the C library refused a setting (the
// program then runs as before, only slower).
int keep_memory_between_frames();
