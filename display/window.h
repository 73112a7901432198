// The program's one window and its GL context.
#pragma once

#include <cstdint>
#include <string>

extern int screen_width, screen_height;
// The class name of the program's window.
extern const char window_class[];

// Options of the run that change how the display opens.
extern int display_headless;  // offscreen context, no display needed
extern int display_windowed;  // never change the display mode

// Opens the window (full-screen: after switching the display mode; when
// the display has no such mode, a window of that size, saying so on
// standard error) with a GL context for a w x h trace grid, and sets the
// initial GL state.  A window, unlike the full screen, may be resized; the
// picture then fills it and screen_width x screen_height follow it.
// Prints the texture sizes and the picture texture's name.  Exits with
// code 1 when no window or context can be had.
void open_display(int w, int h, int fullscreen);
// The largest window or screen side, in pixels: above an 8K display's
// 7680, and half the viewport limit of the GLs we run on.  A window this
// size in both directions already takes about 0.6 GB.
constexpr int max_window_side = 8192;
// What a window costs, in bytes of the program's memory per pixel of it:
// the GL's colour and depth buffers, the frame read back for snapshots
// and captures and the buffers of its drawing.  Measured: headless runs
// with a snapshot at 1024 x 1024 and 4096 x 4096 peak 142 and 278 MiB.
constexpr int bytes_per_window_pixel = 9;
// Whether a width x height window may be opened: each side from 1 up to
// max_window_side and, with a display open, the GL's largest viewport.
// Returns 0 with the reason in *why, which states the limit and what the
// size would take; it follows a word naming the size.
int window_size_allowed(int width, int height, std::string *why);
// Whether open_display would give that full-screen mode (always for a
// window, and with --windowed or --headless).
int display_mode_available(int width, int height, int fullscreen);
void close_display();
// How many times the display has been opened: a new number means a new GL
// context, whose texture names are not those of the old one.
int display_context_number();
// The texture name the filled picture is handed over in, the context's
// first (textures made for scripts take the names after it).
unsigned window_picture_texture();
// The GL's renderer string in the current context, or null without one.
const char *gl_renderer_name();
// Whether the open display is the full screen (not a window).
int display_fullscreen();
// Shows the frame drawn since the last call and handles at most one
// window message; a quit message ends the process with code 1.
void present();
// The window title: "raytracer — " and the scene's name.
void set_display_title(const char *scene);
// Takes the oldest key pressed in the window that the window did not
// handle itself (Esc ends the program there).  Returns 0 when none is left.
int take_key_press(intptr_t *key);
// Takes the mouse's movement with its left button held (pixels, right and
// down positive) and the wheel steps (positive away from the user) since
// the last call.  Returns 0 when there were none.
int take_view_moves(int *drag_x, int *drag_y, int *wheel);

// Writes the frame drawn since the last present, window-sized, as PNG or
// binary PPM by the file's extension.  Returns 0 with the reason in *error.
int write_snapshot(const std::string &path, std::string *error);
