// The program's Tcl interpreter: the one the scene's script last built
// the scene in.
#pragma once

#include <tcl.h>

extern Tcl_Interp *scene_interp;

// Creates an interpreter with Tcl (and Tk when with_tk; its failure, as
// without a display, is not an error) and the script commands registered.
Tcl_Interp *create_interpreter(int with_tk);

// Clears the flares and every scene table, setting and camera value to its
// start-up state and creates the "default" material (reset_scene_state):
// what a fresh process has before its script runs.  The program's
// start-up runs it, and so do the tests.
void reset_program_state();
