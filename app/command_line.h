// The program's command line: options from one table, and the scene.
#pragma once

// What the command line asked for.  Zero everywhere is the plain program:
// defs.tcl of the working directory, full screen at 800 x 600, endless.
struct run_options {
    int headless;  // offscreen context, no display needed
    int windowed;  // 1: a window; 0: full screen (the last of --windowed / --fullscreen wins)
    long frames;   // 0: run until the window closes
    const char *snapshot;       // with frames: the last frame goes here, as given
    const char *snapshot_path;  // the same, absolute
    int size[2];                // --size W x H; 0: the default 800 x 600
    int quiet;                  // drop the start-up and per-frame console lines
    int no_reload;              // never rebuild the scene when its files change
    int overlay;                // start with the overlay shown, also in snapshots
    const char *scene;          // as given: a folder holding defs.tcl or a .tcl file; null: none
    const char *record;         // --record PATH as given: every frame goes there; null: none
    const char *record_path;    // the same, absolute
    double record_fps;          // frames a second of animation time in the capture; 0: 30
    int console;                // read Tcl commands from standard input between frames
    int threads;                // threads tracing a frame; 0: one per processor
    int fill;                   // who fills the picture (a fill_path); 0: chosen by the GL renderer
    double script_limit;        // seconds one script run may take; 0: the default; < 0: no limit
    int every_pixel;            // trace every window pixel on its own, no blocks
    int antialias;              // rays a pixel each way along edges; 0: 1
};

// The scene script to run: the folder it runs in and its file name there.
struct scene_location {
    char folder[4096];  // absolute
    char file[1024];    // within folder, e.g. "defs.tcl"
    char title[1100];   // how the window title names the scene
};

// Reads argv into *options.  Prints the help and exits with code 0 for
// --help; prints the reason and the usage and exits with code 2 for a bad
// option, value or scene.  Relative output paths (--snapshot, --record) are made
// absolute here, because the scene later runs in its own folder.
void parse_command_line(int argc, char **argv, run_options *options);

// Where the script of options->scene lives.  Returns 0 with the reason in
// why (a sentence naming the path) when it is no folder holding defs.tcl
// and no .tcl file.
int locate_scene(const run_options *options, scene_location *where, char *why, int why_size);
