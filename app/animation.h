// What the main loop does for animation around each frame: the clock the
// per-frame command reads and the capture of drawn frames.  The main loop
// calls these and nothing else of it; the state they share lives in
// app/animation.cpp.
#pragma once

#include <tcl.h>

#include <string>

struct animation_options {
    const char *record_path;  // where the capture goes; null: no capture
    const char *record_name;  // how the console lines call it
    double record_fps;        // frames a second of animation time in a capture; 0: 30
    long frames;              // frames the run draws; 0: until it is ended
    int console;              // read Tcl commands from standard input between frames
    // A run that ends in a still (--snapshot): its clock steps by a fixed
    // time a frame and its grid keeps its size, as a capture's do.
    int still;
};

// Before the first frame: the clock, the capture when one is asked for
// (the clock then steps by exactly 1 / record_fps per frame) and the
// console.
// Returns 0 with the reason in *error.
int start_animation(const animation_options *options, std::string *error);

// Before the per-frame command: evaluates what was typed into the console
// since the last frame, then sets ::ray(frame) and ::ray(time) in interp,
// after beginning the next frame of the clock when running (0 while
// paused: the animation stands still and its time does not run on).
void animation_before_frame(Tcl_Interp *interp, int running);

// After the frame is drawn: captures it when recording.  Returns 0 when
// the capture failed (said why): the run should end with exit code 1.
int animation_after_frame();

// Starts the live animation again: the next frame is frame 0 at time 0.
// A capture keeps its clock, so that its frames keep their times.
void restart_animation();
// While recording, and in a run that ends in a still, the trace grid
// keeps its size: a capture or a still must not depend on how fast the
// machine draws.
int animation_holds_grid();
