// The cycle counter library the program loads by name at start-up.  Its
// one function fills a 64-bit count that advances at the processor clock:
// the time-stamp counter on x86, monotonic nanoseconds elsewhere (a 1 GHz
// "clock").

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <ctime>
#endif

extern "C" __attribute__((visibility("default"))) void _asm_rdtsc(uint64_t *count)
{
#if defined(__x86_64__) || defined(__i386__)
    *count = __rdtsc();
#else
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    *count = uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
#endif
}
