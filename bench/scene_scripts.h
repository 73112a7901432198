// Scene scripts for the benchmarks that walk frames of real scenes without
// a window: their paths, their short names and loading them one by one.
#pragma once

#include <tcl.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/interpreter.h"
#include "scene/settings.h"
#include "trace/spatial_index.h"
#include "trace/trace_grid.h"

// The full paths of the scripts named on the command line, found before
// any scene runs (a scene's script changes the folder).  Returns 0, with
// the path that is not there on standard error, when one is missing.
inline int find_scene_scripts(const char *program, int count, char **named,
                              std::vector<std::string> *scripts)
{
    for (int i = 0; i < count; i++) {
        char real[PATH_MAX];
        if (!realpath(named[i], real)) {
            std::fprintf(stderr, "%s: no scene %s\n", program, named[i]);
            return 0;
        }
        scripts->push_back(real);
    }
    return 1;
}

// A script's name without its folder and ending; the demo's defs.tcl is
// "demo".
inline std::string scene_name(const std::string &script)
{
    std::string name = script.substr(script.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    return name == "defs" ? "demo" : name;
}

// A fresh program state with the script run in folder, its index built,
// a 256 x 256 grid and no frame-rate target.  A scene that needs what only
// a window has (a texture's GL upload) is left out, said on standard
// error: null.  Delete the interpreter when done with the scene.
inline Tcl_Interp *load_scene_script(const char *program, const char *folder,
                                     const std::string &script)
{
    reset_program_state();
    Tcl_Interp *interp = create_interpreter(0);
    const std::string run = std::string("cd ") + folder + "\nsource {" + script + "}\n";
    if (Tcl_Eval(interp, run.c_str()) != TCL_OK) {
        std::fprintf(stderr, "%s: %s left out: %s\n", program, script.c_str(),
                     Tcl_GetStringResult(interp));
        Tcl_DeleteInterp(interp);
        return nullptr;
    }
    build_aux_index();
    set_grid_values(256, 256);
    force_fps = 0;
    return interp;
}
