// Reading standard input with poll and read, a line at a time.

#include "app/script_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/script_errors.h"
#include "app/stop_request.h"

// Bytes read in one pass at most: far more than anyone types, little
// enough that a pipe pouring commands still lets frames through.
constexpr size_t console_bytes_per_frame = 64 * 1024;

static void show_prompt(const script_console *console, int continued)
{
    if (!console->prompt) return;
    std::fputs(continued ? "> " : "% ", stdout);
    std::fflush(stdout);
}

void start_script_console(script_console *console)
{
    console->open = 1;
    console->prompt = isatty(STDIN_FILENO);
    console->pending.clear();
    console->command.clear();
    show_prompt(console, 0);
}

// Evaluates one complete command and prints its result or error.
static void evaluate(script_console *console, Tcl_Interp *interp)
{
    begin_script_run();
    int code = Tcl_EvalEx(interp, console->command.c_str(), -1, TCL_EVAL_GLOBAL);
    end_script_run();
    console->command.clear();
    const char *result = Tcl_GetStringResult(interp);
    if (script_limit_passed()) {
        std::fprintf(stderr, "error: %s\n", script_limit_trace(nullptr).c_str());
    } else if (code == TCL_OK) {
        if (*result) std::printf("%s\n", result);
    } else {
        std::fprintf(stderr, "error: %s\n", printable_error(result).c_str());
    }
    Tcl_ResetResult(interp);
}

// Gives each whole line to the command being gathered and evaluates it
// once it is complete.
static void take_lines(script_console *console, Tcl_Interp *interp)
{
    size_t start = 0;
    for (size_t end; (end = console->pending.find('\n', start)) != std::string::npos;
         start = end + 1) {
        console->command.append(console->pending, start, end + 1 - start);
        if (!Tcl_CommandComplete(console->command.c_str())) {
            show_prompt(console, 1);
            continue;
        }
        evaluate(console, interp);
        show_prompt(console, 0);
    }
    console->pending.erase(0, start);
}

// The end of input: a last line without its line end still counts; an
// unfinished command is said and dropped.
static void close_console(script_console *console, Tcl_Interp *interp)
{
    console->open = 0;
    if (!console->pending.empty()) {
        console->pending += '\n';
        take_lines(console, interp);
    }
    if (!console->command.empty()) {
        std::fprintf(stderr, "error: the console's input ended inside a command: %s",
                     console->command.c_str());
        console->command.clear();
    }
    if (console->prompt) std::fputc('\n', stdout);
}

void serve_script_console(script_console *console, Tcl_Interp *interp)
{
    size_t taken = 0;
    while (console->open && taken < console_bytes_per_frame) {
        pollfd ready = {STDIN_FILENO, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) break;
        if (ready.revents & POLLNVAL) {  // no standard input at all
            console->open = 0;
            break;
        }
        char buf[4096];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n <= 0) {
            close_console(console, interp);
            break;
        }
        taken += size_t(n);
        console->pending.append(buf, size_t(n));
        take_lines(console, interp);
    }
}
