// Ending the program on request, also while a script runs that never
// returns: SIGINT, SIGTERM, closing the window or Esc stop the running
// evaluation; a second SIGINT or SIGTERM ends the process at once.  And
// the script limit: an evaluation the main loop begins that runs longer
// than the limit is stopped, and the program goes on.
#pragma once

#include <tcl.h>

#include <string>

// Catches SIGINT and SIGTERM once each; the second arrival of either gets
// the default action, which ends the process.
void install_stop_signals();

// Makes the interpreter look for a stop request, and for the script limit,
// every tenth of a second while it evaluates, and stop the evaluation (an
// error no script can catch) when there is one.  Child interpreters the
// script creates ("interp create", also -safe) are watched the same way.
void watch_for_stop(Tcl_Interp *interp);

// Non-zero once a stop was requested: by a signal, or by the window while
// a script was running.
int stop_requested();

// The longest one evaluation may run, in seconds of the processor time of
// the program's thread (a script that waits, as in "after 5000", is not
// counted while it waits); 0: no limit.
void set_script_limit(double seconds);
double script_limit();

// Brackets one evaluation the program begins (the start-up script, a
// rebuild, the per-frame command, a console command, one Tcl event): the
// limit counts from begin_script_run, and between end_script_run and the
// next begin nothing is counted.  begin_script_run also clears a limit
// passed by the run before, in every watched interpreter.
void begin_script_run();
void end_script_run();
// Whether the run begun last was stopped by the script limit.
int script_limit_passed();
// The trace of a run the script limit stopped: a sentence naming the
// limit in place of Tcl's "time limit exceeded", with what follows added
// to it (may be empty), then the rest of trace.
std::string script_limit_trace(const char *trace, const char *what_follows = "");

// Has end_after_stop call finish before it ends the process by a signal,
// which runs no exit handlers (a capture must still be finished).  One
// such procedure; a later call replaces it.
void run_before_stop(void (*finish)());

// Ends the process after a stop request: by the signal's default action
// after a signal, with exit code 1 (as closing the window does) otherwise.
[[noreturn]] void end_after_stop();
