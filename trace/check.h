// Checked invariants.  CHECK_EQ(a, b), CHECK_LT, CHECK_LE, CHECK_GE and
// CHECK(condition) state what the code relies on; a failed check prints
// the expression, both values and where it stands on standard error, then
// aborts.  They are active where RT_CHECKS is defined (the tracer's tests
// link a copy of the tracer built with it) and in builds without NDEBUG
// (debug builds); elsewhere they compile to nothing and evaluate nothing,
// so a check costs the frame nothing in the program.
#pragma once

#if defined(RT_CHECKS) || !defined(NDEBUG)
#define RT_CHECKS_ACTIVE 1
#else
#define RT_CHECKS_ACTIVE 0
#endif

// Prints "file:line: check a op b failed: a_text = a_value, b_text =
// b_value" and aborts.  One overload per kind of value the checks compare.
[[noreturn]] void check_failed(const char *file, int line, const char *a_text, const char *op,
                               const char *b_text, long long a, long long b);
[[noreturn]] void check_failed(const char *file, int line, const char *a_text, const char *op,
                               const char *b_text, unsigned long long a, unsigned long long b);
[[noreturn]] void check_failed(const char *file, int line, const char *a_text, const char *op,
                               const char *b_text, double a, double b);
[[noreturn]] void check_failed(const char *file, int line, const char *condition);

// The widened value a check prints: integers keep their sign, floats
// become doubles.
inline long long check_value(int v) { return v; }
inline long long check_value(long v) { return v; }
inline long long check_value(long long v) { return v; }
inline unsigned long long check_value(unsigned v) { return v; }
inline unsigned long long check_value(unsigned long v) { return v; }
inline unsigned long long check_value(unsigned long long v) { return v; }
inline double check_value(float v) { return v; }
inline double check_value(double v) { return v; }

#if RT_CHECKS_ACTIVE
#define RT_CHECK_OP(a, op, b)                                                                  \
    do {                                                                                       \
        const auto check_a_ = (a);                                                             \
        const auto check_b_ = (b);                                                             \
        if (!(check_a_ op check_b_)) {                                                         \
            check_failed(__FILE__, __LINE__, #a, #op, #b, check_value(check_a_),               \
                         static_cast<decltype(check_value(check_a_))>(check_value(check_b_))); \
        }                                                                                      \
    } while (0)
#define CHECK(condition)                                                \
    do {                                                                \
        if (!(condition)) check_failed(__FILE__, __LINE__, #condition); \
    } while (0)
#else
#define RT_CHECK_OP(a, op, b) \
    do {                      \
    } while (0)
#define CHECK(condition) \
    do {                 \
    } while (0)
#endif

#define CHECK_EQ(a, b) RT_CHECK_OP(a, ==, b)
#define CHECK_NE(a, b) RT_CHECK_OP(a, !=, b)
#define CHECK_LT(a, b) RT_CHECK_OP(a, <, b)
#define CHECK_LE(a, b) RT_CHECK_OP(a, <=, b)
#define CHECK_GT(a, b) RT_CHECK_OP(a, >, b)
#define CHECK_GE(a, b) RT_CHECK_OP(a, >=, b)
