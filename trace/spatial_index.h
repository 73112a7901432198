// k-d tree over the auxiliary objects, built once after the start-up
// script has run.
#pragma once

#include "trace/ray.h"

// Leaf lists are zero-terminated object indices; auxiliary objects start
// at 1000, so 0 is free to end a list.
constexpr int leaf_list_size = 16;
// A side with fewer objects than this becomes a leaf list.
constexpr int leaf_limit = 15;
// Nodes deeper than this are left empty, so the build always ends.
constexpr int max_split_depth = 20;
constexpr int max_index_nodes = 100000;

struct index_node {
    int32_t axis;  // 0 = x, 1 = z, 2 = y
    float split;
    int32_t above_child;  // 0: leaf, objects in above_objects
    int32_t below_child;  // 0: leaf, objects in below_objects
    int32_t above_objects[leaf_list_size];
    int32_t below_objects[leaf_list_size];
};

extern index_node index_nodes[max_index_nodes];
extern int node_count;

// Builds the subtree for a zero-terminated list at this depth; stores the
// new node's index in *out when out is given.  Returns the node index, or
// -1 when the node table is full (the objects are then left out).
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

// Walks the subtree of node with the walk ray; tests objects with the test
// ray; updates the running nearest hit.
void traverse_index(ray *walk, int node, ray *test, int excluded, int *found, float *best,
                    int *index);
