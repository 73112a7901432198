/*
 * Writes the program's own console lines to program_output with printf formatting; chatter drops
 * them while console_quiet is set, notice always writes them.
 */
#include "scene/console.h"

#include <cstdarg>

int console_quiet = 0;
FILE *program_output = stdout;

void chatter(const char *format, ...)
{
    // Returning before va_start means no argument list is opened, so no va_end is needed on this
    // path.
    if (console_quiet) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(program_output, format, args);
    va_end(args);
}

void notice(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(program_output, format, args);
    va_end(args);
}
