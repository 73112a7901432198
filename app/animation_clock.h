// The animation's frame number and time, which the per-frame command reads
// as ::ray(frame) and ::ray(time).  Live, the time is the wall clock since
// the first frame; while recording it advances by a fixed step per frame,
// whatever the real frame rate, so a capture does not depend on how fast
// the machine draws.  The clock lives outside the interpreter: a fresh
// interpreter (a reloaded scene) reads on from where the animation was.
#pragma once

#include <tcl.h>

struct animation_clock {
    long frame;          // frames begun: 0 during the first frame, -1 before it
    double time;         // seconds of animation time at this frame
    double fixed_rate;   // frames per second while recording; 0: the wall clock
    double wall_start;   // monotonic seconds at which frame 0 began (live), moved
                         // on by the time the clock was held
    double last_now;     // monotonic seconds of the last advance or hold
    int publish_failed;  // set once ::ray could not be written, so that is said once
};

// A clock before its first frame.  fixed_rate 0 runs on the wall clock.
void start_animation_clock(animation_clock *clock, double fixed_rate);

// Begins the next frame at monotonic time now (seconds): frame 0 has time
// 0; later frames have frame / fixed_rate, or now minus the first frame's
// start.
void advance_animation_clock(animation_clock *clock, double now);

// Keeps the frame and its time at monotonic time now: the time spent
// held (paused) does not count toward later frames' live time.
void hold_animation_clock(animation_clock *clock, double now);

// Seconds of the monotonic clock, for advance_animation_clock.
double monotonic_seconds();

// Sets ::ray(frame) and ::ray(time) in interp.  A script that made ::ray
// something other than an array gets one warning on standard error; the
// frame goes on without the values.
void publish_animation_clock(Tcl_Interp *interp, animation_clock *clock);
