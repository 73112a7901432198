// The program's console lines that only tell what it is doing (start-up
// values, per-frame counts, command echoes), as opposed to the
// once-a-second report, errors and the script's own output.
#pragma once

// Set once from --quiet, before anything is printed.
extern int console_quiet;

// printf to standard output, unless the console is quiet.
void chatter(const char *format, ...) __attribute__((format(printf, 1, 2)));
