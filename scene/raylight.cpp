// PLACEHOLDER until the command is written.
#include "scene/commands.h"

int raylight_command(ClientData, Tcl_Interp *interp, int, const char **)
{
    return usage_error(interp, "raylight: not available yet");
}
