// The filled picture written into the window by the GL.

#include "display/filled_picture.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

#include "display/window.h"

// What the hand-over keeps for the context it was made in: the picture
// texture, the framebuffer object reading it, the size of the texture's
// image, and whether the GL blits at all.
static struct {
    int context = -1;  // display_context_number() when made
    int blits;
    GLuint texture, framebuffer;
    int width, height;
} handover;

// Makes the framebuffer object over the window's picture texture in a new
// context, and gives the texture an image of the frame's size when the
// size changed.  The image is unsized RGBA given as BGRA bytes, so the GL
// picks the window's own layout (blue, green, red, alpha) and takes the
// upload as a copy; a sized RGBA8 would be stored red first and converted
// pixel by pixel.
static void prepare_handover(const pixel_frame *frame)
{
    if (handover.context != display_context_number()) {
        handover.context = display_context_number();
        handover.blits = std::atoi(reinterpret_cast<const char *>(glGetString(GL_VERSION))) >= 3;
        handover.width = handover.height = 0;
        // Without the program's window (benchmarks, tests) a name of its own.
        handover.texture = window_picture_texture();
        if (handover.blits && !handover.texture) glGenTextures(1, &handover.texture);
        if (handover.blits) glGenFramebuffers(1, &handover.framebuffer);
    }
    const GLuint texture = handover.texture;
    if (!handover.blits || (handover.width == frame->width && handover.height == frame->height))
        return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame->width, frame->height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, handover.framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    handover.width = frame->width;
    handover.height = frame->height;
}

void draw_filled_picture(const pixel_frame *frame)
{
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The picture's top row first, drawn downward from the window's top.
    glPixelZoom(1, -1);
    glWindowPos2i(0, frame->height);
    glDrawPixels(frame->width, frame->height, GL_BGRA, GL_UNSIGNED_BYTE, frame->pixels.data());
    glPixelZoom(1, 1);
    glEnable(GL_BLEND);
}

// The texture's rows hold the picture's from the top, so its first row
// (the GL's bottom) is the window's top one: the blit reads the texture's
// rows in reverse to set the picture upright.  The GL keeps a window's
// rows from the top and a texture's from the bottom, so on the software
// GL the two reversals cancel and the blit is a copy.
void show_filled_picture(const pixel_frame *frame)
{
    prepare_handover(frame);
    if (!handover.blits) {
        draw_filled_picture(frame);
        return;
    }
    glDisable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, handover.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame->width, frame->height, GL_BGRA, GL_UNSIGNED_BYTE,
                    frame->pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, handover.framebuffer);
    glBlitFramebuffer(0, frame->height, frame->width, 0, 0, 0, frame->width, frame->height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glEnable(GL_BLEND);
}
