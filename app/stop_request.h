// Ending the program on request, also while a script runs that never
// returns: SIGINT, SIGTERM, closing the window or Esc stop the running
// evaluation; a second SIGINT or SIGTERM ends the process at once.
#pragma once

#include <tcl.h>

// Catches SIGINT and SIGTERM once each; the second arrival of either gets
// the default action, which ends the process.
void install_stop_signals();

// Makes the interpreter look for a stop request every tenth of a second
// while it evaluates, and stop the evaluation (an error no script can
// catch) when there is one.
void watch_for_stop(Tcl_Interp *interp);

// Non-zero once a stop was requested: by a signal, or by the window while
// a script was running.
int stop_requested();

// Has end_after_stop call finish before it ends the process by a signal,
// which runs no exit handlers (a capture must still be finished).  One
// such procedure; a later call replaces it.
void run_before_stop(void (*finish)());

// Ends the process after a stop request: by the signal's default action
// after a signal, with exit code 1 (as closing the window does) otherwise.
[[noreturn]] void end_after_stop();
