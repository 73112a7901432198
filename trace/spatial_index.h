// k-d tree over the auxiliary objects, built after the start-up script has
// run and rebuilt before a frame whenever indexed objects were added or
// changed.
#pragma once

#include "trace/ray.h"

struct nearest_search;

// Leaf lists are zero-terminated object indices; auxiliary objects start
// at 1000, so 0 is free to end a list.
constexpr int leaf_list_size = 16;
// A side with fewer objects than this becomes a leaf list in its node.
constexpr int leaf_limit = 15;
// No node is made deeper than this; a longer list there becomes a long leaf.
constexpr int max_split_depth = 20;
// A flat layout of a full object pool (65535 objects, leaves of about 7)
// takes under 20000 nodes; when the table is full, the lists that would
// need more nodes become long leaves, so no object is ever left out.
constexpr int max_index_nodes = 100000;

struct index_node {
    int32_t axis;  // 0 = x, 1 = z, 2 = y
    float split;
    int32_t above_child;  // 0: leaf, objects in above_objects or the long leaf
    int32_t below_child;  // 0: leaf, objects in below_objects or the long leaf
    int32_t above_objects[leaf_list_size];
    int32_t below_objects[leaf_list_size];
    // A leaf of leaf_limit objects or more (a group no split separates, or
    // one at the depth or node limit): 1 + where its zero-terminated list
    // starts in the long leaf table; 0 when the side has none.
    int32_t above_long;
    int32_t below_long;
};

extern index_node index_nodes[max_index_nodes];
extern int node_count;

// Builds the subtree for a zero-terminated list at this depth; stores the
// new node's index in *out when out is given.  Returns the node index, or
// -1 when the node table is full.
int build_index(int depth, const int32_t *list, int32_t *out);

// Builds the index over every auxiliary object, printing the build lines
// and "nodes:%d".  Start-up calls it once, after the scene script.
void build_aux_index();

// Marks the index out of date: every command that adds indexed objects or
// changes an indexed object's geometry or bounds calls it, and the next
// frame rebuilds the index before it traces anything.
void request_index_rebuild();
// Rebuilds the index over every auxiliary object, without console lines,
// when a rebuild was requested since the last build.  The frame calls it
// before tracing.  Returns 1 when it rebuilt.
int refresh_index();

// The zero-terminated leaf list of one side of a node (above != 0: the
// above side); empty for a side that has a child node.
const int32_t *index_leaf(const index_node *node, int above);

// Nearest hit among the indexed objects, into the running result of a
// nearest-hit search: every indexed object the ray can hit nearer than the
// result is tested, except excluded.  At equal distance the lower slot
// wins.
void search_index(const ray *r, int excluded, nearest_search *search);

// Indexed objects hit by the ray within its interval (a shadow ray's
// reaches strictly nearer than its light), except excluded: each is handed to occluder(k, context), each object at most
// once.  With every_occluder 0 the walk ends at the first; otherwise it
// finds them all.  Returns the number found.
int find_index_occluders(const ray *r, int excluded, int every_occluder,
                         void (*occluder)(int k, void *context), void *context);

// Hands each indexed object that may lie in a region to visit(k, context),
// each object once: every object without finite bounds, and the objects of
// each leaf whose cell of the tree meets the region by cell_meets(lo, hi,
// context), lo and hi the cell's corners in x, y, z (cells are closed, and
// the bounds of each object lie within the cells of the leaves that list
// it).  A visit that returns 1 ends the walk.  Returns 1 when one did.
int visit_index_region(int (*cell_meets)(const double lo[3], const double hi[3],
                                         const void *context),
                       int (*visit)(int k, void *context), void *context);
