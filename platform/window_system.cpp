// The window system stand-in over SDL2.

#include "platform/window_system.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

// The procedure is copied from the window's class when the window is created, so dispatch never
// looks up the class again.
struct platform_window {
    SDL_Window *sdl;
    window_procedure proc;
};

struct window_class {
    std::string name;
    window_procedure proc;
};

// Process-wide state: init_window_system sets the first two, and every other call checks
// video_ready before it touches SDL.
static int headless_mode = 0;
static int video_ready = 0;
// Set by a successful change_display_mode and never cleared, so every later full-screen window
// takes the same mode.
static int pending_mode_width = 0, pending_mode_height = 0;
static window_class classes[16];
static int class_count = 0;
// Messages from post_quit_message; peek_message hands them out before any SDL event.
static std::deque<message> posted;
// The one window the program has at a time; SDL events name windows by id.
static platform_window *windows[8];

int init_window_system(int headless, const char *class_name)
{
    headless_mode = headless;
    if (headless) {
        // The hint must be set before SDL_InitSubSystem reads it.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "raytracer: no display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
                     "raytracer: run it under a desktop session or Xvfb, or add --headless "
                     "(with --frames N --snapshot FILE to keep a picture).\n");
        return 0;
    }
    // X11 and Wayland show this as the class of every window.
    setenv("SDL_VIDEO_X11_WMCLASS", class_name, 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", class_name, 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "raytracer: cannot open the display: %s\n%s", SDL_GetError(),
                     headless_mode ? "" : "raytracer: --headless renders without a display.\n");
        return 0;
    }
    video_ready = 1;
    return 1;
}

int display_mode_exists(int width, int height)
{
    if (!video_ready) return 0;
    // Offscreen surfaces take any size, so every mode counts as present.
    if (headless_mode) return 1;
    int modes = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < modes; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        // Only display 0 is searched, and only its 4-byte-per-pixel modes count.
        if (mode.w == width && mode.h == height && SDL_BYTESPERPIXEL(mode.format) == 4) return 1;
    }
    return 0;
}

int change_display_mode(int width, int height, int bits_per_pixel)
{
    // Any depth other than 32 fails here without a message.
    if (!video_ready || bits_per_pixel != 32) return display_change_failed;
    if (!display_mode_exists(width, height)) {
        std::fprintf(stderr, "raytracer: the display has no %d x %d mode at 32 bits per pixel\n",
                     width, height);
        return display_change_failed;
    }
    // An offscreen surface takes any size.
    pending_mode_width = width;
    pending_mode_height = height;
    return display_change_successful;
}

int register_window_class(const char *class_name, window_procedure proc)
{
    if (!video_ready) return 0;
    // A duplicate name is refused before the capacity check, so it returns 0 even when the table
    // is full.
    for (int i = 0; i < class_count; i++) {
        if (classes[i].name == class_name) return 0;
    }
    if (class_count == 16) return 0;
    classes[class_count].name = class_name;
    classes[class_count].proc = proc;
    class_count++;
    return 1;
}

static platform_window *window_of(Uint32 id)
{
    // An unknown id gives null; the message then has no window, and dispatch_message returns 0
    // without calling anything.
    for (platform_window *w : windows) {
        if (w && SDL_GetWindowID(w->sdl) == id) return w;
    }
    return nullptr;
}

platform_window *create_window(const char *class_name, int fullscreen, int x, int y, int width,
                               int height)
{
    window_procedure proc = nullptr;
    for (int i = 0; i < class_count; i++) {
        if (classes[i].name == class_name) proc = classes[i].proc;
    }
    if (!proc || !video_ready) return nullptr;
    int slot = 0;
    while (slot < 8 && windows[slot]) slot++;
    if (slot == 8) return nullptr;

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (fullscreen && !headless_mode) flags |= SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;
    SDL_Window *sdl = SDL_CreateWindow("", x, y, width, height, flags);
    if (!sdl) {
        std::fprintf(stderr, "raytracer: cannot create a window: %s\n", SDL_GetError());
        return nullptr;
    }
    // The pending mode is applied only when change_display_mode succeeded earlier; windowed and
    // headless windows ignore it.
    if (fullscreen && !headless_mode && pending_mode_width) {
        SDL_DisplayMode mode = {SDL_PIXELFORMAT_RGB888, pending_mode_width, pending_mode_height, 0,
                                nullptr};
        SDL_SetWindowDisplayMode(sdl, &mode);
    }
    platform_window *window = new platform_window{sdl, proc};
    windows[slot] = window;
    // The window is in its slot before message_create is sent, so events for it can already be
    // matched during the procedure.
    message m = {window, message_create, 0};
    proc(window, &m);
    return window;
}

void destroy_window(platform_window *window)
{
    if (!window) return;
    // message_destroy goes out while the SDL window still exists, so the procedure can still use
    // it.
    message m = {window, message_destroy, 0};
    window->proc(window, &m);
    for (platform_window *&w : windows) {
        if (w == window) w = nullptr;
    }
    SDL_DestroyWindow(window->sdl);
    delete window;
}

void allow_resizing(platform_window *window) { SDL_SetWindowResizable(window->sdl, SDL_TRUE); }

void set_window_title(platform_window *window, const char *title)
{
    SDL_SetWindowTitle(window->sdl, title);
}

int set_pixel_format(platform_window *, int color_bits, int depth_bits)
{
    // Colour bits are split evenly and the remainder is dropped: 24 gives 8 per channel, 32 gives
    // 10. These are SDL global attributes that take effect for contexts made afterwards, which is
    // why the window argument goes unused.
    int channel = color_bits / 3;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_bits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    return 1;
}

void *create_gl_context(platform_window *window)
{
    SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
    if (!context)
        std::fprintf(stderr, "raytracer: cannot create a GL context: %s\n", SDL_GetError());
    return context;
}

int make_current(platform_window *window, void *context)
{
    // SDL returns 0 on success, so this returns 1 for success and 0 for failure.
    return SDL_GL_MakeCurrent(window ? window->sdl : nullptr, context) == 0;
}

void delete_gl_context(void *context)
{
    if (context) SDL_GL_DeleteContext(context);
}

void swap_buffers(platform_window *window) { SDL_GL_SwapWindow(window->sdl); }

// SDL keys that have a key code of their own; the rest keep SDL's code,
// which for printable keys is their lower-case character.
static const struct {
    SDL_Keycode sdl;
    intptr_t key;
} named_keys[] = {
    {SDLK_ESCAPE, key_escape},
    {SDLK_F1, key_f1},
    {SDLK_F5, key_f5},
    {SDLK_F12, key_f12},
};

static intptr_t key_code(const SDL_Keysym &sym)
{
    intptr_t key = sym.sym;
    for (const auto &k : named_keys) {
        if (k.sdl == sym.sym) key = k.key;
    }
    if (sym.mod & KMOD_CTRL) key |= key_control;
    // Shift is marked only on the mapped F1, F5 and F12. Control is added first and pushes the
    // code above key_f12, so Ctrl+Shift+F5 comes out as key_f5 | key_control with no shift bit.
    if ((sym.mod & KMOD_SHIFT) && key >= key_f1 && key <= key_f12) key |= key_shift;
    return key;
}

// Turns one SDL event into a message; message_none for events of no window.
static message translate_event(const SDL_Event &e)
{
    message m = {nullptr, message_none, 0};
    switch (e.type) {
    case SDL_QUIT:
        // The last window was closed: tell the first window.
        for (platform_window *w : windows) {
            if (w) {
                m = {w, message_close, 0};
                break;
            }
        }
        break;
    case SDL_WINDOWEVENT:
        m.window = window_of(e.window.windowID);
        m.type = message_other;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) m.type = message_close;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            m.type = message_resized;
            // Example: 800 x 600 gives 800 << 16 | 600, which is 0x3200258.
            m.param = intptr_t(e.window.data1) << 16 | intptr_t(e.window.data2);
        }
        break;
    case SDL_KEYDOWN:
        m.window = window_of(e.key.windowID);
        m.type = message_key_down;
        m.param = key_code(e.key.keysym);
        break;
    case SDL_MOUSEMOTION:
        m.window = window_of(e.motion.windowID);
        m.type = message_other;
        // Movement without the left button becomes message_other, not a drag.
        if (e.motion.state & SDL_BUTTON_LMASK) {
            m.type = message_drag;
            m.param = drag_param(e.motion.xrel, e.motion.yrel);
        }
        break;
    case SDL_MOUSEWHEEL:
        m.window = window_of(e.wheel.windowID);
        m.type = message_wheel;
        // A flipped wheel is negated, so a positive count always means away from the user.
        m.param = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        break;
    default: m.type = message_other; break;
    }
    return m;
}

int peek_message(message *m)
{
    if (!posted.empty()) {
        *m = posted.front();
        posted.pop_front();
        return 1;
    }
    if (!video_ready) return 0;
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return 0;
    if (e.type == SDL_MOUSEMOTION) {
        // The movements queued behind it, summed: a frame handles one
        // message, and a drag must not lag behind the hand.
        SDL_Event next;
        // Example: three queued drags of (2, 1) each come out as one drag of (6, 3). A motion
        // whose left-button state differs replaces the one being summed, and summing goes on from
        // it.
        while (SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) == 1) {
            if ((next.motion.state & SDL_BUTTON_LMASK) != (e.motion.state & SDL_BUTTON_LMASK)) {
                e = next;
                continue;
            }
            e.motion.xrel += next.motion.xrel;
            e.motion.yrel += next.motion.yrel;
        }
    }
    *m = translate_event(e);
    return 1;
}

intptr_t dispatch_message(const message *m)
{
    if (m->window && m->window->proc) return m->window->proc(m->window, m);
    return 0;
}

void post_quit_message(int code) { posted.push_back(message{nullptr, message_quit, code}); }

int quit_requested()
{
    for (const message &m : posted) {
        if (m.type == message_quit) return 1;
    }
    if (!video_ready) return 0;
    // The events are pumped so that pending input is queued. SDL_PEEKEVENT leaves them in place
    // for peek_message, and only the first 64 are looked at.
    SDL_PumpEvents();
    SDL_Event events[64];
    int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < count; i++) {
        message m = translate_event(events[i]);
        if (m.type == message_close) return 1;
        // Esc counts as a request to quit here, even though peek_message delivers it as an
        // ordinary key.
        if (m.type == message_key_down && m.param == key_escape) return 1;
    }
    return 0;
}
