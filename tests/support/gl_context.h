// A real OpenGL context without a window or a display, for tests that make
// GL objects.
#pragma once

#include <string>

// Creates a fresh context (Mesa's surfaceless platform) and makes it
// current on this thread; texture names in it start at 1.  The
// destructor releases and destroys it, so no context is current
// afterwards.
class headless_gl_context {
public:
    headless_gl_context();
    ~headless_gl_context();
    headless_gl_context(const headless_gl_context &) = delete;
    headless_gl_context &operator=(const headless_gl_context &) = delete;

    bool ok() const { return context_ != nullptr; }
    // Why the context could not be made, when !ok().
    const std::string &error() const { return error_; }

private:
    void *context_ = nullptr;
    std::string error_;
};

// A framebuffer object of one colour renderbuffer (format: a sized GL
// format such as GL_RGBA8), bound for drawing and reading, with the
// viewport over it: what tests draw to and read back in place of a
// window.  The destructor deletes both.
class offscreen_target {
public:
    offscreen_target(int width, int height, unsigned format);
    ~offscreen_target();
    offscreen_target(const offscreen_target &) = delete;
    offscreen_target &operator=(const offscreen_target &) = delete;

    unsigned framebuffer() const { return framebuffer_; }
    // Whether the GL found the framebuffer complete.
    bool complete() const { return complete_; }

private:
    unsigned framebuffer_ = 0, colour_ = 0;
    bool complete_ = false;
};
