// Object handles: the words rayobj returns and rayedit takes.  A handle
// is "obj" with the slot and the slot's generation, as in obj1002.1, so a
// removed object's handle never names the object made in its slot later.
#pragma once

#include <tcl.h>

// Room for "obj", a slot, ".", a 32-bit generation and the NUL.
constexpr int object_handle_size = 32;

// Writes the handle of the object now in slot.
void format_object_handle(int slot, char handle[object_handle_size]);

// The slot of the live object a handle names.  Otherwise sets an error
// result naming the handle and what is wrong with it (no handle at all,
// an object that was removed, one that was never made) for command, and
// returns -1.
int find_object_handle(Tcl_Interp *interp, const char *command, const char *handle);
