// Stop requests: a signal handler that only records the signal, and an
// interpreter time limit whose handler runs on the program's thread, in
// the middle of any evaluation, and looks at the signal, the window and
// the script limit.

#include "app/stop_request.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/window_system.h"

// How often a running evaluation looks for a stop request.
static const long stop_check_microseconds = 100000;

static volatile sig_atomic_t stop_signal = 0;
static int window_stop = 0;
static void (*before_stop)() = nullptr;

static double limit_seconds = 0;  // 0: no script limit
static int run_counting = 0;      // between begin_script_run and end_script_run
static double run_start = 0;      // script_seconds() at begin_script_run
static int limit_passed = 0;      // the run begun last went over the limit

// Every interpreter with the stop check: the program's and their children.
// A child inherits its parent's time limit but not the handler that moves
// it on, so each one gets the handler of its own.
static std::vector<Tcl_Interp *> watched;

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

// The processor time of the program's thread, which runs every script:
// the limit counts the work a script does, so a loaded machine, which
// stretches the wall clock, does not stop a scene that builds in time.
static double script_seconds()
{
    struct timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Moves the interpreter's time limit a tenth of a second on; this also
// clears a limit it had passed.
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

// How many commands an interpreter runs between looks at the clock: Tcl's
// own default.  After a stop every command looks.
static const int check_granularity = 10;

// Makes every other watched interpreter fail at its next command, not
// only the one whose check found the stop: a parent waiting for a child
// must not run on, nor catch the child's error and carry on.  The checking
// one is left alone: setting its limit would clear the limit it has just
// passed.
static void stop_everywhere(Tcl_Interp *checking)
{
    Tcl_Time past = {0, 0};
    for (Tcl_Interp *each : watched) {
        if (each == checking) continue;
        Tcl_LimitSetGranularity(each, TCL_LIMIT_TIME, 1);
        Tcl_LimitSetTime(each, &past);
    }
}

// Called by the interpreter when the time limit passes.  Extending the
// limit lets the evaluation go on; leaving it makes it fail.
static void check_for_stop(ClientData, Tcl_Interp *interp)
{
    if (!stop_signal && !window_stop && quit_requested()) window_stop = 1;
    if (!limit_passed && run_counting && limit_seconds > 0 &&
        script_seconds() - run_start > limit_seconds) {
        limit_passed = 1;
    }
    if (stop_signal || window_stop || limit_passed) {
        stop_everywhere(interp);
        return;
    }
    set_next_check(interp);
}

static void forget_interpreter(ClientData data, Tcl_Interp *)
{
    Tcl_Interp *gone = static_cast<Tcl_Interp *>(data);
    watched.erase(std::remove(watched.begin(), watched.end(), gone), watched.end());
}

// What "interp" did before it was wrapped.  Owned by the wrapper command.
struct interp_command {
    Tcl_CmdInfo original;
};

// The wrapped "interp": does what the original does, and watches the
// interpreter "interp create" made.
static int watching_interp(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    interp_command *wrapped = static_cast<interp_command *>(data);
    int code = wrapped->original.objProc(wrapped->original.objClientData, interp, objc, objv);
    if (code != TCL_OK || objc < 2) return code;
    // Subcommands may be given by any unique prefix: "cr" is the shortest
    // for create.
    int length = 0;
    const char *subcommand = Tcl_GetStringFromObj(objv[1], &length);
    if (length < 2 || std::strncmp(subcommand, "create", size_t(length)) != 0) return code;
    Tcl_Interp *child = Tcl_GetChild(interp, Tcl_GetStringResult(interp));
    if (child) watch_for_stop(child);
    return code;
}

static void free_interp_command(ClientData data) { delete static_cast<interp_command *>(data); }

void watch_for_stop(Tcl_Interp *interp)
{
    Tcl_LimitAddHandler(interp, TCL_LIMIT_TIME, check_for_stop, nullptr, nullptr);
    set_next_check(interp);
    Tcl_LimitTypeSet(interp, TCL_LIMIT_TIME);
    watched.push_back(interp);
    Tcl_CallWhenDeleted(interp, forget_interpreter, interp);

    interp_command *wrapped = new interp_command;
    if (Tcl_GetCommandInfo(interp, "interp", &wrapped->original) && wrapped->original.objProc) {
        Tcl_CreateObjCommand(interp, "interp", watching_interp, wrapped, free_interp_command);
    } else {
        delete wrapped;
    }
}

int stop_requested() { return stop_signal || window_stop; }

void set_script_limit(double seconds) { limit_seconds = seconds; }

double script_limit() { return limit_seconds; }

void begin_script_run()
{
    if (limit_passed) {
        for (Tcl_Interp *each : watched) {
            Tcl_LimitSetGranularity(each, TCL_LIMIT_TIME, check_granularity);
            set_next_check(each);
        }
        limit_passed = 0;
    }
    run_start = script_seconds();
    run_counting = 1;
}

void end_script_run() { run_counting = 0; }

int script_limit_passed() { return limit_passed; }

std::string script_limit_trace(const char *trace, const char *what_follows)
{
    char sentence[160];
    std::snprintf(sentence, sizeof sentence,
                  "the script ran longer than the script limit of %g s and was stopped "
                  "(--script-limit SECONDS sets the limit)",
                  limit_seconds);
    std::string text = sentence;
    text += what_follows;
    const char *rest = trace ? std::strchr(trace, '\n') : nullptr;
    if (rest) text += rest;
    return text;
}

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
