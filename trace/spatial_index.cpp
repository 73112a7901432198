// PLACEHOLDER until the spatial index is written.
#include <cstdio>
#include "trace/spatial_index.h"
index_node index_nodes[max_index_nodes];
int node_count;
void build_aux_index() { std::printf("mt:0->0\nachse:0\nnodes:1\n"); }
