// A reader of Wavefront OBJ model files: the vertices (v), vertex normals
// (vn), texture coordinates (vt) and faces (f) of a polygon mesh, with
// faces of four or more corners split into a fan of triangles.  Every
// other statement (groups, smoothing groups, materials, curves) is read
// past.
#pragma once

#include <string>

#include "scene/mesh_model.h"

// Reads a whole file.  Returns 1 with the model, or 0 with *error saying
// what is wrong and where: "model.obj line 12: f expects ..." (or that the
// file cannot be opened, or has no faces).  Indices are checked against
// what the file has defined so far, negative ones counting back from it.
int read_obj_file(const char *path, mesh_model *model, std::string *error);
// The same for text already in memory; name stands for the file in
// messages.
int read_obj_text(const std::string &text, const char *name, mesh_model *model, std::string *error);
