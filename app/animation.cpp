// The animation state the main loop carries from frame to frame.

#include "app/animation.h"

#include "app/animation_clock.h"
#include "app/recorder.h"
#include "app/script_console.h"

// Kept outside any interpreter and set up by start_animation. animation_before_frame advances it,
// and restart_animation resets it only for a live run.
static animation_clock clock_state;
static script_console console_state;
static int console_on;
// Set from options->still. Like a capture, it keeps the grid's size and makes restart_animation
// leave the clock alone.
static int still_run;

// The capture's rate when --record-fps is not given.
constexpr double default_record_fps = 30;

int start_animation(const animation_options *options, std::string *error)
{
    console_on = options->console;
    if (console_on) start_script_console(&console_state);
    still_run = options->still;
    if (!options->record_path) {
        // Without a capture, a still run still steps by a fixed 1/30 s a frame. A plain live run
        // passes 0 and follows the wall clock.
        start_animation_clock(&clock_state, still_run ? default_record_fps : 0);
        return 1;
    }
    double fps = options->record_fps > 0 ? options->record_fps : default_record_fps;
    // The clock is started only once the recorder has opened. On failure, start_recording's reason
    // is left in *error and the clock is not started.
    if (!start_recording(options->record_path, options->record_name, fps, options->frames, error)) {
        return 0;
    }
    start_animation_clock(&clock_state, fps);
    return 1;
}

void animation_before_frame(Tcl_Interp *interp, int running)
{
    if (console_on) serve_script_console(&console_state, interp);
    double now = monotonic_seconds();
    if (running) {
        advance_animation_clock(&clock_state, now);
    } else {
        hold_animation_clock(&clock_state, now);
    }
    publish_animation_clock(interp, &clock_state);
}

void restart_animation()
{
    if (recording() || still_run) return;
    start_animation_clock(&clock_state, 0);
}

int animation_after_frame() { return record_frame(); }

int animation_holds_grid() { return recording() || still_run; }
