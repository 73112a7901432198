// Interpreter set-up, command registration and the start-up script.

#include "app/interpreter.h"

#include <tk.h>

#include "commands/commands.h"
#include "flares/flares.h"
#include "recon/batches.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "trace/object_pool.h"

Tcl_Interp *scene_interp = nullptr;

Tcl_Interp *create_interpreter(int with_tk)
{
    Tcl_Interp *created = Tcl_CreateInterp();
    Tcl_Init(created);
    if (with_tk) Tk_Init(created);
    register_scene_commands(created);
    // Script output and the program's own lines share standard output;
    // flushing each line keeps them in the order they were made.
    Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT);
    if (out) Tcl_SetChannelOption(nullptr, out, "-buffering", "line");
    return created;
}

void reset_program_state()
{
    reset_flares();
    reset_scene_state();
}
