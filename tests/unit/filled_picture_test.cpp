// The filled picture handed to the window: every pixel lands where the
// picture has it, rows from the top, both by the blit the program takes
// and by glDrawPixels, and again after the picture changes size.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/filled_picture.h"
#include "tests/support/gl_context.h"

namespace {

// Each pixel a value of its own (alpha 255), so a row or column moved by
// one shows.
void paint(pixel_frame *frame, int width, int height, uint32_t seed)
{
    prepare_pixel_frame(frame, width, height, 256, 256);
    for (int r = 0; r < height; r++) {
        for (int c = 0; c < width; c++) {
            pixel_row(frame, r)[c] =
                0xFF000000u | ((seed + uint32_t(r) * 977u + uint32_t(c) * 131u) & 0xFFFFFFu);
        }
    }
}

// How many pixels of the target's lower-left width x height differ from
// the picture (the GL reads rows from the bottom).
int pixels_astray(const pixel_frame &frame, GLuint target)
{
    std::vector<uint32_t> read(size_t(frame.width) * frame.height);
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, frame.width, frame.height, GL_BGRA, GL_UNSIGNED_BYTE, read.data());
    int astray = 0;
    for (int r = 0; r < frame.height; r++) {
        const uint32_t *want = pixel_row(&frame, r);
        const uint32_t *got = &read[size_t(frame.height - 1 - r) * frame.width];
        for (int c = 0; c < frame.width; c++) astray += (got[c] | 0xFF000000u) != want[c];
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return astray;
}

// The picture goes to whatever framebuffer is drawn to: here one of the
// window's size and format standing in for the window (a context without
// a surface has none), which the GL reads back as it reads a window.
TEST(filled_picture, lands_upright_by_blit_and_by_draw_pixels_at_any_size)
{
    headless_gl_context gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    offscreen_target window(203, 97, GL_RGB8);
    ASSERT_TRUE(window.complete());
    const GLuint target = window.framebuffer();

    pixel_frame frame;
    // An odd width first, then a smaller picture (the texture is made
    // again), then the first size again.
    const int sizes[][2] = {{203, 97}, {64, 40}, {203, 97}};
    uint32_t seed = 1;
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        paint(&frame, size[0], size[1], seed++);
        show_filled_picture(&frame);
        EXPECT_EQ(pixels_astray(frame, target), 0) << "blit";
        paint(&frame, size[0], size[1], seed++);
        draw_filled_picture(&frame);
        EXPECT_EQ(pixels_astray(frame, target), 0) << "glDrawPixels";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

}  // namespace
