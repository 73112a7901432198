// Reading the drawn frame back from GL.

#include "display/frame_readback.h"

#include <GL/gl.h>

#include <algorithm>

#include "display/window.h"

void read_frame_rgb(std::vector<uint8_t> *rgb, int *width, int *height)
{
    int w = screen_width, h = screen_height;
    size_t row = size_t(w) * 3;
    rgb->resize(row * size_t(h));
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The default read buffer is the one being drawn: the back buffer of a
    // double-buffered window, the only buffer of an offscreen one.
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb->data());
    // GL gives the bottom row first; swapping rows in place needs no
    // second picture.
    uint8_t *data = rgb->data();
    for (int y = 0; y < h / 2; y++) {
        std::swap_ranges(data + size_t(y) * row, data + size_t(y + 1) * row,
                         data + size_t(h - 1 - y) * row);
    }
    *width = w;
    *height = h;
}
