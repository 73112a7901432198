// The command-line option table and the scene argument.

#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/keys.h"
#include "app/recorder.h"
#include "display/fill_path.h"
#include "display/window.h"
#include "recon/every_pixel.h"
#include "recon/walk_threads.h"

// Reads an option's value (null for options that take none) into the
// field at *field.  Returns 0 with the reason in why when the value is bad.
typedef int (*read_option_fn)(const char *value, void *field, std::string *why);

// One row of the option table. parse_command_line matches name exactly, takes the next argument as
// the value when value_name is set, and hands that value to read together with the address that
// lies field bytes into run_options.
struct command_line_option {
    const char *name;
    const char *value_name;  // null: the option takes no value
    read_option_fn read;
    // Taken with offsetof. Each reader casts the address to the type of the member its row names
    // (int, long, double, const char * or int[2]), and nothing at compile time checks that the two
    // agree.
    size_t field;  // offset in run_options
    const char *help;
};

// For flag options the value is null and ignored; giving a flag twice just sets the field to 1
// again.
static int set_true(const char *, void *field, std::string *)
{
    *static_cast<int *>(field) = 1;
    return 1;
}

// Used by --fullscreen on the same field that --windowed sets to 1. Options are applied left to
// right, so whichever comes later stands.
static int set_false(const char *, void *field, std::string *)
{
    *static_cast<int *>(field) = 0;
    return 1;
}

static int read_count(const char *value, void *field, std::string *why)
{
    char *end = nullptr;
    long n = std::strtol(value, &end, 10);
    // end == value catches an empty or non-numeric value, *end catches trailing text such as "5x",
    // and n < 1 refuses 0 and negatives. For example, "12" stores 12.
    if (end == value || *end || n < 1) {
        *why = std::string("needs a positive number, not \"") + value + "\"";
        return 0;
    }
    *static_cast<long *>(field) = n;
    return 1;
}

static int read_text(const char *value, void *field, std::string *)
{
    *static_cast<const char **>(field) = value;
    return 1;
}

// A capture's path: a video, a folder or a name with a frame number.
static int read_record_path(const char *value, void *field, std::string *why)
{
    // check_record_path decides and words the refusal; the pointer is stored only when it accepts.
    if (!check_record_path(value, why)) return 0;
    *static_cast<const char **>(field) = value;
    return 1;
}

// A number of threads, 1 .. max_walk_threads.
static int read_thread_count(const char *value, void *field, std::string *why)
{
    char *end = nullptr;
    long n = std::strtol(value, &end, 10);
    // Same tests as read_count plus the upper bound max_walk_threads, which the message names so
    // the user sees the allowed range.
    if (end == value || *end || n < 1 || n > max_walk_threads) {
        *why = std::string("needs a number from 1 to ") + std::to_string(max_walk_threads) +
               ", not \"" + value + "\"";
        return 0;
    }
    *static_cast<int *>(field) = static_cast<int>(n);
    return 1;
}

// Rays a pixel each way, 1 .. max_pixel_samples.
static int read_pixel_samples(const char *value, void *field, std::string *why)
{
    char *end = nullptr;
    long n = std::strtol(value, &end, 10);
    // Same shape as read_thread_count, bounded by max_pixel_samples instead.
    if (end == value || *end || n < 1 || n > max_pixel_samples) {
        *why = std::string("needs a number from 1 to ") + std::to_string(max_pixel_samples) +
               ", not \"" + value + "\"";
        return 0;
    }
    *static_cast<int *>(field) = static_cast<int>(n);
    return 1;
}

// Who fills the picture: gl or cpu.
static int read_fill(const char *value, void *field, std::string *why)
{
    fill_path path = fill_path_named(value);
    // fill_path_named yields fill_unset for a name it does not know. That value is refused here
    // and never stored.
    if (path == fill_unset) {
        *why = std::string("needs gl or cpu, not \"") + value + "\"";
        return 0;
    }
    *static_cast<int *>(field) = path;
    return 1;
}

// A frame rate above 0 and up to 1000, fractions allowed (29.97).
static int read_rate(const char *value, void *field, std::string *why)
{
    char *end = nullptr;
    double rate = std::strtod(value, &end);
    // !(rate > 0) also refuses NaN, which fails every comparison, while "inf" fails the 1000
    // bound. "29.97" is stored as is; "0" and "1e4" are refused.
    if (end == value || *end || !(rate > 0) || rate > 1000) {
        *why = std::string("needs a number above 0 and up to 1000, not \"") + value + "\"";
        return 0;
    }
    *static_cast<double *>(field) = rate;
    return 1;
}

// Seconds, above 0 and up to a day; 0 turns the limit off (stored as -1,
// since 0 is the default).
static int read_script_limit(const char *value, void *field, std::string *why)
{
    char *end = nullptr;
    double seconds = std::strtod(value, &end);
    // !(seconds >= 0) refuses negatives and NaN; 86400 seconds is one day.
    if (end == value || *end || !(seconds >= 0) || seconds > 86400) {
        *why = std::string("needs seconds from 0 (no limit) to 86400, not \"") + value + "\"";
        return 0;
    }
    *static_cast<double *>(field) = seconds > 0 ? seconds : -1;
    return 1;
}

// WxH, each side 1 .. max_window_side.
static int read_size(const char *value, void *field, std::string *why)
{
    int *size = static_cast<int *>(field);
    int w = 0, h = 0, used = 0;
    // %n records how many characters the two numbers and the x used, so a non-zero value[used]
    // means trailing text. "800x600" gives w 800, h 600 and used 7, while "800x600px" is refused.
    // %n does not count toward sscanf's return of 2.
    if (std::sscanf(value, "%dx%d%n", &w, &h, &used) != 2 || value[used] || w < 1 || h < 1) {
        *why = std::string("needs a size WxH from 1x1 to ") + std::to_string(max_window_side) +
               "x" + std::to_string(max_window_side) + ", not \"" + value + "\"";
        return 0;
    }
    std::string limit;
    // Limits beyond 1x1 are window_size_allowed's to decide; its reason is appended after the
    // value as typed.
    if (!window_size_allowed(w, h, &limit)) {
        *why = std::string(value) + " " + limit;
        return 0;
    }
    // Fills both elements of run_options::size, the int[2] that the --size row points at. Nothing
    // is written when the value is refused.
    size[0] = w;
    size[1] = h;
    return 1;
}

// Matched exactly, in this order; --help and the usage line list them in it.
static const command_line_option command_line_options[] = {
    {"--headless", nullptr, set_true, offsetof(run_options, headless),
     "render offscreen; no window and no display needed"},
    {"--windowed", nullptr, set_true, offsetof(run_options, windowed),
     "a resizable window instead of switching the display to full screen"},
    {"--fullscreen", nullptr, set_false, offsetof(run_options, windowed),
     "switch the display to full screen (the default)"},
    {"--size", "WxH", read_size, offsetof(run_options, size),
     "the starting window or screen size (the script's rayscreenmode wins)"},
    {"--frames", "N", read_count, offsetof(run_options, frames),
     "end with exit code 0 after N frames"},
    {"--snapshot", "FILE", read_text, offsetof(run_options, snapshot),
     "with --frames: write the last frame, window-sized, as FILE (.png or .ppm), on a "
     "fixed grid and clock"},
    {"--record", "PATH", read_record_path, offsetof(run_options, record),
     "write every frame: PNGs to a folder or a name with %04d, or a .mp4/.mkv/.webm video"},
    {"--record-fps", "F", read_rate, offsetof(run_options, record_fps),
     "frames a second of animation time in the capture (default 30)"},
    {"--console", nullptr, set_true, offsetof(run_options, console),
     "run Tcl commands typed or piped into standard input, between frames"},
    {"--overlay", nullptr, set_true, offsetof(run_options, overlay),
     "start with the overlay shown (F1), also in snapshots"},
    {"--no-reload", nullptr, set_true, offsetof(run_options, no_reload),
     "do not rebuild the scene when its script changes"},
    {"--threads", "N", read_thread_count, offsetof(run_options, threads),
     "trace with N threads (default: one per processor; 1: one thread, block after block)"},
    {"--fill", "gl|cpu", read_fill, offsetof(run_options, fill),
     "who fills the picture: the GL from quads, or the tracing threads (default: cpu on "
     "a software GL, gl on hardware; a script asks and switches with rayctl -fill)"},
    {"--every-pixel", nullptr, set_true, offsetof(run_options, every_pixel),
     "trace every window pixel on its own, nothing blended: the reference picture (slow)"},
    {"--antialias", "N", read_pixel_samples, offsetof(run_options, antialias),
     "average N x N rays in each pixel along edges (with --every-pixel: in every pixel)"},
    {"--script-limit", "SECONDS", read_script_limit, offsetof(run_options, script_limit),
     "stop a script run (start-up, rebuild, per-frame, event) that computes for longer "
     "(default 2; 0: never)"},
    {"--quiet", nullptr, set_true, offsetof(run_options, quiet),
     "only errors, the script's own output and what was written"},
};

// Prints the options in table order, each name with its value name padded to 16 columns. --help
// has no row because parse_command_line handles it before searching the table, so it is printed by
// hand.
static void print_usage(FILE *to)
{
    std::fputs(
        "Usage: raytracer [options] [SCENE]\n"
        "Renders the scene that SCENE builds: a folder holding defs.tcl, or a .tcl\n"
        "file; the script runs in its folder.  Without SCENE: defs.tcl here.\n",
        to);
    for (const command_line_option &o : command_line_options) {
        std::string left = o.name;
        if (o.value_name) left += std::string(" ") + o.value_name;
        std::fprintf(to, "  %-16s %s\n", left.c_str(), o.help);
    }
    std::fprintf(to, "  %-16s %s\n", "--help", "show this text");
    std::fputs("Keys in the window:\n", to);
    print_key_help(to);
    std::fputs("Closing the window or Esc ends the program (exit code 1).\n", to);
}

// A usage error: the reason and one line on where the rest is.
[[noreturn]] static void refuse(const std::string &why)
{
    std::fprintf(stderr,
                 "raytracer: %s\n"
                 "Usage: raytracer [options] [SCENE]  (raytracer --help lists the options and "
                 "keys)\n",
                 why.c_str());
    // Exit code 2 marks a usage error, apart from 0 for --help and 1 for a closed window.
    std::exit(2);
}

// An absolute form of a relative path, against the working directory now.
// Each call keeps its own copy for the life of the program.
static const char *absolute_path(const char *path)
{
    // An absolute path is returned as the caller's own pointer, unchanged.
    if (path[0] == '/') return path;
    char here[4096];
    // If the working directory cannot be read, including when it does not fit in 4096 bytes, the
    // relative path is returned as given.
    if (!getcwd(here, sizeof here)) return path;
    std::string made = std::string(here) + "/" + path;
    return strdup(made.c_str());
}

void parse_command_line(int argc, char **argv, run_options *options)
{
    // Arguments are handled left to right, so a later option overwrites an earlier one's field:
    // "--frames 5 --frames 9" leaves 9.
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // --help wins over any argument after it; a bad argument earlier on the line has already
        // exited with code 2.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            print_usage(stdout);
            std::exit(0);
        }
        // Anything not starting with '-', and a lone "-", is taken as the scene. A second such
        // argument is refused rather than replacing the first.
        if (arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            if (options->scene) {
                refuse(std::string("one scene only: \"") + options->scene + "\" and \"" + arg +
                       "\"");
            }
            options->scene = arg;
            continue;
        }
        const command_line_option *found = nullptr;
        for (const command_line_option &o : command_line_options) {
            // The search does not stop at a match, but the table's names are all distinct, so at
            // most one row matches.
            if (std::strcmp(arg, o.name) == 0) found = &o;
        }
        if (!found) refuse(std::string("unknown option \"") + arg + "\"");
        const char *value = nullptr;
        if (found->value_name) {
            // A value-taking option in last place is refused. Otherwise the next argument becomes
            // its value even if it starts with '-', so "--snapshot --frames" names the file
            // "--frames".
            if (i + 1 >= argc) refuse(std::string(arg) + " needs " + found->value_name);
            value = argv[++i];
        }
        std::string why;
        // The row's offset added to the struct's first byte gives the member that the reader
        // writes.
        void *field = reinterpret_cast<char *>(options) + found->field;
        if (!found->read(value, field, &why)) {
            // Readers shared with other callers may name the option
            // themselves.
            if (why.compare(0, std::strlen(arg), arg) == 0) refuse(why);
            refuse(std::string(arg) + " " + why);
        }
    }
    // These checks across options run after the whole line has been read, so --snapshot and
    // --frames may come in either order.
    if (options->snapshot) {
        const char *dot = std::strrchr(options->snapshot, '.');
        // Only the text from the last dot on counts, with case ignored. "out.PNG" passes;
        // "out.png.txt" and "out" are refused.
        if (!dot || (strcasecmp(dot, ".png") != 0 && strcasecmp(dot, ".ppm") != 0)) {
            refuse("the snapshot file must end in .png or .ppm");
        }
        if (!options->frames) refuse("--snapshot needs --frames N");
        // Resolved against the working directory at parse time; snapshot keeps the text as typed.
        options->snapshot_path = absolute_path(options->snapshot);
    }
    // record_fps stays 0 unless --record-fps was given, because read_rate refuses 0; a non-zero
    // value therefore means the option was used.
    if (options->record_fps > 0 && !options->record) refuse("--record-fps needs --record PATH");
    if (options->record) options->record_path = absolute_path(options->record);
}

// The last part of a path, without trailing slashes.
static std::string last_part(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "/work/scene/" loses its trailing slash first and gives "scene". The root "/" is kept by the
    // size test and yields an empty string after its slash.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Relative scenes are resolved against the working directory at the time of the call. On success,
// where gets the absolute folder, the script's file name in it, and the title: the folder's last
// part when no scene was given, otherwise the scene argument as typed.
int locate_scene(const run_options *options, scene_location *where, char *why, int why_size)
{
    char here[4096];
    if (!getcwd(here, sizeof here)) {
        std::snprintf(why, why_size, "cannot read the working directory");
        return 0;
    }
    std::string folder, file = "defs.tcl", title;
    if (!options->scene) {
        folder = here;
        title = last_part(here);
    } else {
        std::string path = options->scene;
        if (path[0] != '/') path = std::string(here) + "/" + path;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            std::snprintf(why, why_size, "no scene at \"%s\": no such file or folder",
                          options->scene);
            return 0;
        }
        if (S_ISDIR(st.st_mode)) {
            std::string script = path + "/defs.tcl";
            // The folder's defs.tcl must be a regular file; a folder named defs.tcl is refused
            // like a missing one.
            if (stat(script.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                std::snprintf(why, why_size, "no scene at \"%s\": the folder holds no defs.tcl",
                              options->scene);
                return 0;
            }
            folder = path;
        } else {
            size_t length = path.size();
            // Any path that is not a folder must end in .tcl, with case ignored: "scene.TCL"
            // passes and "scene.txt" is refused.
            if (length < 4 || strcasecmp(path.c_str() + length - 4, ".tcl") != 0) {
                std::snprintf(why, why_size,
                              "no scene at \"%s\": give a folder holding defs.tcl or a .tcl file",
                              options->scene);
                return 0;
            }
            // path is absolute here, so a slash is always found. "/work/scene.tcl" splits into
            // folder "/work" and file "scene.tcl". A file at the root leaves the folder empty, and
            // the folder is then set to "/" just below.
            size_t slash = path.rfind('/');
            folder = path.substr(0, slash);
            file = path.substr(slash + 1);
        }
        title = options->scene;
    }
    if (folder.empty()) folder = "/";
    // folder and file are measured against their fixed arrays before copying. The title is not
    // measured, and snprintf cuts it to fit.
    if (folder.size() >= sizeof where->folder || file.size() >= sizeof where->file) {
        std::snprintf(why, why_size, "the scene's path is too long");
        return 0;
    }
    std::snprintf(where->folder, sizeof where->folder, "%s", folder.c_str());
    std::snprintf(where->file, sizeof where->file, "%s", file.c_str());
    std::snprintf(where->title, sizeof where->title, "%s", title.c_str());
    return 1;
}
