// A loaded mesh as one object of the pool: its triangles in a compact
// store of their own and their own bounding volume hierarchy, walked by
// the mesh kind's intersect slot.  The scene's spatial index sees one
// object with one box; the block walk one candidate and one identity.
//
// The triangles stay in the model's own frame.  The object's record
// places them: world = R (scale p) + center, with R's rows in v0, v1, v2,
// scale in radius and 1 / scale in inverse_radius.  A ray is carried into
// the model's frame instead (the same distances t along it), so moving,
// turning or scaling a mesh rewrites a few fields of its record and its
// box, never its triangles or its hierarchy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/mesh_model.h"
#include "scene/scene.h"
#include "trace/ray.h"

// A texture coordinate in texel units, as hit_record's u and v.
struct mesh_texel {
    float u, v;
};

// A node of a mesh's hierarchy: 32 bytes, two to a cache line.  The first
// child of an inner node is the node right after it, the second at
// `first`; a leaf holds the triangles first .. first + count - 1.
struct mesh_node {
    float lo[3];
    uint32_t first;
    float hi[3];
    uint16_t count;  // triangles of a leaf, 1 .. max_leaf_triangles; 0: an inner node
    uint16_t axis;   // an inner node's split axis (0 x, 1 y, 2 z)
};

// A leaf holds at most this many triangles: more would cost each ray that
// reaches it more triangle tests than the two boxes a split costs.
constexpr int max_leaf_triangles = 4;
// No path from the root is longer than this (a deeper group is split in
// halves by count), so a walk's stack of nodes to visit has a fixed size.
constexpr int max_mesh_depth = 60;

struct mesh_shape {
    // Per vertex (a position with one normal and one texture coordinate),
    // in the model's frame.
    std::vector<vec3> positions;
    std::vector<vec3> normals;       // unit; empty for a flat mesh (face normals)
    std::vector<mesh_texel> texels;  // empty when the file has none; u NaN: this vertex has none
    // Three vertex numbers per triangle, in the hierarchy's leaf order.
    std::vector<uint32_t> triangles;
    // The model's number of each triangle (faces of more corners counted
    // as their fans), for rayedit's checks and tests.
    std::vector<uint32_t> model_order;
    std::vector<mesh_node> nodes;  // node 0 the root, its box the model's
};

// Makes a mesh from a model as read: vertices shared where the model's
// corners share a position, a normal and a texture coordinate; smooth
// normals from the file (made unit) or, for the corners without one,
// angle-weighted from the faces around the position; none when flat.  The
// texels of a coordinate (u, v) are (256 u, 256 (1 - v)): the picture's
// top row at v = 1.  Builds the hierarchy (trace/mesh_bvh.cpp).
std::shared_ptr<const mesh_shape> make_mesh_shape(const mesh_model &model, int flat);

// Builds the hierarchy of a mesh whose positions and triangles are set:
// a binned surface-area-heuristic build; reorders the triangles into leaf
// order and fills model_order.
void build_mesh_hierarchy(mesh_shape *mesh);

// The nearest triangle hit by a ray given in the model's frame, within
// its interval: 1 with hit->t, tri_u, tri_v and triangle set; 0 leaves
// *hit alone.  Allocates nothing.
int mesh_nearest_hit(const mesh_shape *mesh, const ray *r, hit_record *hit);

// The bytes a mesh holds (its arrays' capacities).
size_t mesh_shape_bytes(const mesh_shape *mesh);

// The mesh kind's row (not among the kinds rayobj knows by name).
extern const object_kind mesh_kind;

// Sets a mesh object's placement fields: the rows of the turn, the scale
// and the move.
void place_mesh(scene_object *obj, const float turn[3][3], float scale, const vec3 &move);

// The pool's meshes are owned slot by slot: a slot's owner keeps its
// object's mesh alive while the slot holds it (and a saved copy of the
// scene while that copy holds it).  A removed object and a reset pool let
// theirs go.
void own_mesh(int slot, std::shared_ptr<const mesh_shape> mesh);
std::shared_ptr<const mesh_shape> mesh_owner(int slot);
void release_mesh(int slot);
void release_all_meshes();
