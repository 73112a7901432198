#include "scene/console.h"

#include <cstdarg>
#include <cstdio>

int console_quiet = 0;

void chatter(const char *format, ...)
{
    if (console_quiet) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}
