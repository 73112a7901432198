// The script commands, each in a file of its own; app/interpreter.cpp
// registers them in this order.
#pragma once

#include <tcl.h>

int rayflare_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int raytex_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int raymat_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int rayobj_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int raymesh_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int rayedit_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int raycam_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int rayctl_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int raylight_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);
int rayscreenmode_command(ClientData, Tcl_Interp *interp, int argc, const char **argv);

// Sets a static usage line as the result; returns TCL_ERROR.
int usage_error(Tcl_Interp *interp, const char *usage);
