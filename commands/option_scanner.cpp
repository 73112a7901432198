// The option scanner shared by the script commands.

#include "commands/option_scanner.h"

#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Skips only spaces and tabs; every reader below uses it on both sides of a word, so "  7\t" is
// read as 7.
static const char *skip_blanks(const char *text)
{
    while (*text == ' ' || *text == '\t') text++;
    return text;
}

// A whole word as strtod reads it, finite or not; false for anything that
// is no number.
static bool scan_any_number(const char *word, double *value)
{
    const char *start = skip_blanks(word);
    // A word that is empty or only blanks is no number, even though strtod would return 0 for it.
    if (*start == '\0') return false;
    char *stop;
    double number = std::strtod(start, &stop);
    // The word is refused when strtod read nothing, or when anything but blanks follows the
    // number: "3abc" and "1 2" both fail.
    if (stop == start || *skip_blanks(stop) != '\0') return false;
    *value = number;
    return true;
}

// True for a word that strtod reads as infinity or not-a-number by its
// letters ("inf", "-Infinity", "nan(1)"), rather than one whose digits
// overflow.
static bool spells_non_finite(const char *word)
{
    // Only the first letter after an optional sign is looked at. "-Infinity" and "nan(1)" give
    // true, while "1e400" starts with a digit and gives false, though strtod returns infinity for
    // both "-Infinity" and "1e400".
    const char *p = skip_blanks(word);
    if (*p == '+' || *p == '-') p++;
    return *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N';
}

bool scan_number(const char *word, double *value)
{
    double number;
    // Unlike scan_float, this refuses infinity and NaN alike, whether they are spelled out or come
    // from digits that overflow a double.
    if (!scan_any_number(word, &number) || !std::isfinite(number)) return false;
    *value = number;
    return true;
}

float_fault scan_float(const char *word, double *value)
{
    double number;
    if (!scan_any_number(word, &number)) return float_not_a_number;
    // NaN is always not finite, but infinity only when spelled out. An overflowing "1e400" passes
    // this test and falls to the range check below, so it is reported as too large rather than as
    // not finite.
    if (std::isnan(number) || (std::isinf(number) && spells_non_finite(word))) {
        return float_not_finite;
    }
    // The negated comparison refuses infinity (from overflow) as well as finite values above the
    // float range. For example, "1e39" is a valid double but exceeds FLT_MAX (about 3.4e38), so it
    // gives float_too_large.
    if (!(std::fabs(number) <= FLT_MAX)) return float_too_large;
    *value = number;
    return float_ok;
}

bool scan_integer(const char *word, int *value)
{
    const char *p = skip_blanks(word);
    int negative = *p == '-';
    if (*p == '+' || *p == '-') p++;
    if (*p < '0' || *p > '9') return false;
    // Accumulates the magnitude in a long long and stops once it passes 2147483648, the magnitude
    // of INT_MIN. That limit lets "-2147483648" through, and stopping early keeps a long run of
    // digits from overflowing the long long.
    long long number = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        number = number * 10 + (*p - '0');
        if (number > 2147483648LL) return false;
    }
    if (*skip_blanks(p) != '\0') return false;
    if (negative) number = -number;
    // Only a sign decides between the two ends of the range. "2147483648" passes the loop but
    // fails here, while "-2147483648" becomes INT_MIN.
    if (number > INT_MAX || number < INT_MIN) return false;
    *value = static_cast<int>(number);
    return true;
}

// True for a word of decimal digits (with sign and blanks) that is no
// integer only because it is beyond the int range.
static bool too_large_integer(const char *word)
{
    const char *p = skip_blanks(word);
    if (*p == '+' || *p == '-') p++;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') p++;
    // This mirrors scan_integer's syntax, so it is true exactly when scan_integer failed on range
    // alone. read_values uses it to add the range to the message.
    return *skip_blanks(p) == '\0';
}

int command_error(Tcl_Interp *interp, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf call, which only measures the length, uses up args, so the second call
    // formats from a copy made beforehand.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length (a formatting failure) or a zero length leaves a one-byte buffer, so the
    // result is the empty string.
    std::vector<char> message(length > 0 ? length + 1 : 1, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message.data(), -1));
    return TCL_ERROR;
}

static int find_option(const char *word, const scan_option *options, int option_count)
{
    for (int k = 0; k < option_count; k++) {
        if (std::strcmp(word, options[k].name) == 0) return k;
    }
    return -1;
}

// "unknown option "WORD": must be -a, -b, or -c", in the options' order.
static int unknown_option(Tcl_Interp *interp, const char *command, const char *word,
                          const scan_option *options, int option_count)
{
    std::string message = std::string(command) + ": unknown option \"" + word + "\": must be ";
    for (int k = 0; k < option_count; k++) {
        // Two options read "-a or -b"; three or more read "-a, -b, or -c"; a single option is
        // named alone.
        if (k > 0) message += option_count > 2 ? ", " : " ";
        if (k > 0 && k == option_count - 1) message += "or ";
        message += options[k].name;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message.c_str(), -1));
    return TCL_ERROR;
}

// Reads the values of an armed option from the words after index *i and
// moves *i to the last of them.  Returns TCL_ERROR with the reason when a
// value is missing, is an option word, or is no number where one is due.
static int read_values(Tcl_Interp *interp, int argc, const char **argv, int *i,
                       const scan_option *options, int option_count, const scan_option &option,
                       scan_kind kind, const scan_target &target)
{
    const char *command = argv[0];
    // Text and reciprocal options read exactly one word whatever their count. The caller has
    // already turned an immediate that armed text into scan_text.
    int count = kind == scan_ints || kind == scan_floats ? option.count : 1;
    const char *one = kind == scan_ints ? "an integer" : "a number";
    const char *many = kind == scan_ints ? "integers" : "numbers";
    for (int n = 0; n < count; n++) {
        // A following word that matches an option name counts as a missing value, so "-color 1 2
        // -self_ilum" reports 2 numbers before "-self_ilum". A negative number is not an option
        // name, so it is taken as a value.
        if (*i + 1 >= argc || find_option(argv[*i + 1], options, option_count) >= 0) {
            const char *next = *i + 1 < argc ? argv[*i + 1] : nullptr;
            if (kind == scan_text) {
                if (!next)
                    return command_error(interp, "%s: %s expects a value", command, option.name);
                return command_error(interp, "%s: %s expects a value, got the option \"%s\"",
                                     command, option.name, next);
            }
            if (count == 1) {
                if (!next)
                    return command_error(interp, "%s: %s expects %s", command, option.name, one);
                return command_error(interp, "%s: %s expects %s, got \"%s\"", command, option.name,
                                     one, next);
            }
            if (!next) {
                return command_error(interp, "%s: %s expects %d %s, got %d", command, option.name,
                                     count, many, n);
            }
            return command_error(interp, "%s: %s expects %d %s, got %d before \"%s\"", command,
                                 option.name, count, many, n, next);
        }
        // The pre-increment leaves *i on the word just consumed, so the caller's loop resumes
        // after the last value.
        const char *word = argv[++*i];
        if (kind == scan_text) {
            *target.text = word;
        } else if (kind == scan_ints) {
            if (!scan_integer(word, &target.ints[n])) {
                return command_error(
                    interp, "%s: %s expects an integer%s, got \"%s\"", command, option.name,
                    too_large_integer(word) ? " in -2147483648..2147483647" : "", word);
            }
        } else {
            double value = 0;
            switch (scan_float(word, &value)) {
            case float_ok: break;
            case float_not_a_number:
                return command_error(interp, "%s: %s expects a number, got \"%s\"", command,
                                     option.name, word);
            case float_not_finite:
                return command_error(interp, "%s: %s expects a finite number, got \"%s\"", command,
                                     option.name, word);
            case float_too_large:
                return command_error(interp,
                                     "%s: %s expects a number within +-3.4e38 (a 32-bit float), "
                                     "got \"%s\"",
                                     command, option.name, word);
            }
            // A reciprocal of 0 is infinite, as IEEE division gives it.
            target.floats[n] = static_cast<float>(kind == scan_reciprocal ? 1.0 / value : value);
        }
    }
    return TCL_OK;
}

int option_scanner(Tcl_Interp *interp, int argc, const char **argv, const scan_option *options,
                   int option_count, const scan_handlers *handlers, void *ctx)
{
    // Word 0 is the command's name and is only used in messages.
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        int matched = find_option(word, options, option_count);
        if (matched < 0) {
            // "-inf" and "-1e400" are negative numbers here too, so that the
            // command says why they are no value.
            double number;
            // A word starting with '-' goes to the positional handler only when strtod reads the
            // whole word as a number, finite or not. Without a positional handler, every word that
            // is not an option is reported as an unknown option.
            if (!handlers->on_positional || (word[0] == '-' && !scan_any_number(word, &number))) {
                return unknown_option(interp, argv[0], word, options, option_count);
            }
            scan_result r = handlers->on_positional(ctx, interp, word);
            if (r == scan_done) return TCL_OK;
            if (r == scan_failed) return TCL_ERROR;
            continue;
        }

        // The target starts zeroed so that the handler sets only the pointer its kind uses. For an
        // immediate option, a text pointer that stays null means the option takes no value.
        scan_target target = {};
        scan_result r = handlers->on_option(ctx, interp, matched, &target);
        if (r == scan_done) return TCL_OK;
        if (r == scan_failed) return TCL_ERROR;
        scan_kind kind = options[matched].kind;
        if (kind == scan_flag) continue;
        if (kind == scan_immediate) {
            if (!target.text) continue;
            kind = scan_text;
        }
        // A failure stops the walk at once, leaving the reason as the interpreter's result.
        if (read_values(interp, argc, argv, &i, options, option_count, options[matched], kind,
                        target) != TCL_OK) {
            return TCL_ERROR;
        }
    }
    return TCL_OK;
}
