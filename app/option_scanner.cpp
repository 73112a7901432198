// The option scanner shared by the script commands.

#include "app/option_scanner.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Scanner states: what the next word is read as.
enum {
    state_positional = 0,  // free: options or positional words
    // An armed state lasts only to the end of the word that armed it. Step 5 then turns it into a
    // value state.
    state_number_armed = 1,
    state_number_value = 2,
    state_text_armed = 3,
    state_text_value = 4,
    state_flag = 6,
};

// Parsing stops at the first character that is not part of a number: "12abc" gives 12 and "abc"
// gives 0. Where long is wider than int, "3000000000" clamps to INT_MAX.
int scan_atoi(const char *word)
{
    long value = std::strtol(word, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float scan_atof(const char *word)
{
    return static_cast<float>(std::strtod(word, nullptr));
}

int command_error(Tcl_Interp *interp, const char *format, ...)
{
    // vsnprintf cuts messages longer than 511 characters.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message, -1));
    return TCL_ERROR;
}

int option_scanner(Tcl_Interp *interp, int argc, const char **argv, const scan_option *options,
                   int option_count, const scan_handlers *handlers, void *ctx)
{
    int state = state_positional;
    // Counts the numeric values the armed option still expects.
    int expected = 0;
    scan_kind armed_kind = scan_ints;
    scan_target target = {};

    // Starts at 1 because argv[0] is the command's own name.
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];

        // 1. A word equal to an option name is always that option, also
        //    where a value was expected.
        int matched = -1;
        // Names must match exactly, with no prefixes, and the first equal name in options wins.
        for (int k = 0; k < option_count; k++) {
            if (std::strcmp(word, options[k].name) == 0) {
                matched = k;
                break;
            }
        }
        // An option word cuts off a pending value list. If -a expects three ints, "-a 1 -b" writes
        // one int and then arms -b.
        if (matched >= 0) {
            // Cleared so the pointers a handler does not fill stay null. For an immediate option,
            // a null text means no value is armed.
            target = scan_target{};
            scan_result r = handlers->on_option(ctx, interp, matched, &target);
            if (r == scan_done) return TCL_OK;
            if (r == scan_failed) return TCL_ERROR;
            armed_kind = options[matched].kind;
            switch (armed_kind) {
            case scan_ints:
            case scan_floats:
                state = state_number_armed;
                expected = options[matched].count;
                break;
            case scan_text:
            case scan_reciprocal:
                state = state_text_armed;
                break;
            case scan_flag:
                state = state_flag;
                break;
            case scan_immediate:
                // An immediate option that sets text reads its next word like a text option.
                state = target.text ? state_text_armed : state_positional;
                if (target.text) armed_kind = scan_text;
                break;
            }
        } else if (state == state_positional) {
            // 2. Positional word.
            if (handlers->on_positional) {
                scan_result r = handlers->on_positional(ctx, interp, word);
                if (r == scan_done) return TCL_OK;
                if (r == scan_failed) return TCL_ERROR;
            }
        } else if (state == state_number_value) {
            // 3. The next of the armed option's numbers.
            if (armed_kind == scan_ints) {
                *target.ints++ = scan_atoi(word);
            } else {
                *target.floats++ = scan_atof(word);
            }
            // With a count of 3, the three words after the option go to ints[0], ints[1] and
            // ints[2], and the fourth word is positional again.
            if (--expected == 0) state = state_positional;
        } else if (state == state_text_value) {
            // 4. Text value, or a number kept as its reciprocal.
            if (armed_kind == scan_reciprocal) {
                *target.floats = static_cast<float>(1.0 / std::strtod(word, nullptr));
            } else {
                *target.text = word;
            }
            state = state_positional;
        }

        // 5. Advance: armed options read their values from the next word.
        if (state == state_number_armed) {
            state = state_number_value;
        } else if (state == state_text_armed) {
            state = state_text_value;
        } else if (state == state_flag) {
            state = state_positional;
        }
    }
    // Words running out in the middle of a value list still return TCL_OK, with fewer values
    // written.
    return TCL_OK;
}
