// PLACEHOLDER until the command is written.
#include "scene/commands.h"

int rayflare_command(ClientData, Tcl_Interp *interp, int, const char **)
{
    return usage_error(interp, "rayflare: not available yet");
}
