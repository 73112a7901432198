// The filled picture written into the window by the GL.

#include "display/filled_picture.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

// The pixels go to the window's lower-left corner at one pixel each;
// texturing and blending off, so they land as they are.
void show_filled_picture(const pixel_frame *frame)
{
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glPixelZoom(1, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glWindowPos2i(0, 0);
    glDrawPixels(frame->width, frame->height, GL_BGRA, GL_UNSIGNED_BYTE, frame->pixels.data());
    glEnable(GL_BLEND);
}
