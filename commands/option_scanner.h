// The argument walk every script command reads its words with.
//
// Each word is compared, exactly, with the command's option names; a match
// arms the option, whose values are the words that follow it, one word per
// value.  Any other word is positional: in a command that has positional
// words (a name, a light number, an image path) it goes to the command;
// otherwise, and whenever it starts with '-' without being a number, it is
// an unknown option.  Negative numbers are therefore values or positional
// words, never options.
//
// A call with a mistake is refused with a Tcl error that names the command,
// the option and the bad word:
//   raymat: unknown option "-colour": must be -color, -self_ilum, ... or -badshadows
//   raymat: -color expects a number, got "abc"
//   raylight: -color expects a finite number, got "nan"
//   rayctl: -trace_quality expects an integer, got "4.7"
//   raymat: -color expects 3 numbers, got 2 before "-self_ilum"
//   rayctl: -command expects a value
// The scanner writes values into the command's staging record as it goes;
// the command applies that record only when the whole call was accepted.
#pragma once

#include <tcl.h>

#include <string>

enum scan_kind {
    scan_ints,        // count integers
    scan_floats,      // count 32-bit floats (finite, within the float range)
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
    // A positional word; null when the command takes none (such a word is
    // then an unknown option).
    scan_result (*on_positional)(void *ctx, Tcl_Interp *interp, const char *word);
};

// Walks words 1 .. argc - 1; word 0, the command's name, starts every
// message.  Returns TCL_OK when the walk ran to the end or a handler asked
// to stop successfully, TCL_ERROR with the reason as the result when a
// word was wrong or a handler failed.
int option_scanner(Tcl_Interp *interp, int argc, const char **argv, const scan_option *options,
                   int option_count, const scan_handlers *handlers, void *ctx);

// A whole word read as a finite number: an optional sign, digits with an
// optional fraction and exponent, or a C hexadecimal number, blanks
// allowed around it.  False for anything else: the empty word, "Inf",
// "NaN" and numbers beyond the range of a double.
bool scan_number(const char *word, double *value);

// What a float value is refused for; scan_float returns the first that
// applies.
enum float_fault {
    float_ok,
    float_not_a_number,  // no number at all
    float_not_finite,    // "inf", "nan" and their spellings
    float_too_large,     // finite, but beyond the largest 32-bit float
};
// A whole word read as a number that a 32-bit float can hold (in *value,
// not yet rounded to float).
float_fault scan_float(const char *word, double *value);

// A whole word read as an integer of the int range: an optional sign and
// decimal digits, blanks allowed around them.  Leading zeros do not make a
// number octal ("08" is 8, as the C library's decimal conversion reads
// it); fractions ("3.5", "3.0"), exponents and hexadecimal ("0x10") are
// refused, so a value is never silently cut or read as 0.
bool scan_integer(const char *word, int *value);

// Sets a formatted error result; returns TCL_ERROR.
int command_error(Tcl_Interp *interp, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
