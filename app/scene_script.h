// The scene's script: run once at start-up, its files watched, and run
// again in a fresh interpreter over fresh tables to rebuild the scene.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/command_line.h"

// A file the scene was built from, as it was when the build began.
struct watched_file {
    std::string path;  // absolute
    struct timespec modified;
    off_t size;
    ino_t inode;
    int present;
};

struct scene_script {
    scene_location where;
    int with_tk;                      // load Tk into each interpreter
    std::vector<watched_file> files;  // the script and every file it sourced
    double last_check;                // seconds on the monotonic clock
};

// Goes to the scene's folder and runs its script in a new interpreter,
// which becomes the program's interpreter, and returns 1.  A failing
// script (also one the script limit stopped) ends the process as a stop
// request asks, when one stopped it; else, unless wait_for_fix, prints
// "*** TCL TRACE ***" and its trace on standard error and ends the process
// with code 1.  With wait_for_fix it returns 0 with the trace in *error,
// the scene empty as before the script, the files watched and an
// interpreter that ran nothing as the program's: the next rebuild may
// succeed.
int start_scene(scene_script *scene, int wait_for_fix, std::string *error);

// Whether a watched file changed (modified, replaced, resized) since the
// scene was last built.  Looks at the files at most four times a second.
int scene_files_changed(scene_script *scene);

// Rebuilds the scene from scratch: a fresh interpreter runs the script over
// emptied tables.  On success the old interpreter and its textures are
// freed and 1 is returned.  On failure the new interpreter is deleted, the
// last good scene is put back as it was, *error receives "*** TCL TRACE
// ***" and the trace, and 0 is returned.  Either way the files are watched
// from their state before this run.
int reload_scene(scene_script *scene, std::string *error);
