// The program's own console lines: the ones that only tell what it is
// doing (start-up values, per-frame counts, command echoes, the
// once-a-second report), and the notices of what it wrote or rebuilt, as
// opposed to errors and the script's own output.
#pragma once

#include <cstdio>

// Set once from --quiet, before anything is printed.
extern int console_quiet;

// Where the program's own lines go: standard output, or standard error
// when standard output carries the console's results (--console).  Set
// once, before anything is printed.
extern FILE *program_output;

// printf to program_output, unless the console is quiet.
void chatter(const char *format, ...) __attribute__((format(printf, 1, 2)));

// printf to program_output, also when quiet: what a key, a rebuild or an
// option wrote or did (a screenshot, a rebuilt scene, a capture).
void notice(const char *format, ...) __attribute__((format(printf, 1, 2)));
