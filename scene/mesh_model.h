// A polygon mesh as the model readers give it: shared vertex positions,
// normals and texture coordinates, and triangles whose corners index
// them.  The OBJ reader (scene/obj_reader.h) and the PLY reader
// (scene/ply_reader.h) fill it; raymesh turns it into indexed triangles.
#pragma once

#include <string>
#include <vector>

#include "scene/vec.h"

// A texture coordinate as model files give it: u to the right, v up, the
// picture's lower left corner at (0, 0) and its upper right at (1, 1).
struct mesh_texcoord {
    float u, v;
};

struct mesh_corner {
    int position;  // index into positions
    int normal;    // index into normals, or -1 when the file gave none
    int texcoord;  // index into texcoords, or -1 when the file gave none
};

struct mesh_model {
    std::vector<vec3> positions;
    std::vector<vec3> normals;  // as the file gives them, not normalised
    std::vector<mesh_texcoord> texcoords;
    std::vector<mesh_corner> corners;  // three per triangle
};

// Reads a model file whole, as PLY when it starts with the line "ply" and
// as Wavefront OBJ otherwise.  Returns 1 with the model, or 0 with *error
// naming the file, where in it (a line, or an element of a binary PLY
// file) and what is wrong.
int read_mesh_file(const char *path, mesh_model *model, std::string *error);

// The whole content of a file; 0 with *error when it cannot be read.
int read_whole_file(const char *path, std::string *text, std::string *error);
