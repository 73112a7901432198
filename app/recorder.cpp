// The capture: one sink (numbered PNGs or a video) chosen by the path,
// fed with the frame read back after each drawing.

#include "app/recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/animation_clock.h"
#include "app/frame_names.h"
#include "app/stop_request.h"
#include "app/video_writer.h"
#include "scene/console.h"
#include "display/frame_readback.h"

// Per-kind functions of a capture sink.  Each returns 0 with the reason
// in *error.
struct capture_sink {
    int (*open)(int width, int height, std::string *error);
    int (*write)(const uint8_t *rgb, int width, int height, std::string *error);
    int (*close)(std::string *error);
};

// Everything the capture keeps between frames.
static struct {
    const capture_sink *sink;  // null: not recording
    std::string path;          // where the frames go
    std::string name;          // how the console lines call it
    double fps;
    long frames_wanted;  // 0: until the run ends
    long frames_written;
    int opened;                // the sink took its first frame
    frame_names names;         // numbered PNGs
    video_writer *video;       // a video
    std::vector<uint8_t> rgb;  // the frame read back, reused
    double started;            // monotonic seconds when the first frame was written
    double last_shown;         // of the last progress bar
    int progress;              // standard error is a terminal
} capture;

// PNG files are written at zlib level 1: several times faster than the
// default for a few tenths larger files, so writing keeps pace with
// drawing.
constexpr int frame_png_compression = 1;

static int open_sequence(int, int, std::string *) { return 1; }

static int write_sequence_frame(const uint8_t *rgb, int width, int height, std::string *error)
{
    std::string name = frame_file_name(&capture.names, capture.frames_written);
    if (!write_png_rgb(name.c_str(), rgb, width, height, frame_png_compression)) {
        *error = "cannot write " + name + ": " + std::strerror(errno);
        return 0;
    }
    return 1;
}

static int close_sequence(std::string *) { return 1; }

static int open_video_sink(int width, int height, std::string *error)
{
    std::string codec;
    capture.video = open_video(capture.path.c_str(), width, height, capture.fps, &codec, error);
    if (!capture.video) return 0;
    notice("record: %s, %s, %d x %d, %g frames a second\n", capture.name.c_str(), codec.c_str(),
           width & ~1, height & ~1, capture.fps);
    return 1;
}

static int write_video_sink(const uint8_t *rgb, int width, int height, std::string *error)
{
    return write_video_frame(capture.video, rgb, width, height, error);
}

static int close_video_sink(std::string *error)
{
    video_writer *video = capture.video;
    capture.video = nullptr;
    return close_video(video, error);
}

static const capture_sink sequence_sink = {open_sequence, write_sequence_frame, close_sequence};
static const capture_sink video_sink = {open_video_sink, write_video_sink, close_video_sink};

int check_record_path(const char *path, std::string *error)
{
    if (is_video_path(path)) return 1;
    frame_names names;
    return parse_frame_names(path, &names, error);
}

// At exit a capture that cannot be finished turns the exit code into 1,
// so a broken file is never reported as success.
static void finish_at_exit()
{
    if (!finish_recording()) _exit(1);
}

// Ctrl-C and SIGTERM end the process by the signal, which runs no exit
// handlers: the capture is finished first.
static void finish_before_stop() { finish_recording(); }

// The folder that frames are written into: the path itself when it ends
// in "/", else the part before the last "/" (empty: the working folder).
static std::string frame_folder(const std::string &path)
{
    if (path.back() == '/') return path;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int start_recording(const char *path, const char *name, double fps, long frames, std::string *error)
{
    capture.path = path;
    capture.name = name;
    if (is_video_path(path)) {
        capture.sink = &video_sink;
    } else {
        // The last level of a missing folder is made; more would more
        // likely hide a mistyped path than help.
        std::string folder = frame_folder(capture.path);
        if (!folder.empty() && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = "cannot make the folder " + folder + ": " + std::strerror(errno);
            return 0;
        }
        if (!parse_frame_names(capture.path, &capture.names, error)) return 0;
        capture.sink = &sequence_sink;
    }
    capture.fps = fps;
    capture.frames_wanted = frames;
    capture.frames_written = 0;
    capture.opened = 0;
    capture.progress = isatty(STDERR_FILENO);
    std::atexit(finish_at_exit);
    run_before_stop(finish_before_stop);
    return 1;
}

int recording() { return capture.sink != nullptr; }

// The progress line, at most five times a second and once more at the
// end: frames done, frames written per second, and the time left (or,
// with no end set, the time so far).
static void show_progress(int last)
{
    double now = monotonic_seconds();
    if (!last && now - capture.last_shown < 0.2) return;
    capture.last_shown = now;
    double elapsed = now - capture.started;
    double rate = elapsed > 0 ? static_cast<double>(capture.frames_written) / elapsed : 0;
    if (capture.frames_wanted > 0) {
        constexpr int bar_cells = 30;
        char bar[bar_cells + 1];
        long filled = bar_cells * capture.frames_written / capture.frames_wanted;
        for (int i = 0; i < bar_cells; i++) bar[i] = i < filled ? '#' : '.';
        bar[bar_cells] = '\0';
        double left =
            rate > 0 ? static_cast<double>(capture.frames_wanted - capture.frames_written) / rate
                     : 0;
        int seconds = static_cast<int>(left + 0.5);
        std::fprintf(stderr, "\rrecord [%s] %ld/%ld frames  %.1f fps  %d:%02d left ", bar,
                     capture.frames_written, capture.frames_wanted, rate, seconds / 60,
                     seconds % 60);
    } else {
        int seconds = static_cast<int>(elapsed);
        std::fprintf(stderr, "\rrecord %ld frames  %.1f fps  %d:%02d ", capture.frames_written,
                     rate, seconds / 60, seconds % 60);
    }
    if (last) std::fputc('\n', stderr);
}

// Ends the capture after a failure, keeping what was written playable
// where that is possible.
static int fail_capture(const std::string &error)
{
    std::fprintf(stderr, "%sraytracer: record: %s\n", capture.progress ? "\n" : "", error.c_str());
    std::string ignored;
    if (capture.opened) capture.sink->close(&ignored);
    capture.sink = nullptr;
    return 0;
}

int record_frame()
{
    if (!capture.sink) return 1;
    int width, height;
    read_frame_rgb(&capture.rgb, &width, &height);
    std::string error;
    if (!capture.opened) {
        if (!capture.sink->open(width, height, &error)) return fail_capture(error);
        capture.opened = 1;
        capture.started = monotonic_seconds();
    }
    if (!capture.sink->write(capture.rgb.data(), width, height, &error)) {
        return fail_capture(error);
    }
    capture.frames_written++;
    if (capture.progress) show_progress(0);
    return 1;
}

int finish_recording()
{
    if (!capture.sink) return 1;
    const capture_sink *sink = capture.sink;
    capture.sink = nullptr;
    if (capture.progress && capture.opened) show_progress(1);
    if (!capture.opened) {
        notice("record: no frame was drawn; nothing written\n");
        return 1;
    }
    std::string error;
    if (!sink->close(&error)) {
        std::fprintf(stderr, "raytracer: record: %s\n", error.c_str());
        return 0;
    }
    notice("record: %ld frames written to %s\n", capture.frames_written, capture.name.c_str());
    return 1;
}
