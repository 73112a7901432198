// The script console: Tcl commands read from standard input between
// frames, without ever waiting for it, so the scene keeps running while
// nothing is typed.  Works on a terminal (with a prompt) and on a pipe or
// a file (without one).
#pragma once

#include <tcl.h>

#include <string>

struct script_console {
    int open;             // standard input has not ended
    int prompt;           // standard input is a terminal: show a prompt
    std::string pending;  // read, not yet a whole line
    std::string command;  // whole lines gathered until they make a complete command
};

// Starts reading standard input; prints the first prompt on a terminal.
void start_script_console(script_console *console);

// Reads what standard input has ready (up to a limit, so a flood of input
// cannot stall the frames) and evaluates each complete command at global
// level in interp: a command may span lines, as an open brace makes it.
// A non-empty result is printed on standard output, an error as "error:"
// and its message on standard error.  At the end of input an unfinished
// command is reported and the console closes; the program runs on.
void serve_script_console(script_console *console, Tcl_Interp *interp);
