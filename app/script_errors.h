// Errors of the scene's script after start-up: printed once on standard
// error and kept for the display.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <string>

struct script_errors {
    std::string printed;       // the trace printed last: the same one is not printed again
    std::string frame_error;   // the per-frame command's trace while it keeps failing
    std::string reload_error;  // why the last rebuild failed, until one succeeds
    std::string last_error;    // the latest of either, kept for the overlay
};

// The longest error text printed whole, in bytes; a longer one keeps its
// beginning (the message) and its end (where it happened), with how much
// was cut between them.
constexpr size_t max_printed_error = 4096;
std::string printable_error(const char *text);

// Evaluates the per-frame command from *copy (so a command that replaces
// itself takes effect from the next frame).  A failure prints "*** TCL
// TRACE ***" and the trace when it differs from the last one printed, and
// stays in frame_error until the command runs through again.  Returns 0
// when the script limit stopped the command: the caller suspends it.
int run_frame_command(Tcl_Interp *interp, const std::string &command, std::string *copy,
                      script_errors *errors);

// Records a failed rebuild (the trace in text) and prints it like a
// per-frame failure; a good rebuild (text empty) clears the errors shown.
void note_reload(const std::string &text, script_errors *errors);

// What to show over the picture: the rebuild's error, else the per-frame
// command's; null when there is none.
const char *error_to_show(const script_errors *errors);
