// PLACEHOLDER until the command is written.
#include "scene/commands.h"

int raycam_command(ClientData, Tcl_Interp *interp, int, const char **)
{
    return usage_error(interp, "raycam: not available yet");
}
