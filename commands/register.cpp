// The script commands registered together, in one place.

#include "commands/commands.h"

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

void register_scene_commands(Tcl_Interp *target)
{
    for (const auto &c : script_commands) {
        Tcl_CreateCommand(target, c.name, c.proc, nullptr, nullptr);
    }
}
