// How evenly the walk threads share a frame: each scene script given is
// built through the real commands, then its frame walked at grid 256 into
// an 800 x 600 picture (the threads' fill, with the scene's pixel edges)
// on one thread and on several.  Prints the points traced on each, the
// least wall-clock time of a frame on each, and the balance of the frames
// on several threads: each thread's processor time spent walking, summed,
// over (threads x the largest), the mean over the frames and the least.
// A balance of 1 means no thread waited for another; it does not depend
// on what else the machine runs, while the wall-clock times do.
//
//   walk_balance [seconds per measurement, default 1] [threads] scene.tcl ...

#include <tcl.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/clocks.h"
#include "bench/scene_scripts.h"
#include "app/interpreter.h"
#include "recon/batches.h"
#include "recon/block_walk.h"
#include "recon/pixel_fill.h"
#include "recon/walk_threads.h"
#include "scene/camera.h"
#include "scene/console.h"
#include "scene/settings.h"
#include "trace/primary.h"
#include "trace/spatial_index.h"
#include "trace/trace_grid.h"

namespace {

struct frame_figures {
    int traced;
    double least_ms;
    double mean_balance;
    double busy_ms;  // the threads' processor time of the frame, summed (least over the frames)
    double free_ms;  // the frame's time on free cores (free_core_ms), least over the frames
};

// The last frame's balance: busy time summed over (threads x the largest);
// sets *sum to the sum.
double last_balance(double *sum_ms)
{
    double busy[max_walk_threads];
    int count = last_walk_busy(busy);
    double sum = 0, most = 0;
    for (int i = 0; i < count; i++) {
        sum += busy[i];
        if (busy[i] > most) most = busy[i];
    }
    *sum_ms = sum;
    return most > 0 ? sum / (count * most) : 1;
}

// The last frame's stripes handed out in their order to `threads` threads
// that each take the next one as soon as they are free, every thread
// always running: the time the last one ends, from the stripes'
// processor times.  What the frame takes on that many free cores, apart
// from handing the frame out.
double free_core_ms(int threads)
{
    double stripe_ms[walk_stripes];
    int count = last_stripe_busy(stripe_ms);
    double free_at[max_walk_threads] = {};
    for (int i = 0; i < count; i++) {
        int first_free = 0;
        for (int t = 1; t < threads; t++) {
            if (free_at[t] < free_at[first_free]) first_free = t;
        }
        free_at[first_free] += stripe_ms[i];
    }
    double last = 0;
    for (int t = 0; t < threads; t++) last = free_at[t] > last ? free_at[t] : last;
    return last;
}

// The untextured quads' count of the frames filled (the picture holds the
// rest).
quad_batches bench_batches;

// Frames on `threads` walk threads for at least `seconds` (and 5 frames),
// after one to warm the caches.
frame_figures measure(pixel_frame *frame, int threads, double seconds)
{
    start_walk_threads(threads);
    fit_view_to_window(frame->width, frame->height);
    const frame_output output{&bench_batches, frame, nullptr, nullptr};
    frame_view view;
    make_frame_view(&view);
    update_view_transform(&view, view_transform);
    frame_figures f{trace_frame_blocks(&view, &output).traced_points, 0, 0, 0, 0};
    double spent = 0, balances = 0;
    int frames = 0;
    do {
        prepare_pixel_frame(frame, frame->width, frame->height, grid_width, grid_height);
        double start = wall_ms();
        trace_frame_blocks(&view, &output);
        double ms = wall_ms() - start;
        if (frames == 0 || ms < f.least_ms) f.least_ms = ms;
        double busy;
        double balance = last_balance(&busy);
        if (frames == 0 || busy < f.busy_ms) f.busy_ms = busy;
        double free_ms = free_core_ms(threads);
        if (frames == 0 || free_ms < f.free_ms) f.free_ms = free_ms;
        balances += balance;
        spent += ms;
        frames++;
    } while (spent < 1e3 * seconds || frames < 5);
    f.mean_balance = balances / frames;
    start_walk_threads(1);
    return f;
}

}  // namespace

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 0;
    int threads = argc > 2 ? std::atoi(argv[2]) : 0;
    if (!(seconds > 0) || threads < 2 || threads > max_walk_threads || argc < 4) {
        std::fprintf(stderr, "usage: walk_balance seconds threads scene.tcl ...\n");
        return 1;
    }
    Tcl_FindExecutable(argv[0]);
    char folder[] = "/tmp/walk_balance.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    static pixel_frame frame;
    console_quiet = 1;
    std::printf(
        "grid 256 x 256, 800 x 600, the threads' fill, %d threads against one\n"
        "busy: processor time of a frame's walk and fill, summed over the threads\n"
        "free: a frame's time on free cores, the stripes' processor times handed out in order\n"
        "wall: wall-clock time of a frame (what the machine's other work leaves)\n"
        "balance: busy over (threads x the busiest thread's), the mean over the frames\n"
        "(ms, least over the frames)\n\n",
        threads);
    std::printf("%-10s | %7s %7s | %7s %7s %7s %6s | %7s %7s %6s | %7s\n", "scene", "traced",
                "busy", "traced", "busy", "free", "ratio", "wall 1", "wall N", "ratio", "balance");
    std::vector<std::string> scenes;
    if (!find_scene_scripts("walk_balance", argc - 3, argv + 3, &scenes)) return 1;
    for (const std::string &script : scenes) {
        Tcl_Interp *interp = load_scene_script("walk_balance", folder, script);
        if (!interp) continue;
        prepare_pixel_frame(&frame, 800, 600, grid_width, grid_height);
        const std::string name = scene_name(script);
        frame_figures one = measure(&frame, 1, seconds);
        frame_figures many = measure(&frame, threads, seconds);
        std::printf("%-10s | %7d %7.2f | %7d %7.2f %7.2f %6.2f | %7.2f %7.2f %6.2f | %7.3f\n",
                    name.c_str(), one.traced, one.busy_ms, many.traced, many.busy_ms, many.free_ms,
                    one.busy_ms / many.free_ms, one.least_ms, many.least_ms,
                    one.least_ms / many.least_ms, many.mean_balance);
        Tcl_DeleteInterp(interp);
    }
    return 0;
}
