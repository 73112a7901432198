// What a failed check prints.

#include "trace/check.h"

#include <cstdio>
#include <cstdlib>

// Signed operands arrive widened to long long by check_value, so one overload serves int, long and
// long long.
void check_failed(const char *file, int line, const char *a_text, const char *op,
                  const char *b_text, long long a, long long b)
{
    // Each operand's source text appears twice: once inside the failed expression, then again
    // before its printed value.
    std::fprintf(stderr, "%s:%d: check %s %s %s failed: %s = %lld, %s = %lld\n", file, line, a_text,
                 op, b_text, a_text, a, b_text, b);
    std::abort();
}

void check_failed(const char *file, int line, const char *a_text, const char *op,
                  const char *b_text, unsigned long long a, unsigned long long b)
{
    std::fprintf(stderr, "%s:%d: check %s %s %s failed: %s = %llu, %s = %llu\n", file, line, a_text,
                 op, b_text, a_text, a, b_text, b);
    std::abort();
}

void check_failed(const char *file, int line, const char *a_text, const char *op,
                  const char *b_text, double a, double b)
{
    // Nine significant digits are enough to tell any two distinct floats apart after widening to
    // double.
    std::fprintf(stderr, "%s:%d: check %s %s %s failed: %s = %.9g, %s = %.9g\n", file, line, a_text,
                 op, b_text, a_text, a, b_text, b);
    std::abort();
}

void check_failed(const char *file, int line, const char *condition)
{
    // A bare CHECK has no operands, so only the condition's source text is printed.
    std::fprintf(stderr, "%s:%d: check %s failed\n", file, line, condition);
    std::abort();
}
