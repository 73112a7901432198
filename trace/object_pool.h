// The object pool's slots and the start-up reset of every scene table
// (trace/object_pool.cpp).
#pragma once

#include "scene/scene.h"

// Clears every scene table, the camera and the run-time settings to their
// start-up state and creates the "default" material: what the tracer has
// before a scene script runs.  The program's start-up and every test run
// it (through reset_program_state, which also clears what lies outside the
// tracer).
void reset_scene_state();

// Start-up reset of the object pool: every slot shades plainly, has no
// material and has held no object.
void reset_object_pool();

// Take a direct / auxiliary slot, zeroed, with the kind row of an object
// not yet made (never hit, planar xy mapping) and plain shading installed
// and its generation counted up: a removed object's slot first, else the
// next one.  Returns the slot, or -1 when
// the region is full.
int create_object();
int create_aux_object();
// How many more objects create_object / create_aux_object can make.
int direct_room();
int aux_room();

// Puts a made or changed record into its slot; the slot keeps its
// generation.
void place_object(int slot, const scene_object *record);
// Removes the object in a slot: it is never hit again, and the slot is
// handed out again by the next create; a mesh object lets its mesh go.
void remove_object(int slot);
// Whether a slot's object was removed.
int object_removed(const scene_object *obj);
