// A reader of PLY polygon files, ASCII or binary little-endian: the vertex
// element's x, y, z, its optional normal (nx, ny, nz) and texture
// coordinates (u v, s t, texture_u texture_v or texture_s texture_t),
// and the face element's list of vertex indices (vertex_indices or
// vertex_index), faces of four or more corners split into a fan of
// triangles.  Every other element and property is read past.
#pragma once

#include <string>

#include "scene/mesh_model.h"

// Reads PLY text already in memory; name stands for the file in messages.
// Returns 1 with the model, or 0 with *error saying what is wrong and
// where: "model.ply line 7: ..." for the header and ASCII bodies,
// "model.ply: face 12 (from byte 4096): ..." for binary ones.
int read_ply_text(const std::string &text, const char *name, mesh_model *model, std::string *error);
