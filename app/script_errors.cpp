#include "app/script_errors.h"

#include <cstdio>
#include <cstring>

#include "app/stop_request.h"

// A cut at byte at of text moved back to the start of a UTF-8 character.
static size_t character_start(const char *text, size_t at)
{
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) at--;
    return at;
}

std::string printable_error(const char *text)
{
    size_t length = std::strlen(text);
    if (length <= max_printed_error) return text;
    size_t head = character_start(text, max_printed_error * 3 / 4);
    size_t tail = character_start(text, length - max_printed_error / 4);
    return std::string(text, head) + "\n[... " + std::to_string(tail - head) +
           " bytes of the error cut ...]\n" + (text + tail);
}

// Prints the trace unless it was the last one printed.  Compares without
// copying, so a command failing the same way every frame costs nothing.
static void print_once(const char *trace, script_errors *errors)
{
    if (errors->printed == trace) return;
    errors->printed = trace;
    std::fprintf(stderr, "*** TCL TRACE ***\n%s\n", printable_error(trace).c_str());
}

int run_frame_command(Tcl_Interp *interp, const std::string &command, std::string *copy,
                      script_errors *errors)
{
    *copy = command;
    begin_script_run();
    int code = Tcl_Eval(interp, copy->c_str());
    end_script_run();
    if (code == TCL_OK && !script_limit_passed()) {
        // Fixed: the overlay no longer shows it as the last error.
        if (!errors->frame_error.empty()) {
            if (errors->last_error == errors->frame_error) errors->last_error.clear();
            errors->frame_error.clear();
        }
        return 1;
    }
    // A command stopped on request ends the program; its trace says nothing.
    if (stop_requested()) return 1;
    Tcl_Obj *info = Tcl_GetVar2Ex(interp, "errorInfo", nullptr, TCL_GLOBAL_ONLY);
    if (!info) info = Tcl_GetObjResult(interp);
    int length;
    const char *trace = Tcl_GetStringFromObj(info, &length);
    if (script_limit_passed()) {
        // Rare, so the allocation here costs nothing per frame.
        std::string stopped = script_limit_trace(
            trace, "; the per-frame command is suspended until the next rebuild or Space");
        print_once(stopped.c_str(), errors);
        errors->frame_error = stopped;
        errors->last_error = stopped;
        return 0;
    }
    // The same failure as in the last frame: printed and kept already.  One
    // comparison, which a long trace makes the costliest step here.
    if (errors->frame_error.size() == size_t(length) &&
        std::memcmp(errors->frame_error.data(), trace, size_t(length)) == 0) {
        return 1;
    }
    print_once(trace, errors);
    if (errors->frame_error != trace) {
        errors->frame_error = trace;
        errors->last_error = trace;
    }
    return 1;
}

void note_reload(const std::string &text, script_errors *errors)
{
    errors->reload_error = text;
    errors->frame_error.clear();
    if (text.empty()) {
        errors->last_error.clear();
        return;
    }
    errors->last_error = text;
    print_once(text.c_str(), errors);
}

const char *error_to_show(const script_errors *errors)
{
    if (!errors->reload_error.empty()) return errors->reload_error.c_str();
    if (!errors->frame_error.empty()) return errors->frame_error.c_str();
    return nullptr;
}
