// One hit of a ray: what the nearest-hit search found and the shading
// reads.
#pragma once

#include "scene/scene.h"

struct hit_record {
    int object;           // slot of the object hit
    float t;              // distance along the ray, in units of its direction's length
    vec3 point;           // origin + t * direction
    vec3 normal;          // the kind's normal at point; not always of unit length
    const material *mat;  // the object's material
    float u, v;           // texture coordinates in texels; set only for a textured material
    // Left by the intersect slot of the kinds that need them later, on a
    // hit only: a triangle's barycentrics (the weights of v1 and v2), the
    // normal of the face a cube hit entered, and which of a mesh's
    // triangles was hit (trace/mesh.h).
    float tri_u, tri_v;
    vec3 face_normal;
    uint32_t triangle;
};
