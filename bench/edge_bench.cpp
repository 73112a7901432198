// What edges at the window's pixels cost: each scene script given is built
// through the real commands, then its frame walked at grid 256 into a
// window-sized picture (the threads' fill, on one thread) with pixel edges
// and without, at 800 x 600 and 1280 x 720.  Prints the points traced (the
// grid's corners and the edge pixels' rays) and the least processor time
// of a frame's walk and fill; showing the picture costs the same either
// way.
//
//   edge_bench [seconds per measurement, default 1] scene.tcl ...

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
#include "scene/camera.h"
#include "scene/console.h"
#include "scene/settings.h"
#include "trace/primary.h"
#include "trace/spatial_index.h"
#include "trace/trace_grid.h"

namespace {

struct frame_figures {
    int traced;
    double ms;
};

// The untextured quads' count of the frames filled (the picture holds the
// rest).
quad_batches bench_batches;

// The least processor time of a frame over at least `seconds` (and 3
// frames), after one to warm the caches, with pixel edges on or off.
frame_figures measure(pixel_frame *frame, int width, int height, int edges, double seconds)
{
    pixel_edges = edges;
    fit_view_to_window(width, height);
    prepare_pixel_frame(frame, width, height, grid_width, grid_height);
    const frame_output output{&bench_batches, frame, nullptr, nullptr};
    frame_view view;
    make_frame_view(&view);
    update_view_transform(&view, view_transform);
    walk_figures figures = trace_frame_blocks(&view, &output);
    double spent = 0, least = 0;
    int frames = 0;
    do {
        double start = thread_ms();
        figures = trace_frame_blocks(&view, &output);
        double ms = thread_ms() - start;
        if (frames == 0 || ms < least) least = ms;
        spent += ms;
        frames++;
    } while (spent < 1e3 * seconds || frames < 3);
    return frame_figures{figures.traced_points, least};
}

}  // namespace

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 0;
    if (!(seconds > 0) || argc < 3) {
        std::fprintf(stderr, "usage: edge_bench seconds scene.tcl ...\n");
        return 1;
    }
    Tcl_FindExecutable(argv[0]);
    char folder[] = "/tmp/edge_bench.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    static pixel_frame frame;
    console_quiet = 1;
    std::vector<std::string> scenes;
    if (!find_scene_scripts("edge_bench", argc - 2, argv + 2, &scenes)) return 1;
    const int sizes[2][2] = {{800, 600}, {1280, 720}};
    std::printf(
        "grid 256 x 256, one thread, the threads' fill; ms: least processor time of a "
        "frame's walk and fill\n\n");
    std::printf("%-10s %-9s | %8s %8s | %8s %8s | %6s %6s\n", "scene", "window", "traced", "ms",
                "traced", "ms", "points", "time");
    std::printf("%-10s %-9s | %17s | %17s |\n", "", "", "without edges", "with edges");
    for (const std::string &script : scenes) {
        Tcl_Interp *interp = load_scene_script("edge_bench", folder, script);
        if (!interp) continue;
        const std::string name = scene_name(script);
        for (const auto &size : sizes) {
            frame_figures without = measure(&frame, size[0], size[1], 0, seconds);
            frame_figures with = measure(&frame, size[0], size[1], 1, seconds);
            std::printf("%-10s %4dx%-4d | %8d %8.2f | %8d %8.2f | %6.2f %6.2f\n", name.c_str(),
                        size[0], size[1], without.traced, without.ms, with.traced, with.ms,
                        double(with.traced) / without.traced, with.ms / without.ms);
        }
        Tcl_DeleteInterp(interp);
    }
    return 0;
}
