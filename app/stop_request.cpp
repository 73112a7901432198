// Stop requests: a signal handler that only records the signal, and an
// interpreter time limit whose handler runs on the program's thread, in
// the middle of any evaluation, and looks at the signal and the window.

#include "app/stop_request.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window_system.h"

// How often a running evaluation looks for a stop request.
static const long stop_check_microseconds = 100000;

static volatile sig_atomic_t stop_signal = 0;
static int window_stop = 0;
static void (*before_stop)() = nullptr;

static void on_stop_signal(int number) { stop_signal = number; }

void install_stop_signals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_stop_signal;
    // The handler is reset to the default before it runs: the second
    // signal ends the process however busy it is.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

static void set_next_check(Tcl_Interp *interp)
{
    Tcl_Time when;
    Tcl_GetTime(&when);
    when.usec += stop_check_microseconds;
    if (when.usec >= 1000000) {
        when.sec += 1;
        when.usec -= 1000000;
    }
    Tcl_LimitSetTime(interp, &when);
}

// Called by the interpreter when the time limit passes.  Extending the
// limit lets the evaluation go on; leaving it makes it fail.
static void check_for_stop(ClientData, Tcl_Interp *interp)
{
    if (!stop_signal && !window_stop && quit_requested()) window_stop = 1;
    if (stop_signal || window_stop) return;
    set_next_check(interp);
}

void watch_for_stop(Tcl_Interp *interp)
{
    Tcl_LimitAddHandler(interp, TCL_LIMIT_TIME, check_for_stop, nullptr, nullptr);
    set_next_check(interp);
    Tcl_LimitTypeSet(interp, TCL_LIMIT_TIME);
}

int stop_requested() { return stop_signal || window_stop; }

void run_before_stop(void (*finish)()) { before_stop = finish; }

void end_after_stop()
{
    int number = stop_signal;
    if (number) {
        std::fprintf(stderr, "raytracer: ended by %s\n", number == SIGINT ? "SIGINT" : "SIGTERM");
        if (before_stop) before_stop();
        std::fflush(nullptr);
        signal(number, SIG_DFL);
        raise(number);
    }
    std::exit(1);
}
