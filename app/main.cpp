// The raytracer program: start-up in its fixed order, then the endless
// main loop.  Each pass: the once-a-second report, the keys, a rebuild of
// the scene when its files changed, the per-frame command, one Tcl event,
// the frame, then what is drawn over it and the snapshots.

#include <tcl.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/animation.h"
#include "app/command_line.h"
#include "app/frame_rate.h"
#include "app/heap_policy.h"
#include "app/interpreter.h"
#include "app/keys.h"
#include "app/scene_script.h"
#include "app/script_errors.h"
#include "app/stop_request.h"
#include "app/view_navigation.h"
#include "display/block_view.h"
#include "display/fill_path.h"
#include "display/grid.h"
#include "display/overlay.h"
#include "display/render_frame.h"
#include "display/window.h"
#include "flares/flares.h"
#include "platform/library.h"
#include "platform/window_system.h"
#include "recon/block_walk.h"
#include "recon/pixel_edges.h"
#include "recon/walk_threads.h"
#include "scene/camera.h"
#include "scene/console.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "trace/default_camera.h"
#include "trace/spatial_index.h"

typedef void (*cycle_clock_fn)(uint64_t *count);

static cycle_clock_fn cycle_clock = nullptr;
static int32_t mhz_average = 0;

// What the main loop carries from one pass to the next.
struct main_loop {
    int frame_counter;          // passes begun since the last report
    int last_fps;               // frame_counter at the last report, for the overlay
    int reports;                // reports made so far
    long frames_drawn;          // since start-up, for --frames
    uint64_t cycle_mark;        // cycle count at the end of the last report
    uint64_t frame_end_cycles;  // cycle count right after the last frame
    time_t second_start;
    std::string command_copy;  // the per-frame command as evaluated
    double script_ms;          // the per-frame command and the Tcl event of this pass
    frame_times times;
    loop_controls controls;
    script_errors errors;
    scene_script scene;
    int screenshot_number;    // the last F12 file written
    view_navigation view;     // the user's moves of the camera
    char start_folder[4096];  // the working folder at start, before the scene's; "" if unknown
};

// Seconds a script may run when --script-limit is not given: far more
// than a scene needs to build, short enough that a runaway loop costs a
// moment.
constexpr double default_script_limit = 2;

static uint64_t read_cycles()
{
    uint64_t count = 0;
    if (cycle_clock) cycle_clock(&count);
    return count;
}

static double milliseconds_now()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// After a good build: a camera the script never aimed looks at the scene,
// said once a run.
static void aim_unaimed_camera()
{
    static int said = 0;
    if (!aim_camera_at_scene() || said) return;
    said = 1;
    std::fprintf(stderr,
                 "raytracer: the script does not aim the camera; looking from (%g, %g, %g) at "
                 "the scene's centre (%g, %g, %g) (raycam -from x y z -lookat x y z sets it)\n",
                 camera_from.x, camera_from.y, camera_from.z, camera_lookat.x, camera_lookat.y,
                 camera_lookat.z);
}

// Start-up, in this order: the cycle counter library and the start-up
// state of every table, the display, the scene script (a failed one waits
// for a fix in a window, ends a headless run), the camera of a scene that
// never aimed it, the index of the auxiliary objects, the walk threads and
// who fills the picture.  Leaves the cycle mark before the first frame in
// the loop.
static void start_up(char **argv, const run_options *options, main_loop *loop)
{
    Tcl_FindExecutable(argv[0]);

    library_handle cyclemeter = load_library("cyclemeter.dll");
    chatter("dll: %d \n", cyclemeter);

    reset_program_state();

    cycle_clock = reinterpret_cast<cycle_clock_fn>(find_function(cyclemeter, "_asm_rdtsc"));
    if (!cycle_clock) {
        char file[256];
        std::fprintf(stderr,
                     "raytracer: cannot load _asm_rdtsc from %s; the clock rate reads 0 MHz\n",
                     platform_library_name("cyclemeter.dll", file, sizeof file));
    }

    display_headless = options->headless;
    display_windowed = options->windowed;
    if (options->size[0]) {
        screen_width = options->size[0];
        screen_height = options->size[1];
    }
    set_display_title(loop->scene.where.title);
    if (!init_window_system(options->headless, window_class)) std::exit(1);
    open_display(grid_width, grid_height, 1);

    // Chosen before the scene runs, so its script can ask which it is.
    const char *renderer = gl_renderer_name();
    start_fill = choose_fill_path(static_cast<fill_path>(options->fill), renderer);
    every_pixel_fill = options->every_pixel;
    frame_fill = fill_for_frame(fill_unset);
    chatter("fill: %s (%sGL renderer %s)\n", fill_path_name(frame_fill),
            options->every_pixel ? "every pixel traced; " : "", renderer ? renderer : "unknown");

    loop->scene.with_tk = !options->headless;
    // In a window the program waits for a fix; a run that only renders
    // ends.
    int wait_for_fix = !options->headless && !options->frames;
    std::string error;
    if (start_scene(&loop->scene, wait_for_fix, &error)) {
        aim_unaimed_camera();
    } else {
        note_reload(error, &loop->errors);
        std::fprintf(stderr, "raytracer: waiting for %s to be saved again\n",
                     loop->scene.where.file);
    }

    loop->cycle_mark = read_cycles();
    chatter("%d akt_objs\n", object_count);
    build_aux_index();
    start_walk_threads(options->threads ? options->threads : machine_walk_threads());
    edge_samples = options->antialias > 0 ? options->antialias : 1;
    chatter("threads: %d\n", walk_thread_count());
    loop->frame_end_cycles = loop->cycle_mark;
    loop->second_start = std::time(nullptr);
}

// Once-a-second report and grid control.
static void report(main_loop *loop)
{
    int frame_counter = loop->frame_counter;
    chatter("%d fps\n", frame_counter);
    float fps_ratio;
    int edge = next_grid_edge(grid_width, frame_counter, force_fps, &fps_ratio);
    chatter(".>%f anteil !!!\n", fps_ratio);
    if (force_fps > 0 && !animation_holds_grid()) set_grid_size(edge, edge);
    chatter("WIDTH:%d\n", grid_width);

    uint64_t c = loop->frame_end_cycles - loop->cycle_mark;
    int32_t mhz = cycles_to_mhz(c);
    // With no target rate the budget is what a frame took this second.
    uint64_t per_frame = force_fps > 0 ? c / uint64_t(force_fps)
                                       : (frame_counter > 0 ? c / uint64_t(frame_counter) : 0);
    chatter("\nCycles avaible/frame:%d\n", static_cast<int32_t>(per_frame));
    mhz_average = average_mhz(mhz_average, mhz);
    loop->cycle_mark = read_cycles();
    chatter("MHZ:%d- %d\n", mhz, mhz_average);
    loop->last_fps = frame_counter;
    loop->reports++;
}

// Writes the frame drawn since the last present to path; exits with code 1
// when it cannot.
static void write_snapshot_or_exit(const char *path)
{
    std::string error;
    if (!write_snapshot(path, &error)) {
        std::fprintf(stderr, "raytracer: %s\n", error.c_str());
        std::exit(1);
    }
}

// The next free screenshot-NNNN.png in folder.
static std::string free_screenshot_path(main_loop *loop, const std::string &folder)
{
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "/screenshot-%04d.png", ++loop->screenshot_number);
        std::string path = folder + name;
        FILE *taken = std::fopen(path.c_str(), "rb");
        if (!taken) return path;
        std::fclose(taken);
    }
}

// F12: the next free screenshot-NNNN.png in the scene's folder, or in the
// folder the program was started in when the scene's cannot be written.
static void write_screenshot(main_loop *loop)
{
    std::string path = free_screenshot_path(loop, loop->scene.where.folder);
    std::string error;
    if (write_snapshot(path, &error)) {
        notice("screenshot: %s\n", path.c_str());
        return;
    }
    if (loop->start_folder[0] && std::strcmp(loop->start_folder, loop->scene.where.folder) != 0) {
        loop->screenshot_number--;  // the number the scene's folder could not take
        std::string second = free_screenshot_path(loop, loop->start_folder);
        std::string second_error;
        if (write_snapshot(second, &second_error)) {
            std::fprintf(stderr, "raytracer: %s; written into the starting folder instead\n",
                         error.c_str());
            notice("screenshot: %s\n", second.c_str());
            return;
        }
    }
    std::fprintf(stderr, "raytracer: %s\n", error.c_str());
}

// The clock the per-frame command reads and the capture --record asks
// for; exits with code 1 when the capture cannot start.
static void start_animation_or_exit(const run_options *options)
{
    animation_options animation = {options->record_path, options->record,
                                   options->record_fps,  options->frames,
                                   options->console,     options->snapshot != nullptr};
    std::string why;
    if (!start_animation(&animation, &why)) {
        std::fprintf(stderr, "raytracer: %s\n", why.c_str());
        std::exit(1);
    }
}

// The keys pressed and the mouse moves since the last pass.
static void take_keys(main_loop *loop)
{
    intptr_t key;
    while (take_key_press(&key)) apply_key(key, &loop->controls);
    loop_controls *c = &loop->controls;
    int drag_x, drag_y, wheel;
    if (take_view_moves(&drag_x, &drag_y, &wheel)) {
        if (drag_x || drag_y) orbit_view(&loop->view, drag_x, drag_y);
        if (wheel) dolly_view(&loop->view, wheel);
    }
    if (c->fly_forward || c->fly_right || c->fly_up) {
        fly_view(&loop->view, c->fly_forward, c->fly_right, c->fly_up);
        c->fly_forward = c->fly_right = c->fly_up = 0;
    }
    if (c->script_view) return_to_script_view(&loop->view);
    if (c->print_view) print_view(stdout);
    c->script_view = c->print_view = 0;
}

// Rebuilds the scene when asked by key or when its files changed.
static void reload_if_asked(main_loop *loop, const run_options *options)
{
    int asked = loop->controls.reload, restart = loop->controls.restart_time;
    loop->controls.reload = 0;
    loop->controls.restart_time = 0;
    if (!asked && (options->no_reload || !scene_files_changed(&loop->scene))) return;
    std::string error;
    if (reload_scene(&loop->scene, &error)) {
        notice("reloaded: %s\n", loop->scene.where.file);
        note_reload("", &loop->errors);
        loop->controls.suspended = 0;
        aim_unaimed_camera();
        keep_view_over_rebuild(&loop->view);
        if (restart) restart_animation();
    } else {
        if (stop_requested()) end_after_stop();
        note_reload(error, &loop->errors);
    }
}

// The per-frame command (unless paused) and one Tcl event.
static void run_script_step(main_loop *loop)
{
    double start = milliseconds_now();
    int run = (!loop->controls.paused && !loop->controls.suspended) || loop->controls.step;
    loop->controls.step = 0;
    animation_before_frame(scene_interp, run);
    if (run && !frame_command.empty()) {
        if (!run_frame_command(scene_interp, frame_command, &loop->command_copy, &loop->errors)) {
            loop->controls.suspended = 1;
        }
    }
    begin_script_run();
    Tcl_DoOneEvent(TCL_DONT_WAIT);
    end_script_run();
    if (stop_requested()) end_after_stop();
    loop->script_ms = milliseconds_now() - start;
}

// The overlay's figures for the frame just drawn.
static void draw_overlay(const main_loop *loop, int every_pixel)
{
    // Until the first report there is no whole second to count.
    overlay_figures f{loop->reports ? loop->last_fps : -1,
                      loop->controls.suspended ? " (suspended)"
                      : loop->controls.paused  ? " (paused)"
                                               : "",
                      grid_width,
                      grid_height,
                      loop->times.traced_points,
                      loop->times.leaf_blocks,
                      every_pixel,
                      loop->script_ms,
                      loop->times.trace_ms,
                      loop->times.draw_ms,
                      walk_thread_count(),
                      fill_path_name(frame_fill)};
    char text[1024];
    int used = overlay_figures_text(text, sizeof text, &f);
    if (!loop->errors.last_error.empty() && used > 0 && used < int(sizeof text)) {
        // Its first line, of which no more than fits is looked at.
        const std::string &e = loop->errors.last_error;
        size_t room = std::min(e.size(), sizeof text);
        const void *line_end = std::memchr(e.data(), '\n', room);
        int length = static_cast<int>(line_end ? static_cast<const char *>(line_end) - e.data()
                                               : static_cast<std::ptrdiff_t>(room));
        std::snprintf(text + used, sizeof text - used, "\nlast error: %.*s", length, e.c_str());
    }
    draw_overlay_figures(text);
}

// What goes over the picture: the block outlines and the overlay's
// figures when shown, and the current script error.
static void draw_over_picture(const main_loop *loop, int every_pixel)
{
    if (loop->controls.block_view) draw_block_outlines();
    if (loop->controls.overlay) draw_overlay(loop, every_pixel);
    const char *error = error_to_show(&loop->errors);
    if (error) draw_overlay_error(error);
}

// After the frame: snapshots and the capture without the overlay, the
// overlay, then snapshots and the capture with it (--overlay), and the
// end of a --frames run.
static void finish_frame(main_loop *loop, const run_options *options)
{
    int last = options->frames && ++loop->frames_drawn == options->frames;
    if (loop->controls.screenshot && !options->overlay) write_screenshot(loop);
    if (last && options->snapshot && !options->overlay)
        write_snapshot_or_exit(options->snapshot_path);
    if (!options->overlay && !animation_after_frame()) std::exit(1);
    draw_over_picture(loop, options->every_pixel);
    if (loop->controls.screenshot && options->overlay) write_screenshot(loop);
    if (last && options->snapshot && options->overlay)
        write_snapshot_or_exit(options->snapshot_path);
    if (options->overlay && !animation_after_frame()) std::exit(1);
    loop->controls.screenshot = 0;
    if (last) {
        if (options->snapshot) notice("snapshot: %s\n", options->snapshot);
        std::fflush(stdout);
        std::exit(0);
    }
}

int main(int argc, char **argv)
{
    if (!keep_memory_between_frames()) {
        std::fprintf(stderr,
                     "raytracer: the C library refused the heap settings; frames will "
                     "take page faults\n");
    }
    static run_options options;
    parse_command_line(argc, argv, &options);
    console_quiet = options.quiet;
    if (options.console) program_output = stderr;
    set_script_limit(options.script_limit < 0   ? 0
                     : options.script_limit > 0 ? options.script_limit
                                                : default_script_limit);
    // Unbuffered, so the program's lines interleave with the script's in
    // the order they are made, also into a pipe or a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    install_stop_signals();

    static main_loop loop;
    char why[8192];
    if (!locate_scene(&options, &loop.scene.where, why, sizeof why)) {
        std::fprintf(stderr, "raytracer: %s\n", why);
        std::exit(2);
    }
    loop.controls.overlay = options.overlay;
    if (!getcwd(loop.start_folder, sizeof loop.start_folder)) loop.start_folder[0] = 0;
    start_up(argv, &options, &loop);
    start_animation_or_exit(&options);

    for (;;) {
        loop.frame_counter++;
        if (std::time(nullptr) - loop.second_start >= 1) {
            report(&loop);
            loop.frame_counter = 0;
            loop.second_start = std::time(nullptr);
        }
        take_keys(&loop);
        reload_if_asked(&loop, &options);
        run_script_step(&loop);
        record_leaf_block = loop.controls.block_view ? remember_leaf_block : nullptr;
        forget_leaf_blocks();
        frame_fill = fill_for_frame(fill_asked);
        render_frame(&loop.times, options.every_pixel);
        loop.frame_end_cycles = read_cycles();
        finish_frame(&loop, &options);
    }
}
