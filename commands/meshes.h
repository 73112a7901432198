// Loaded meshes (the raymesh command) and what rayedit does to them as a
// whole.  A mesh's handle is "mesh" and a number, as in mesh1: the
// numbers count up in each interpreter and are never reused.
#pragma once

#include <tcl.h>

// Whether a word has the form of a mesh handle ("mesh" and up to nine
// digits).
int is_mesh_handle(const char *word);

// rayedit on a mesh handle: -delete removes every triangle of the mesh;
// -material name gives them all another material; -scale s, -translate
// x y z and -rotate ax ay az place the model again, as raymesh's options
// of those names do (an option not given keeps its value).  A refused call
// changes nothing.  argv is rayedit's.
int rayedit_mesh(Tcl_Interp *interp, int argc, const char **argv);
