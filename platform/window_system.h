// Our stand-in for the desktop window system the program was designed
// around: display-mode changes, window classes with a window procedure,
// windows, pixel formats, GL rendering contexts and a per-thread message
// queue.  Built on SDL2; under --headless it uses SDL's offscreen driver
// (EGL, no display needed) with the same calls.
#pragma once

#include <cstdint>

struct platform_window;

// Messages a window procedure sees.
enum message_type {
    message_none = 0,
    message_create,
    message_destroy,
    message_close,     // the user asked to close the window
    message_key_down,  // param: the key, see key_escape
    message_resized,   // param: the new client size, width << 16 | height
    message_quit,      // param: the exit code given to post_quit_message
    message_drag,      // the mouse moved with its left button held; param: see drag_param
    message_wheel,     // param: wheel steps, positive away from the user
    message_other,     // anything else the window system reports
};
// Key codes: printable keys are their lower-case character; these name the
// others.  key_control is added when a Control key was held, key_shift
// when a Shift key was (to keys without a character of their own only).
constexpr intptr_t key_escape = 27;
constexpr intptr_t key_f1 = 0x10001;
constexpr intptr_t key_f5 = 0x10005;
constexpr intptr_t key_f12 = 0x1000C;
constexpr intptr_t key_control = 0x100000;
constexpr intptr_t key_shift = 0x200000;

// A drag's movement in pixels, right and down positive, as a message's
// param, and back.
constexpr intptr_t drag_param(int dx, int dy) { return intptr_t(dx) * 0x10000 + intptr_t(dy); }
inline void drag_of_param(intptr_t param, int *dx, int *dy)
{
    intptr_t y = param % 0x10000;
    if (y > 0x7FFF) y -= 0x10000;
    if (y < -0x8000) y += 0x10000;
    *dy = int(y);
    *dx = int((param - y) / 0x10000);
}

struct message {
    platform_window *window;
    message_type type;
    intptr_t param;
};

typedef intptr_t (*window_procedure)(platform_window *window, const message *m);

// Starts the window system: headless uses the offscreen driver.  Windows
// show class_name as their class.  Returns 0 and prints why on standard
// error when no display can be had.
int init_window_system(int headless, const char *class_name);

// Full-screen mode change to width x height at 32 bits per pixel.  Returns
// display_change_successful or display_change_failed; the mode is applied
// to the next full-screen window.
constexpr int display_change_successful = 0;
constexpr int display_change_failed = -1;
int change_display_mode(int width, int height, int bits_per_pixel);
// Whether the display has a full-screen mode of width x height at 32 bits
// per pixel; nothing changes.  An offscreen display has every size.
int display_mode_exists(int width, int height);

// Registers a class name with its procedure.  A second registration of the
// same name fails without harm (returns 0).
int register_window_class(const char *class_name, window_procedure proc);

// A visible window of a registered class at (x, y), width x height;
// fullscreen (popup) windows take the mode set by change_display_mode.
// Null on failure.
platform_window *create_window(const char *class_name, int fullscreen, int x, int y, int width,
                               int height);
// A window the user may resize (windows are of fixed size otherwise); the
// window procedure then sees message_resized.
void allow_resizing(platform_window *window);
void set_window_title(platform_window *window, const char *title);
void destroy_window(platform_window *window);

// Pixel format: double-buffered RGBA with these colour and depth bits.
// Must be set before the context is made.
int set_pixel_format(platform_window *window, int color_bits, int depth_bits);
// GL compatibility context for the window; null on failure.
void *create_gl_context(platform_window *window);
int make_current(platform_window *window, void *context);
void delete_gl_context(void *context);
void swap_buffers(platform_window *window);

// Takes one message, if any, off the thread's queue (our own posted
// messages first, then the window system's).  Mouse movements waiting in
// a row come as one drag.  Returns 0 when none.
int peek_message(message *m);
// Hands a message to its window's procedure.
intptr_t dispatch_message(const message *m);
void post_quit_message(int code);
// Whether the user has asked to end the program (closed the window,
// pressed Esc, or a quit message is posted) while the program was busy.
// Looks at the pending messages without taking any.
int quit_requested();
