// A virtual X server for window tests, and what a user does to windows.
// Kept apart from the tests because Xlib's macros clash with GoogleTest.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/run_program.h"

// Whether the Xvfb program is installed.
bool xvfb_available();

struct xvfb_server {
    pid_t pid = -1;
    std::string display;  // ":N"
    void *connection = nullptr;

    // Starts Xvfb with one width x height x 24 screen on a free display,
    // trying a few times.
    bool start(int width, int height);
    ~xvfb_server();

    struct window_info {
        unsigned long id = 0;
        int width = 0, height = 0;
        bool viewable = false;
    };
    // Waits up to 10 s for a window of this class.
    window_info wait_for_window(const char *class_name);
    // Whether a window of this class is on screen now.
    bool viewable_now(const char *class_name);
    // What a window manager sends when the user closes a window.
    void ask_to_close(unsigned long id);
    // The window's title (_NET_WM_NAME, UTF-8); empty when it has none.
    std::string title(unsigned long id);
    // The window's pixels as the screen shows them.
    picture grab(unsigned long id);
};
