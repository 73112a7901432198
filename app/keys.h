// The keys of the running program and what they ask of the main loop.
#pragma once

#include <cstdint>
#include <cstdio>

// What the keys have asked for; the main loop reads and clears the one-shot
// requests once a frame.
struct loop_controls {
    int paused;        // the per-frame command is not run; frames still render
    int suspended;     // the same, after the script limit stopped the command
    int step;          // while paused: run the per-frame command once
    int screenshot;    // write a numbered PNG of the next frame
    int reload;        // rebuild the scene from its script
    int restart_time;  // with reload: the animation starts again from frame 0
    int overlay;       // the overlay is shown
    int block_view;    // leaf block outlines are drawn over the picture
    // Camera moves asked since the last frame, in steps (negative: back,
    // left, down), and the one-shot view requests.
    int fly_forward, fly_right, fly_up;
    int print_view;   // print the raycam line of the current view
    int script_view;  // back to the script's camera
};

// Applies one key press (a platform key code, see platform/window_system.h)
// to *controls.  Returns 0 for a key that means nothing.
int apply_key(intptr_t key, loop_controls *controls);

// One line per key: name and meaning.
void print_key_help(FILE *to);
