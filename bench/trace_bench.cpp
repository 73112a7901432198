// Cost of tracing a frame: fixed scenes built straight into the tables,
// traced at grid 256 with the adaptive block walk (edge 8) and, for
// comparison, at every grid point (edge 1).  No window: the batches are
// filled but not drawn, so the times are those of the tracer and the
// reconstruction alone.
//
// Then the adaptive walk on one thread against the walk on threads (one
// per processor, or as many as asked), in wall-clock time, with how many
// of the drawn quad corners the threads draw otherwise.
//
//   trace_bench [seconds per measurement, default 1] [threads, default: one per processor]
//               [word: only the scenes whose name holds it]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bench/clocks.h"
#include "recon/walk_threads.h"
#include "tests/support/drawn_corners.h"
#include "tests/support/trace_scenes.h"

namespace {

// A frame's figures: rays traced, quads made and the time per frame.
struct frame_figures {
    int traced;
    int quads;
    double ms;
};

// Processor time of the calling thread, in milliseconds.
// Wall-clock time in milliseconds, for frames traced on several threads.
// Traces frames until at least `seconds` have passed (and at least 3
// frames), after one frame to warm the caches.  The time is the least
// time a frame took on the given clock (processor time of this thread
// unless told otherwise): other work on a shared machine only ever adds
// to a frame (taking the core away, or the caches), so the least is the
// figure that such work disturbs least.
frame_figures measure(frame_view *view, int quality, double seconds,
                      double (*clock_ms)() = thread_ms)
{
    view->block_edge = quality;
    reset_batches(&test_batches);
    trace_frame_blocks(view, &batches_output);
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    int frames = 0;
    double elapsed = 0, least = 0;
    walk_figures figures;
    do {
        double frame_start = clock_ms();
        reset_batches(&test_batches);
        figures = trace_frame_blocks(view, &batches_output);
        double ms = clock_ms() - frame_start;
        if (frames == 0 || ms < least) least = ms;
        frames++;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < seconds || frames < 3);
    return frame_figures{figures.traced_points, figures.leaf_blocks, least};
}

// The least wall-clock time of a frame at block edge 8 with this many
// walk threads.
double least_wall_ms(frame_view *view, int threads, double seconds)
{
    start_walk_threads(threads);
    double least = measure(view, 8, seconds, wall_ms).ms;
    start_walk_threads(1);
    return least;
}

// Spheres on a floor under four lights, one of them a mirror, with fog.
void demo_scene(frame_view *view)
{
    aim_view(view, vec3{0, -4, -12}, vec3{0, 0, 0});
    view->fog_color = vec3{0.3f, 0.3f, 0.4f};
    view->fog_start = 10;
    view->fog_scale = 0.03f;
    material *floor_mat = scene_material("floor", vec3{0.7f, 0.7f, 0.6f}, 1);
    material *red = scene_material("red", vec3{1, 0.3f, 0.3f}, 1);
    material *blue = scene_material("blue", vec3{0.3f, 0.4f, 1}, 1);
    material *mirror = scene_material("mirror", vec3{0.2f, 0.2f, 0.2f}, 1, 0.9f);
    add_plane(vec3{0, -1, 0}, -1, floor_mat);
    add_sphere(vec3{0, 0, 0}, 1, mirror);
    for (int i = 0; i < 6; i++) {
        float x = -5 + 2 * i;
        add_sphere(vec3{x, 0.4f, 3}, 0.6f, i % 2 ? red : blue);
        add_sphere(vec3{x + 1, 0.5f, -3}, 0.5f, i % 2 ? blue : red);
    }
    set_light(0, vec3{-4, -8, -4}, vec3{60, 60, 60});
    set_light(1, vec3{5, -6, -2}, vec3{40, 40, 30});
    set_light(2, vec3{0, -10, 6}, vec3{50, 50, 60});
    set_light(3, vec3{-6, -3, 2}, vec3{20, 25, 20});
}

// Two mirrors in a V straight ahead: each sends the view to the other, so
// most points run the full chain of reflections.
void facing_mirrors(frame_view *view)
{
    view->fog_start = 1000;
    material *left = scene_material("left", vec3{0.4f, 0.1f, 0.1f}, 1, 0.9f);
    material *right = scene_material("right", vec3{0.1f, 0.1f, 0.4f}, 1, 0.9f);
    material *ball = scene_material("ball", vec3{0.9f, 0.9f, 0.2f}, 1);
    add_plane(vec3{1, 0, -1}, -10, left);
    add_plane(vec3{-1, 0, -1}, -20, right);
    add_sphere(vec3{4, 0, 12}, 1, ball);
    set_light(0, vec3{5, -5, 5}, vec3{50, 50, 50});
}

}  // namespace

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    int threads = argc > 2 ? std::atoi(argv[2]) : machine_walk_threads();
    const char *only = argc > 3 ? argv[3] : "";
    if (!(seconds > 0) || threads < 1 || threads > max_walk_threads) {
        std::fprintf(stderr, "usage: trace_bench [seconds per measurement] [threads] [word]\n");
        return 1;
    }
    const struct {
        const char *name;
        void (*build)(frame_view *);
    } scenes[] = {
        {"one plane filling the view", wall_filling_the_view},
        {"spheres on a floor, 4 lights, mirror, fog", demo_scene},
        {"1000 indexed spheres", indexed_sphere_lattice},
        {"two mirrors facing each other", facing_mirrors},
        {"torus of 2000 indexed triangles", indexed_triangle_torus},
    };

    std::printf("grid 256 x 256; block edge 8 (adaptive) against edge 1 (every point)\n\n");
    std::printf("%-42s %8s %8s %10s | %8s %8s %10s | %6s\n", "scene", "traced", "quads", "ms/frame",
                "traced", "quads", "ms/frame", "ratio");
    for (const auto &scene : scenes) {
        if (!std::strstr(scene.name, only)) continue;
        reset_trace_scene();
        frame_view view = start_view();
        scene.build(&view);
        frame_figures adaptive = measure(&view, 8, seconds);
        frame_figures full = measure(&view, 1, seconds);
        std::printf("%-42s %8d %8d %10.3f | %8d %8d %10.3f | %6.1f\n", scene.name, adaptive.traced,
                    adaptive.quads, adaptive.ms, full.traced, full.quads, full.ms,
                    full.ms / adaptive.ms);
    }

    std::printf(
        "\nblock edge 8 on 1 and on %d threads: least wall-clock ms a frame, and the quad\n"
        "corners drawn with other values than one thread draws\n\n",
        threads);
    std::printf("%-42s %10s %10s %8s | %9s %8s\n", "scene", "1 thread", "threads", "speed-up",
                "differing", "corners");
    for (const auto &scene : scenes) {
        if (!std::strstr(scene.name, only)) continue;
        reset_trace_scene();
        frame_view view = start_view();
        scene.build(&view);
        drawn_corner_map one = walk_and_collect_corners(&view);
        start_walk_threads(threads);
        drawn_corner_map many = walk_and_collect_corners(&view);
        start_walk_threads(1);
        double one_ms = least_wall_ms(&view, 1, seconds);
        double many_ms = least_wall_ms(&view, threads, seconds);
        std::printf("%-42s %10.3f %10.3f %8.2f | %9d %8zu\n", scene.name, one_ms, many_ms,
                    one_ms / many_ms, differing_corners(one, many), one.size());
    }
    return 0;
}
