// PLACEHOLDER until the command is written.
#include "scene/commands.h"

int raytex_command(ClientData, Tcl_Interp *interp, int, const char **)
{
    return usage_error(interp, "raytex: not available yet");
}
