/*
 * Gives tests a GL context with no window: one surfaceless EGL display shared by the process, a
 * desktop OpenGL context made current with no surface, and a framebuffer object to draw into and
 * read back. A headless_gl_context has to exist first, since every GL call in offscreen_target
 * needs a current context, and the target's destructor also makes GL calls, so it must run while
 * that context is still current. Failures are kept as text in error_ rather than thrown.
 */
#include "tests/support/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

// The display is initialised once per process and never terminated:
// terminating it would pull contexts away from under other tests.
static EGLDisplay surfaceless_display(std::string *error)
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static bool tried = false;
    // Later calls return the first call's display; after any failure they report it as no
    // surfaceless display, whatever the first message was.
    if (tried) {
        if (display == EGL_NO_DISPLAY) *error = "no surfaceless EGL display";
        return display;
    }
    tried = true;
    // The surfaceless platform is reached through the EXT entry point, which is looked up at run
    // time because it is an extension.
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_platform_display) {
        *error = "eglGetPlatformDisplayEXT is missing";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay candidate =
        get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major, minor;
    if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, &major, &minor)) {
        *error = "no surfaceless EGL display";
        return EGL_NO_DISPLAY;
    }
    // Stored only after eglInitialize succeeded, so later calls hand back an initialised display.
    display = candidate;
    return display;
}

headless_gl_context::headless_gl_context()
{
    EGLDisplay display = surfaceless_display(&error_);
    if (display == EGL_NO_DISPLAY) return;
    // Desktop OpenGL rather than EGL's default OpenGL ES, to match EGL_OPENGL_BIT in the config
    // request below.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "EGL has no desktop OpenGL";
        return;
    }
    // 8-bit red asked for explicitly: configs with 10-bit channels come first.
    const EGLint attributes[] = {EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    // One config is enough: eglChooseConfig sorts its matches, and the first is taken.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count == 0) {
        error_ = "no EGL config with 8-bit colour and OpenGL";
        return;
    }
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        error_ = "eglCreateContext failed";
        return;
    }
    // Made current with no draw or read surface, which the surfaceless platform allows, so drawing
    // goes through an offscreen_target. The context is destroyed here on failure because context_
    // stays null and the destructor would skip it.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        error_ = "eglMakeCurrent without a surface failed";
        return;
    }
    context_ = context;
}

headless_gl_context::~headless_gl_context()
{
    // A context that was never made has nothing to release.
    if (!context_) return;
    std::string ignored;
    EGLDisplay display = surfaceless_display(&ignored);
    // Released from this thread before it is destroyed, so this thread is not left with a
    // destroyed context current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(context_));
}

offscreen_target::offscreen_target(int width, int height, unsigned format)
{
    // The renderbuffer is bound and given storage before it is attached, and the framebuffer stays
    // bound afterwards, so later draws and reads go to it.
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    // Recorded rather than acted on: an incomplete target is reported only through complete().
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
}

offscreen_target::~offscreen_target()
{
    // Unbound first so the default framebuffer is bound again once these names are deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colour_);
}
