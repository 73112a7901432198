// The animation clock and its two script variables.

#include "app/animation_clock.h"

#include <cstdio>
#include <ctime>

void start_animation_clock(animation_clock *clock, double fixed_rate)
{
    // frame -1 makes the next advance begin frame 0. That advance takes wall_start from its own
    // now, not from the moment this start ran.
    clock->frame = -1;
    clock->time = 0;
    clock->fixed_rate = fixed_rate;
    clock->wall_start = 0;
    clock->last_now = 0;
    clock->publish_failed = 0;
}

void advance_animation_clock(animation_clock *clock, double now)
{
    clock->frame++;
    if (clock->frame == 0) {
        clock->wall_start = now;
        clock->time = 0;
    } else if (clock->fixed_rate > 0) {
        // A quotient, not a running sum: frame 3000 at 30 frames a second
        // is exactly 100 s, with no rounding error gathered on the way.
        clock->time = static_cast<double>(clock->frame) / clock->fixed_rate;
    } else {
        // Live time. Suppose frame 0 began at 100.0 s and a 2.5 s hold moved wall_start to 102.5;
        // an advance at now 110.0 then gives time 7.5.
        clock->time = now - clock->wall_start;
    }
    clock->last_now = now;
}

void hold_animation_clock(animation_clock *clock, double now)
{
    // Before frame 0 there is no wall_start to move yet. After it, the gap since the last advance
    // or hold shifts wall_start, so live time skips the pause.
    if (clock->frame >= 0) clock->wall_start += now - clock->last_now;
    clock->last_now = now;
}

double monotonic_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void publish_animation_clock(Tcl_Interp *interp, animation_clock *clock)
{
    const int flags = TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG;
    if (Tcl_SetVar2Ex(interp, "ray", "frame", Tcl_NewLongObj(clock->frame), flags) &&
        Tcl_SetVar2Ex(interp, "ray", "time", Tcl_NewDoubleObj(clock->time), flags)) {
        return;
    }
    if (!clock->publish_failed) {
        std::fprintf(stderr, "raytracer: cannot set ::ray(frame) and ::ray(time): %s\n",
                     Tcl_GetStringResult(interp));
        clock->publish_failed = 1;
    }
    // Clears the message that TCL_LEAVE_ERR_MSG left as the interpreter's result.
    Tcl_ResetResult(interp);
}
