// The raytracer program: start-up in its fixed order, then the endless
// main loop with the per-frame command, one Tcl event, one frame, and
// once a second the report that steers the trace grid toward the target
// frame rate.

#include <tcl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <string>

#include "app/frame_rate.h"
#include "app/heap_policy.h"
#include "app/interpreter.h"
#include "display/grid.h"
#include "display/render_frame.h"
#include "display/window.h"
#include "flares/flares.h"
#include "platform/library.h"
#include "platform/window_system.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "trace/spatial_index.h"

typedef void (*cycle_clock_fn)(uint64_t *count);

static cycle_clock_fn cycle_clock = nullptr;
static int32_t mhz_average = 0;

// What the command line asked for beyond the plain program.
static struct {
    int headless;
    int windowed;
    long frames;  // 0: run until the window closes
    const char *snapshot;
} run_options;

static const char usage_text[] =
    "Usage: raytracer [--headless] [--windowed] [--frames N] [--snapshot FILE]\n"
    "Renders the scene that defs.tcl in the working directory builds.\n"
    "  --headless       render offscreen; no window and no display needed\n"
    "  --windowed       a window instead of switching the display to full screen\n"
    "  --frames N       end with exit code 0 after N frames\n"
    "  --snapshot FILE  with --frames: write the last frame as FILE (.png or .ppm)\n"
    "  --help           show this text\n"
    "Close the window or press Esc to end (exit code 1).\n";

// Reads the command line; exits with code 2 on a bad option.
static void parse_command_line(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(usage_text, stdout);
            std::exit(0);
        } else if (std::strcmp(arg, "--headless") == 0) {
            run_options.headless = 1;
        } else if (std::strcmp(arg, "--windowed") == 0) {
            run_options.windowed = 1;
        } else if (std::strcmp(arg, "--frames") == 0 && i + 1 < argc) {
            char *end = nullptr;
            run_options.frames = std::strtol(argv[++i], &end, 10);
            if (*end || run_options.frames < 1) {
                std::fprintf(stderr, "raytracer: --frames needs a positive number, not \"%s\"\n",
                             argv[i]);
                std::exit(2);
            }
        } else if (std::strcmp(arg, "--snapshot") == 0 && i + 1 < argc) {
            run_options.snapshot = argv[++i];
        } else {
            std::fprintf(stderr, "raytracer: unknown option \"%s\"\n%s", arg, usage_text);
            std::exit(2);
        }
    }
    if (run_options.snapshot) {
        const char *dot = std::strrchr(run_options.snapshot, '.');
        if (!dot || (strcasecmp(dot, ".png") != 0 && strcasecmp(dot, ".ppm") != 0)) {
            std::fprintf(stderr, "raytracer: the snapshot file must end in .png or .ppm\n");
            std::exit(2);
        }
    }
    if (run_options.snapshot && !run_options.frames) {
        std::fprintf(stderr, "raytracer: --snapshot needs --frames N\n");
        std::exit(2);
    }
}

static uint64_t read_cycles()
{
    uint64_t count = 0;
    if (cycle_clock) cycle_clock(&count);
    return count;
}

// Start-up steps 1 to 11; returns the cycle mark before the first frame.
static uint64_t start_up(char **argv)
{
    Tcl_FindExecutable(argv[0]);

    library_handle cyclemeter = load_library("cyclemeter.dll");
    std::printf("dll: %d \n", cyclemeter);

    reset_flares();
    reset_object_pool();

    cycle_clock = reinterpret_cast<cycle_clock_fn>(find_function(cyclemeter, "_asm_rdtsc"));
    if (!cycle_clock) {
        char file[256];
        std::fprintf(stderr,
                     "raytracer: cannot load _asm_rdtsc from %s; the clock rate reads 0 MHz\n",
                     platform_library_name("cyclemeter.dll", file, sizeof file));
    }

    reset_camera();
    reset_light_slots();

    display_headless = run_options.headless;
    display_windowed = run_options.windowed;
    if (!init_window_system(run_options.headless, window_class)) std::exit(1);
    open_display(grid_width, grid_height, 1);

    default_material = create_material(1, 1, 1, 0, 0, 0, 0, "default");

    start_script(!run_options.headless);

    uint64_t cycle_mark = read_cycles();
    std::printf("%d akt_objs\n", object_count);
    build_aux_index();
    return cycle_mark;
}

// Once-a-second report and grid control.
static void report(int frame_counter, uint64_t frame_end_cycles, uint64_t *cycle_mark)
{
    std::printf("%d fps\n", frame_counter);
    float fps_ratio;
    int edge = next_grid_edge(grid_width, frame_counter, force_fps, &fps_ratio);
    std::printf(".>%f anteil !!!\n", fps_ratio);
    if (force_fps > 0) set_grid_size(edge, edge);
    std::printf("WIDTH:%d\n", grid_width);

    uint64_t c = frame_end_cycles - *cycle_mark;
    int32_t mhz = cycles_to_mhz(c);
    // With no target rate the budget is what a frame took this second.
    uint64_t per_frame = force_fps > 0 ? c / uint64_t(force_fps)
                                       : (frame_counter > 0 ? c / uint64_t(frame_counter) : 0);
    std::printf("\nCycles avaible/frame:%d\n", static_cast<int32_t>(per_frame));
    mhz_average = average_mhz(mhz_average, mhz);
    *cycle_mark = read_cycles();
    std::printf("MHZ:%d- %d\n", mhz, mhz_average);
}

static void finish_run()
{
    if (run_options.snapshot) {
        std::string error;
        if (!write_snapshot(run_options.snapshot, &error)) {
            std::fprintf(stderr, "raytracer: %s\n", error.c_str());
            std::exit(1);
        }
        std::printf("snapshot: %s\n", run_options.snapshot);
    }
    std::fflush(stdout);
    std::exit(0);
}

int main(int argc, char **argv)
{
    if (!keep_memory_between_frames()) {
        std::fprintf(stderr, "raytracer: the C library refused the heap settings; frames will "
                             "take page faults\n");
    }
    parse_command_line(argc, argv);
    // Unbuffered, so the program's lines interleave with the script's in
    // the order they are made, also into a pipe or a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    uint64_t cycle_mark = start_up(argv);

    int frame_counter = 0;
    long frames_drawn = 0;
    uint64_t frame_end_cycles = cycle_mark;
    time_t second_start = std::time(nullptr);
    // The per-frame command is evaluated from a copy, so a command that
    // rewrites it takes effect from the next frame.
    std::string command_copy;

    for (;;) {
        frame_counter++;
        if (std::time(nullptr) - second_start >= 1) {
            report(frame_counter, frame_end_cycles, &cycle_mark);
            frame_counter = 0;
            second_start = std::time(nullptr);
        }
        if (!frame_command.empty()) {
            command_copy = frame_command;
            Tcl_Eval(interp, command_copy.c_str());
        }
        Tcl_DoOneEvent(TCL_DONT_WAIT);
        render_frame();
        frame_end_cycles = read_cycles();
        if (run_options.frames && ++frames_drawn == run_options.frames) finish_run();
    }
}
