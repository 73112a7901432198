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
