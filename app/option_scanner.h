// The argument state machine every script command walks its words with.
//
// Each word is first compared with the command's options in order; a match
// arms the option, so its values are read from the words after it, one word
// per value.  A word that is no option and no expected value is positional.
// Numbers follow the C library: atoi / atof of the longest valid prefix, 0
// for a word with no number, no error.
#pragma once

#include <tcl.h>

#include <string>

enum scan_kind {
    scan_ints,        // count integers
    scan_floats,      // count 32-bit floats
    scan_text,        // one word
    scan_reciprocal,  // one number stored as 1 / value
    scan_flag,        // no value; the command applies its effect
    scan_immediate,   // acts at once; may arm a text value
};

struct scan_option {
    const char *name;
    scan_kind kind;
    int count;  // values expected, for scan_ints and scan_floats
};

// Where an armed option's values go; the command's on_option fills the one
// that its kind uses.  For scan_immediate, setting text arms a text value.
struct scan_target {
    int *ints;
    float *floats;
    std::string *text;
};

enum scan_result {
    scan_continue,  // go on with the next word
    scan_done,      // stop here, TCL_OK
    scan_failed,    // stop here, TCL_ERROR (the result says why)
};

struct scan_handlers {
    // An option word matched; fill target (or act, for flags and
    // immediates).
    scan_result (*on_option)(void *ctx, Tcl_Interp *interp, int option, scan_target *target);
    // A positional word; null when the command has none (words ignored).
    scan_result (*on_positional)(void *ctx, Tcl_Interp *interp, const char *word);
};

// Walks words 1 .. argc - 1.  Returns TCL_OK when the walk ran to the end
// or a handler asked to stop successfully, TCL_ERROR when a handler failed.
int option_scanner(Tcl_Interp *interp, int argc, const char **argv, const scan_option *options,
                   int option_count, const scan_handlers *handlers, void *ctx);

// The C library's conversions, without their undefined corners: values
// beyond the int range are clamped.
int scan_atoi(const char *word);
float scan_atof(const char *word);

// Sets a formatted error result; returns TCL_ERROR.
int command_error(Tcl_Interp *interp, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
