// The filled picture handed to the window: every pixel lands where the
// picture has it, rows from the top, both by the blit the program takes
// and by glDrawPixels, and again after the picture changes size.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/filled_picture.h"
#include "platform/window_system.h"

namespace {

intptr_t ignore_messages(platform_window *, const message *) { return 0; }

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

// How many pixels of the window's lower-left width x height differ from
// the picture (the GL reads rows from the bottom).
int pixels_astray(const pixel_frame &frame)
{
    std::vector<uint32_t> read(size_t(frame.width) * frame.height);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, frame.width, frame.height, GL_BGRA, GL_UNSIGNED_BYTE, read.data());
    int astray = 0;
    for (int r = 0; r < frame.height; r++) {
        const uint32_t *want = pixel_row(&frame, r);
        const uint32_t *got = &read[size_t(frame.height - 1 - r) * frame.width];
        for (int c = 0; c < frame.width; c++) astray += (got[c] | 0xFF000000u) != want[c];
    }
    return astray;
}

TEST(filled_picture, lands_upright_by_blit_and_by_draw_pixels_at_any_size)
{
    static const char test_class[] = "filled_picture_test";
    ASSERT_TRUE(init_window_system(1, test_class));
    register_window_class(test_class, ignore_messages);
    set_pixel_format(nullptr, 24, 16);
    platform_window *window = create_window(test_class, 0, 0, 0, 203, 97);
    ASSERT_NE(window, nullptr);
    void *context = create_gl_context(window);
    ASSERT_TRUE(context && make_current(window, context));
    glViewport(0, 0, 203, 97);

    pixel_frame frame;
    // An odd width first, then a smaller picture (the texture is made
    // again), then the first size again.
    const int sizes[][2] = {{203, 97}, {64, 40}, {203, 97}};
    uint32_t seed = 1;
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        paint(&frame, size[0], size[1], seed++);
        show_filled_picture(&frame);
        EXPECT_EQ(pixels_astray(frame), 0) << "blit";
        paint(&frame, size[0], size[1], seed++);
        draw_filled_picture(&frame);
        EXPECT_EQ(pixels_astray(frame), 0) << "glDrawPixels";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    make_current(nullptr, nullptr);
    delete_gl_context(context);
    destroy_window(window);
}

}  // namespace
