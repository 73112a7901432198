// The benchmarks' clocks, in milliseconds.
#pragma once

#include <time.h>

// CLOCK_THREAD_CPUTIME_ID: the calling thread's processor time;
// CLOCK_PROCESS_CPUTIME_ID: the process's; CLOCK_MONOTONIC: wall clock.
inline double clock_ms(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

inline double thread_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }
inline double wall_ms() { return clock_ms(CLOCK_MONOTONIC); }
inline double processor_seconds() { return 1e-3 * clock_ms(CLOCK_PROCESS_CPUTIME_ID); }
