// How many cores the machine gives right now: a plain arithmetic loop run
// on one thread, then the same loop on each of N threads at once, each
// timed by the wall clock.  On N free cores the N threads take as long as
// the one; on a machine shared with other work (or whose virtual cores
// share physical ones) they take longer.  Prints the throughput of N
// threads over one, the least-disturbed of three tries each: the figure
// a benchmark of N threads against one can reach at best at that moment.
//
//   core_check [threads, default 2]

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

volatile double sink;

// About 0.1 s of one core's arithmetic, no memory traffic.
void spin()
{
    double x = 0;
    for (long i = 0; i < 100000000; i++) x += static_cast<double>(i) * 1e-9;
    sink = x;
}

double wall_seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The least wall-clock time of three runs of the loop on `threads` threads
// at once.
double least_time(int threads)
{
    double least = 0;
    for (int round = 0; round < 3; round++) {
        const double start = wall_seconds();
        std::vector<std::thread> running;
        for (int t = 0; t < threads; t++) running.emplace_back(spin);
        for (std::thread &t : running) t.join();
        const double took = wall_seconds() - start;
        if (round == 0 || took < least) least = took;
    }
    return least;
}

}  // namespace

int main(int argc, char **argv)
{
    const int threads = argc > 1 ? std::atoi(argv[1]) : 2;
    if (threads < 1 || threads > 256 || argc > 2) {
        std::fprintf(stderr, "usage: core_check [threads, 1 to 256, default 2]\n");
        return 2;
    }
    const double one = least_time(1), many = least_time(threads);
    std::printf(
        "a plain loop on %d threads: %.2fx one thread's work a second (%.3f s against "
        "%.3f s)\n",
        threads, threads * one / many, many, one);
    return 0;
}
