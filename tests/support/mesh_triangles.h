// A mesh object's triangles as its kind's slots see them, for tests.
#pragma once

#include <vector>

#include "trace/mesh.h"

// One triangle of a mesh, placed: its corners, and the normal and texels
// the kind's normal and texture slots give at each corner.
struct placed_triangle {
    vec3 v[3];
    vec3 n[3];
    mesh_texel texel[3];
};

// The triangles of the mesh object in a pool slot, in the model's order
// (faces of more corners as their fans).
std::vector<placed_triangle> mesh_triangles(int slot);
