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
    std::string scenes[64];
    const int scene_count = argc - 2 < 64 ? argc - 2 : 64;
    for (int i = 0; i < scene_count; i++) {
        char real[PATH_MAX];
        if (!realpath(argv[i + 2], real)) {
            std::fprintf(stderr, "edge_bench: no scene %s\n", argv[i + 2]);
            return 1;
        }
        scenes[i] = real;
    }
    const int sizes[2][2] = {{800, 600}, {1280, 720}};
    std::printf(
        "grid 256 x 256, one thread, the threads' fill; ms: least processor time of a "
        "frame's walk and fill\n\n");
    std::printf("%-10s %-9s | %8s %8s | %8s %8s | %6s %6s\n", "scene", "window", "traced", "ms",
                "traced", "ms", "points", "time");
    std::printf("%-10s %-9s | %17s | %17s |\n", "", "", "without edges", "with edges");
    for (int i = 0; i < scene_count; i++) {
        reset_program_state();
        Tcl_Interp *interp = create_interpreter(0);
        std::string script = std::string("cd ") + folder + "\nsource {" + scenes[i] + "}\n";
        // A scene that needs what only a window has (a texture's GL
        // upload) is left out, said on standard error.
        if (Tcl_Eval(interp, script.c_str()) != TCL_OK) {
            std::fprintf(stderr, "edge_bench: %s left out: %s\n", scenes[i].c_str(),
                         Tcl_GetStringResult(interp));
            Tcl_DeleteInterp(interp);
            continue;
        }
        build_aux_index();
        set_grid_values(256, 256);
        force_fps = 0;
        std::string name = scenes[i];
        name = name.substr(name.rfind('/') + 1);
        name = name.substr(0, name.rfind('.'));
        if (name == "defs") name = "demo";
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
