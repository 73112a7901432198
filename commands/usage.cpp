// Shared by the script commands.

#include "commands/commands.h"

int usage_error(Tcl_Interp *interp, const char *usage)
{
    Tcl_SetResult(interp, const_cast<char *>(usage), TCL_STATIC);
    return TCL_ERROR;
}
