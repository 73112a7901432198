// PLACEHOLDER until frame composition is written.
#include "display/render_frame.h"
#include "display/window.h"
#include <GL/gl.h>

void render_frame()
{
    present();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
