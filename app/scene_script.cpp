// Running, watching and rebuilding the scene's script.

#include "app/scene_script.h"

#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/interpreter.h"
#include "app/saved_scene.h"
#include "app/script_errors.h"
#include "app/stop_request.h"
#include "scene/settings.h"
#include "trace/spatial_index.h"

// Files are looked at no more often than this, in seconds: a stat of a
// few files is cheap, but not worth doing every frame.
static const double check_interval = 0.25;

static double monotonic_seconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

static watched_file file_state(const std::string &path)
{
    watched_file f = {path, {0, 0}, 0, 0, 0};
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        f.modified = st.st_mtim;
        f.size = st.st_size;
        f.inode = st.st_ino;
        f.present = 1;
    }
    return f;
}

// What "source" did before it was wrapped, and where the wrapper records
// the files it reads.
// Owned by the wrapper command, so freed with its interpreter.
struct source_recorder {
    Tcl_CmdInfo original;
    std::vector<std::string> paths;
};

// The wrapped "source": records the file's absolute path, then reads it as
// the original command does.
static int recording_source(ClientData data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    source_recorder *recorder = static_cast<source_recorder *>(data);
    if (objc >= 2) {
        Tcl_Obj *normal = Tcl_FSGetNormalizedPath(interp, objv[objc - 1]);
        if (normal) recorder->paths.push_back(Tcl_GetString(normal));
    }
    return recorder->original.objProc(recorder->original.objClientData, interp, objc, objv);
}

static void free_recorder(ClientData data) { delete static_cast<source_recorder *>(data); }

// A new interpreter for the scene, with the program's commands, stop
// requests watched, and "source" recording the files it reads, which
// *sourced then points to (null when "source" could not be wrapped).
static Tcl_Interp *scene_interpreter(int with_tk, const std::vector<std::string> **sourced)
{
    Tcl_Interp *created = create_interpreter(with_tk);
    watch_for_stop(created);
    source_recorder *recorder = new source_recorder;
    *sourced = nullptr;
    if (Tcl_GetCommandInfo(created, "source", &recorder->original) && recorder->original.objProc) {
        Tcl_CreateObjCommand(created, "source", recording_source, recorder, free_recorder);
        *sourced = &recorder->paths;
    } else {
        delete recorder;
    }
    return created;
}

// After a good run: Tk's main window "." is hidden when the script put
// nothing in it and did not map it, so no empty window stands beside the
// picture.  Separate toplevels do not count as contents of ".".
static void withdraw_empty_root(Tcl_Interp *target)
{
    static const char withdraw_script[] =
        "if {[info commands winfo] ne {} && [winfo exists .]} {\n"
        "    set ::raytracer_keep 0\n"
        "    foreach ::raytracer_w [winfo children .] {\n"
        "        if {[winfo toplevel $::raytracer_w] eq {.}} {set ::raytracer_keep 1}\n"
        "    }\n"
        "    if {!$::raytracer_keep && ![winfo ismapped .]} {wm withdraw .}\n"
        "    unset ::raytracer_keep\n"
        "    catch {unset ::raytracer_w}\n"
        "}\n";
    Tcl_Eval(target, withdraw_script);
    Tcl_ResetResult(target);
}

// Runs the scene's script in target.  Returns 1, or 0 with the trace (or
// the result, for a script that could not even be opened) in *error.
// The script limit counts from the start of the file to the end of the
// tidying after it.
static int run_script(Tcl_Interp *target, const scene_script *scene, std::string *error)
{
    begin_script_run();
    int code = Tcl_EvalFile(target, scene->where.file);
    if (code == TCL_OK) withdraw_empty_root(target);
    end_script_run();
    if (code == TCL_OK && !script_limit_passed()) return 1;
    const char *trace = Tcl_GetVar(target, "errorInfo", TCL_GLOBAL_ONLY);
    if (!trace) trace = Tcl_GetStringResult(target);
    *error = script_limit_passed() ? script_limit_trace(trace) : std::string(trace ? trace : "");
    return 0;
}

// The files of a build: the script itself and what it sourced, each once,
// in their state from before the build.
static void watch_files(scene_script *scene, const std::vector<std::string> *sourced,
                        const std::vector<watched_file> &before)
{
    scene->files = before;
    for (size_t i = 0; sourced && i < sourced->size(); i++) {
        const std::string &path = (*sourced)[i];
        int known = 0;
        for (const watched_file &f : scene->files) {
            if (f.path == path) known = 1;
        }
        if (!known) scene->files.push_back(file_state(path));
    }
    scene->last_check = monotonic_seconds();
}

static std::string script_path(const scene_script *scene)
{
    std::string folder = scene->where.folder;
    if (folder.back() != '/') folder += '/';
    return folder + scene->where.file;
}

int start_scene(scene_script *scene, int wait_for_fix, std::string *error)
{
    if (chdir(scene->where.folder) != 0) {
        std::fprintf(stderr, "raytracer: cannot enter the scene's folder %s\n",
                     scene->where.folder);
        std::exit(1);
    }
    const std::vector<std::string> *sourced = nullptr;
    std::vector<watched_file> before = {file_state(script_path(scene))};
    scene_interp = scene_interpreter(scene->with_tk, &sourced);
    reset_texture_table();
    saved_scene *empty = save_scene();
    if (run_script(scene_interp, scene, error)) {
        discard_saved_scene(empty);
        watch_files(scene, sourced, before);
        return 1;
    }
    if (stop_requested()) end_after_stop();
    if (!wait_for_fix) {
        std::fprintf(stderr, "*** TCL TRACE ***\n%s\n", printable_error(error->c_str()).c_str());
        std::exit(1);
    }
    // Read before the failed interpreter, which owns the list, is deleted.
    watch_files(scene, sourced, before);
    Tcl_DeleteInterp(scene_interp);
    restore_scene(empty);
    scene_interp = scene_interpreter(scene->with_tk, &sourced);
    return 0;
}

int scene_files_changed(scene_script *scene)
{
    double now = monotonic_seconds();
    if (now - scene->last_check < check_interval) return 0;
    scene->last_check = now;
    // Stats in place: the loop allocates nothing between rebuilds.
    for (const watched_file &f : scene->files) {
        struct stat seen;
        // A file that is missing for a moment, as while an editor saves
        // it, is looked at again next time.
        if (stat(f.path.c_str(), &seen) != 0) continue;
        if (!f.present || seen.st_size != f.size || seen.st_ino != f.inode ||
            seen.st_mtim.tv_sec != f.modified.tv_sec ||
            seen.st_mtim.tv_nsec != f.modified.tv_nsec) {
            return 1;
        }
    }
    return 0;
}

// Whether the script's file looks whole: not empty, ending with a line
// end and not inside a command.  An editor's save caught half-way, or an
// emptied file, would otherwise build a scene of nothing.  Returns 0 with
// the reason in *why.
static int script_looks_whole(const scene_script *scene, std::string *why)
{
    const char *name = scene->where.file;
    std::string text;
    FILE *in = std::fopen(name, "rb");
    if (!in) return 1;  // the interpreter says why it cannot read it
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
    std::fclose(in);
    const char *what = nullptr;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        what = "is empty";
    } else if (text.back() != '\n') {
        what = "does not end with a line end (cut off while saved?)";
    } else if (!Tcl_CommandComplete(text.c_str())) {
        what = "ends inside a command: a brace, bracket or quote is not closed";
    }
    if (!what) return 1;
    *why = std::string(name) + " " + what + "; the last good scene stays until it is saved whole";
    return 0;
}

int reload_scene(scene_script *scene, std::string *error)
{
    if (!script_looks_whole(scene, error)) {
        for (watched_file &f : scene->files) f = file_state(f.path);
        scene->last_check = monotonic_seconds();
        return 0;
    }
    std::vector<watched_file> before;
    for (const watched_file &f : scene->files) before.push_back(file_state(f.path));

    saved_scene *saved = save_scene();
    reset_program_state();
    const std::vector<std::string> *sourced = nullptr;
    Tcl_Interp *old_interp = scene_interp;
    // The commands of the new script act on the program's interpreter.
    scene_interp = scene_interpreter(scene->with_tk, &sourced);
    int good = run_script(scene_interp, scene, error);
    // Read before the failed interpreter, which owns the list, is deleted.
    watch_files(scene, sourced, before);
    if (good) {
        Tcl_DeleteInterp(old_interp);
        discard_saved_scene(saved);
    } else {
        Tcl_DeleteInterp(scene_interp);
        scene_interp = old_interp;
        restore_scene(saved);
    }
    build_aux_index();
    return good;
}
