// The picture the walk threads filled, handed to the GL as one picture.
#pragma once

#include "recon/pixel_fill.h"

// Writes the frame's pixels over the whole window, replacing what is
// there: uploaded into the window's picture texture (window_picture_texture)
// and blitted from it one to one, which the software GL does as two plain
// copies where glDrawPixels shades every pixel (bench/README.md).  On a GL
// without framebuffer blits (before 3.0), glDrawPixels.  Needs a current
// context from open_display; the blit's framebuffer object is made once
// a context.  Leaves blending on, texturing off and no texture bound, as
// the frame's drawing has them.
void show_filled_picture(const pixel_frame *frame);
// The same through glDrawPixels, rows turned over by the pixel zoom: what
// a GL without blits takes, kept to show both give the same picture.
void draw_filled_picture(const pixel_frame *frame);
