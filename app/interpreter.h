// The one Tcl interpreter of the program and the start-up script.
#pragma once

#include <tcl.h>

extern Tcl_Interp *interp;

// Creates an interpreter with Tcl (and Tk when with_tk; its failure, as
// without a display, is not an error) and the eight commands registered.
Tcl_Interp *create_interpreter(int with_tk);
void register_commands(Tcl_Interp *target);

// Creates the interpreter, clears the texture table and evaluates
// "defs.tcl" from the working directory.  A failing script prints its
// trace on standard error and ends the process with code 1.
void start_script(int with_tk);

// Clears every scene table, setting and camera value to its start-up
// state and creates the "default" material: what a fresh process has
// before its script runs.  Used by start-up and by tests.
void reset_program_state();
