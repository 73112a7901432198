#include "app/script_errors.h"

#include <cstdio>

#include "app/stop_request.h"

// Prints the trace unless it was the last one printed.  Compares without
// copying, so a command failing the same way every frame costs nothing.
static void print_once(const char *trace, script_errors *errors)
{
    if (errors->printed == trace) return;
    errors->printed = trace;
    std::fprintf(stderr, "*** TCL TRACE ***\n%s\n", trace);
}

void run_frame_command(Tcl_Interp *interp, const std::string &command, std::string *copy,
                       script_errors *errors)
{
    *copy = command;
    if (Tcl_Eval(interp, copy->c_str()) == TCL_OK) {
        if (!errors->frame_error.empty()) errors->frame_error.clear();
        return;
    }
    // A command stopped on request ends the program; its trace says nothing.
    if (stop_requested()) return;
    const char *trace = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
    if (!trace) trace = Tcl_GetStringResult(interp);
    print_once(trace, errors);
    if (errors->frame_error != trace) {
        errors->frame_error = trace;
        errors->last_error = trace;
    }
}

void note_reload(const std::string &text, script_errors *errors)
{
    errors->reload_error = text;
    errors->frame_error.clear();
    if (text.empty()) return;
    errors->last_error = text;
    print_once(text.c_str(), errors);
}

const char *error_to_show(const script_errors *errors)
{
    if (!errors->reload_error.empty()) return errors->reload_error.c_str();
    if (!errors->frame_error.empty()) return errors->frame_error.c_str();
    return nullptr;
}
