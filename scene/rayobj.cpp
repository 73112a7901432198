// PLACEHOLDER until the command is written.
#include "scene/commands.h"

int rayobj_command(ClientData, Tcl_Interp *interp, int, const char **)
{
    return usage_error(interp, "rayobj: not available yet");
}
