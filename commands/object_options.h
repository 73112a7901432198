// The object options of rayobj, for every command that makes or changes
// objects:
//
//   -create kind | -auxcreate kind   start another object of that kind
//   -center x y z  -radius r  -normal x y z  -mov d  -v0/-v1/-v2 x y z
//                                    geometry of the latest object
//   -material name                   the material of every object of the call
//
// A call gathers its objects aside (staged_object) and checks them whole
// before anything reaches the pool, so a refused call changes nothing.
#pragma once

#include <tcl.h>

#include <deque>
#include <string>

#include "scene/scene.h"

struct object_kind;

// One object of a call, before it reaches the pool.
struct staged_object {
    scene_object record;  // zeroed (or the object being changed), then the options' geometry
    std::string kind;     // the word after its -create / -auxcreate
    int auxiliary;        // made with -auxcreate
};

struct object_call {
    // A deque: adding an object never moves the ones before it.
    std::deque<staged_object> objects;
    int takes_name = 1;  // a positional word names the objects; 0: it is refused
    std::string name;    // the positional word, the default material name
    int name_given = 0;
    std::string material_name;  // the -material value
    int material_given = 0;
    int material_warned = 0;
    int disc_warned = 0;             // -center or -radius on a disc was said
    const char *command = "rayobj";  // word 0 of the call, for messages
    // 1: the call changes an existing object (rayedit), staged with its
    // record: it keeps its material unless -material is given, and the
    // reflective line is not printed again.
    int changes_object = 0;
};

// Reads the object options from words 1 .. argc - 1 into call; word 0
// names the command in messages.  Geometry options act on the last object
// of call->objects, so a command that changes an existing object stages it
// there first.  Returns TCL_ERROR with the reason as the result for an
// unknown option, a word that is no number where one is due, too few
// numbers, geometry before any object, or a second name.
int scan_object_options(Tcl_Interp *interp, int argc, const char **argv, object_call *call);

// Checks the kinds and the names of the call's objects; TCL_ERROR with the
// reason as the result.  Does not check room in the pool.
int check_object_kinds(Tcl_Interp *interp, const char *command, const object_call *call);

// Fills in what an object's kind and material decide: its per-kind
// function slots, its material (-material, else the call's name; a
// triangle without -material takes "default"), bounds by kind,
// 1 / radius, its shading (reflective when the material reflects), the
// triangle edges.  Warns once per call on standard error about a material
// that does not exist (the object is drawn black).
void complete_object(scene_object *obj, const object_kind *kind, object_call *call);
