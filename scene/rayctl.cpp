// PLACEHOLDER until the command is written.
#include "scene/commands.h"

int rayctl_command(ClientData, Tcl_Interp *interp, int, const char **)
{
    return usage_error(interp, "rayctl: not available yet");
}
