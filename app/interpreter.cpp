// Interpreter set-up, command registration and the start-up script.

#include "app/interpreter.h"

#include <tk.h>

#include "flares/flares.h"
#include "recon/batches.h"
#include "scene/camera.h"
#include "scene/commands.h"
#include "scene/scene.h"
#include "scene/settings.h"

Tcl_Interp *interp = nullptr;

// Registration order is part of the program's interface.
static const struct {
    const char *name;
    Tcl_CmdProc *proc;
} script_commands[] = {
    {"rayflare", rayflare_command}, {"raytex", raytex_command},
    {"raymat", raymat_command},     {"rayobj", rayobj_command},
    {"raycam", raycam_command},     {"rayctl", rayctl_command},
    {"raylight", raylight_command}, {"rayscreenmode", rayscreenmode_command},
    {"rayedit", rayedit_command},   {"raymesh", raymesh_command},
};

void register_commands(Tcl_Interp *target)
{
    for (const auto &c : script_commands) {
        Tcl_CreateCommand(target, c.name, c.proc, nullptr, nullptr);
    }
}

Tcl_Interp *create_interpreter(int with_tk)
{
    Tcl_Interp *created = Tcl_CreateInterp();
    Tcl_Init(created);
    if (with_tk) Tk_Init(created);
    register_commands(created);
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
