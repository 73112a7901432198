// The picture the walk threads filled, handed to the GL as one picture.
#pragma once

#include "recon/pixel_fill.h"

// Writes the frame's pixels over the whole window, replacing what is
// there (glDrawPixels: measured against one texture upload and a quad, and
// a blit from a texture, it was the fastest here; bench/README.md).
// Leaves blending on and texturing off, as the frame's drawing has them.
void show_filled_picture(const pixel_frame *frame);
