// PLACEHOLDER
#include "scene/commands.h"
// Answers every call with TCL_ERROR, whatever its arguments.
int rayscreenmode_command(ClientData, Tcl_Interp *, int, const char **) { return TCL_ERROR; }
