// The script commands, each in a file of its own, and their registration.
#pragma once

#include <tcl.h>

// Creates every script command in the interpreter, in the order of the
// table in commands/register.cpp.
void register_scene_commands(Tcl_Interp *target);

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
