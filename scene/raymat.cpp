// PLACEHOLDER until the command is written.
#include "scene/commands.h"

int raymat_command(ClientData, Tcl_Interp *interp, int, const char **)
{
    return usage_error(interp, "raymat: not available yet");
}
