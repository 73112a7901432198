// Window, GL context, presentation and the window procedure.

#include "display/window.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/render_frame.h"
#include "platform/window_system.h"
#include "scene/console.h"

int screen_width = 800, screen_height = 600;
int display_headless = 0;
int display_windowed = 0;

// The open display: window, its context and what it was opened with.
static struct {
    platform_window *window;
    void *context;
    // The first texture name of the context: the filled picture's
    // texture (display/filled_picture.cpp), so script textures never take it.
    unsigned picture_texture;
    int fullscreen;
} window_state;

// What the window title names, and the keys pressed that the window does
// not handle itself, oldest first, until the main loop takes them.
static char display_title[1200] = "raytracer";
static int display_openings = 0;
static const int max_pending_keys = 16;  // more than anyone types in one frame
static intptr_t pending_keys[max_pending_keys];
static int pending_key_count = 0;
// Mouse drags and wheel steps since the main loop last took them.
static int pending_drag_x = 0, pending_drag_y = 0, pending_wheel = 0;

const char window_class[] = "GLSample";

// Close and Esc both end the program through the quit message, which
// present takes from the queue in the next frame.
static intptr_t window_proc(platform_window *, const message *m)
{
    switch (m->type) {
    case message_close: post_quit_message(0); return 0;
    case message_key_down:
        if (m->param == key_escape) {
            post_quit_message(0);
        } else if (pending_key_count < max_pending_keys) {
            pending_keys[pending_key_count++] = m->param;
        }
        return 0;
    case message_drag: {
        int dx, dy;
        drag_of_param(m->param, &dx, &dy);
        pending_drag_x += dx;
        pending_drag_y += dy;
        return 0;
    }
    case message_wheel: pending_wheel += static_cast<int>(m->param); return 0;
    case message_resized:
        // The picture fills the window at any size; snapshots take its size.
        screen_width = static_cast<int>(m->param >> 16);
        screen_height = static_cast<int>(m->param & 0xFFFF);
        glViewport(0, 0, screen_width, screen_height);
        return 0;
    default: return 0;
    }
}

// 2 to the ceiling of log2(x), in double precision as the texture sizes
// have always been computed.
static int power_of_two_above(int x)
{
    return static_cast<int>(std::pow(2.0, std::ceil(std::log(double(x)) / std::log(2.0))));
}

int window_size_allowed(int width, int height, std::string *why)
{
    int largest[2] = {max_window_side, max_window_side};
    if (window_state.context) {
        GLint viewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        if (viewport[0] > 0 && viewport[0] < largest[0]) largest[0] = viewport[0];
        if (viewport[1] > 0 && viewport[1] < largest[1]) largest[1] = viewport[1];
    }
    if (width >= 1 && height >= 1 && width <= largest[0] && height <= largest[1]) return 1;
    char text[200];
    double bytes = double(width) * double(height) * bytes_per_window_pixel;
    if (width < 1 || height < 1) {
        std::snprintf(text, sizeof text, "is no window size: both sides must be 1 or more");
    } else {
        std::snprintf(text, sizeof text,
                      "is larger than the largest window, %d x %d (it would take about %.1f GB)",
                      largest[0], largest[1], bytes / 1e9);
    }
    *why = text;
    return 0;
}

int display_mode_available(int width, int height, int fullscreen)
{
    return !fullscreen || display_windowed || display_mode_exists(width, height);
}

void open_display(int w, int h, int fullscreen)
{
    if (display_windowed) fullscreen = 0;
    if (fullscreen && !display_mode_exists(screen_width, screen_height)) {
        std::fprintf(stderr,
                     "raytracer: the display has no %d x %d mode at 32 bits per pixel; "
                     "running in a %d x %d window instead\n",
                     screen_width, screen_height, screen_width, screen_height);
        fullscreen = 0;
    }
    if (fullscreen &&
        change_display_mode(screen_width, screen_height, 32) != display_change_successful) {
        std::exit(1);
    }
    display_openings++;
    window_state.fullscreen = fullscreen;
    register_window_class(window_class, window_proc);
    window_state.window =
        create_window(window_class, fullscreen, 0, 0, screen_width, screen_height);
    if (!window_state.window) std::exit(1);
    if (!fullscreen) allow_resizing(window_state.window);
    set_window_title(window_state.window, display_title);
    set_pixel_format(window_state.window, 24, 16);
    window_state.context = create_gl_context(window_state.window);
    if (!window_state.context || !make_current(window_state.window, window_state.context)) {
        std::exit(1);
    }

    chatter("\ntexture-width:%i", power_of_two_above(w));
    chatter("\ntexture-height:%i", power_of_two_above(h));

    glGenTextures(1, &window_state.picture_texture);
    chatter("\ntextureid:%i", window_state.picture_texture);
    glBindTexture(GL_TEXTURE_2D, window_state.picture_texture);

    glViewport(0, 0, screen_width, screen_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);

    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glColor3f(1, 1, 1);
    install_frame_drawing();
}

int display_context_number() { return display_openings; }

unsigned window_picture_texture() { return window_state.picture_texture; }

const char *gl_renderer_name() { return reinterpret_cast<const char *>(glGetString(GL_RENDERER)); }

int display_fullscreen() { return window_state.fullscreen; }

void close_display()
{
    make_current(nullptr, nullptr);
    delete_gl_context(window_state.context);
    window_state.context = nullptr;
    destroy_window(window_state.window);
    window_state.window = nullptr;
}

void present()
{
    // A headless context is not paced by a display: finish the frame so
    // the driver never queues frames ahead.
    if (display_headless) glFinish();
    swap_buffers(window_state.window);
    message m;
    if (peek_message(&m)) {
        if (m.type == message_quit) std::exit(1);
        dispatch_message(&m);
    }
}

void set_display_title(const char *scene)
{
    std::snprintf(display_title, sizeof display_title, "raytracer \u2014 %s", scene);
    if (window_state.window) set_window_title(window_state.window, display_title);
}

int take_key_press(intptr_t *key)
{
    if (pending_key_count == 0) return 0;
    *key = pending_keys[0];
    pending_key_count--;
    for (int i = 0; i < pending_key_count; i++) pending_keys[i] = pending_keys[i + 1];
    return 1;
}

int take_view_moves(int *drag_x, int *drag_y, int *wheel)
{
    *drag_x = pending_drag_x;
    *drag_y = pending_drag_y;
    *wheel = pending_wheel;
    pending_drag_x = pending_drag_y = pending_wheel = 0;
    return *drag_x || *drag_y || *wheel;
}
