// The k-d tree over the auxiliary objects: built once after the start-up
// script, walked by every ray that is searched against the whole scene.

#include "trace/spatial_index.h"

#include <cstdio>
#include <vector>

#include "trace/primary.h"

index_node index_nodes[max_index_nodes];
int node_count = 0;

// Set once a node could not be had, so the warning is printed only once.
static int node_table_overflowed = 0;
// Set when indexed objects were added or changed since the last build.
static int index_stale = 0;
// Whether the build prints its "mt:" and "achse:" lines: the start-up
// build does, rebuilds between frames do not.
static int print_build_lines = 1;

// Node axes 0, 1, 2 are x, z, y: the record fields that belong to each.
static float vec3::*const axis_components[3] = {&vec3::x, &vec3::z, &vec3::y};
static float scene_object::*const axis_mins[3] = {&scene_object::min_x, &scene_object::min_z,
                                                  &scene_object::min_y};
static float scene_object::*const axis_maxs[3] = {&scene_object::max_x, &scene_object::max_z,
                                                  &scene_object::max_y};

// Copies a list of fewer than leaf_limit objects, with its end mark, into a
// node's leaf list.
static void copy_leaf(int32_t *leaf, const std::vector<int32_t> &list)
{
    int i = 0;
    for (; list[i] != 0; i++) leaf[i] = list[i];
    leaf[i] = 0;
}

// A list that every split of three levels in a row (x, z and y) put whole
// into both sides can never be separated: each level below repeats the
// same split, doubling the nodes down to the depth limit, where all of it
// is dropped anyway.  The third such node is left empty at once instead,
// which drops the same objects without filling the node table.
static const int unseparated_levels_limit = 3;

// Builds one node for the zero-terminated list at this depth and, for each
// side with leaf_limit or more objects, its subtree: the above side first,
// so nodes are numbered depth first, above before below.  The split is the
// mean of the bound centres on the axis (0 / 0, not a number, for an empty
// list, which leaves both sides empty).  An object reaches a side when its
// bounds extend strictly past the split, so one that straddles it is in
// both and one whose bounds are the single point of the split in neither.
// Nodes deeper than max_split_depth keep nothing: their objects drop out.
// unseparated counts the levels right above this one whose split put their
// whole list into both sides.  Prints "mt:n->depth" and "achse:axis" for
// every node.  Each call keeps its own partition lists (sized to its
// input), because the calls below it partition again.  Stores the new
// node's index in *out when given.  Returns the node, or -1 when the node
// table is full; that subtree's objects are then left out of the index.
static int build_node(int depth, const int32_t *list, int32_t *out, int unseparated)
{
    int n = 0;
    while (list[n] != 0) n++;
    int axis = depth % 3;
    if (print_build_lines) {
        std::printf("mt:%d->%d\n", n, depth);
        std::printf("achse:%d\n", axis);
    }

    float sum = 0;
    for (int i = 0; i < n; i++) {
        const scene_object *obj = &object_pool[list[i]];
        sum += obj->*axis_mins[axis] + obj->*axis_maxs[axis];
    }
    float split = sum / static_cast<float>(2 * n);

    std::vector<int32_t> below, above;
    below.reserve(n + 1);
    above.reserve(n + 1);
    for (int i = 0; i < n; i++) {
        const scene_object *obj = &object_pool[list[i]];
        if (obj->*axis_mins[axis] < split) below.push_back(list[i]);
        if (obj->*axis_maxs[axis] > split) above.push_back(list[i]);
    }
    int below_count = static_cast<int>(below.size());
    int above_count = static_cast<int>(above.size());
    below.push_back(0);
    above.push_back(0);
    int unseparated_here = n > 0 && below_count == n && above_count == n ? unseparated + 1 : 0;

    if (node_count >= max_index_nodes) {
        if (!node_table_overflowed) {
            std::fprintf(stderr, "index: all %d nodes in use; objects left out of the index\n",
                         max_index_nodes);
            node_table_overflowed = 1;
        }
        return -1;
    }
    int node = node_count++;
    index_node *nd = &index_nodes[node];
    nd->axis = axis;
    nd->split = split;
    nd->above_child = 0;
    nd->below_child = 0;
    nd->above_objects[0] = 0;
    nd->below_objects[0] = 0;
    if (out) *out = node;
    if (depth > max_split_depth || unseparated_here >= unseparated_levels_limit) return node;

    if (above_count < leaf_limit) {
        copy_leaf(nd->above_objects, above);
    } else if (build_node(depth + 1, above.data(), &nd->above_child, unseparated_here) < 0) {
        nd->above_child = 0;
    }
    if (below_count < leaf_limit) {
        copy_leaf(nd->below_objects, below);
    } else if (build_node(depth + 1, below.data(), &nd->below_child, unseparated_here) < 0) {
        nd->below_child = 0;
    }
    return node;
}

int build_index(int depth, const int32_t *list, int32_t *out)
{
    return build_node(depth, list, out, 0);
}

// Builds the index over auxiliary slots aux_base .. aux_object_count - 1
// in creation order, from an empty table.
static void rebuild_aux_index()
{
    std::vector<int32_t> list;
    for (int k = aux_base; k < aux_object_count; k++) list.push_back(k);
    list.push_back(0);
    node_count = 0;
    node_table_overflowed = 0;
    index_stale = 0;
    build_index(0, list.data(), nullptr);
}

void build_aux_index()
{
    print_build_lines = 1;
    rebuild_aux_index();
    std::printf("nodes:%d\n", node_count);
}

void request_index_rebuild() { index_stale = 1; }

int refresh_index()
{
    if (!index_stale) return 0;
    print_build_lines = 0;
    rebuild_aux_index();
    print_build_lines = 1;
    return 1;
}

// Visits one side of a node: its subtree, or the objects of its leaf list
// tested with the search's ray.
static void visit_side(ray *walk, int child, const int32_t *leaf, ray *test, int excluded,
                       int *found, float *best, int *index)
{
    if (child != 0) {
        traverse_index(walk, child, test, excluded, found, best, index);
        return;
    }
    for (int i = 0; leaf[i] != 0; i++) {
        int k = leaf[i];
        if (k == excluded) continue;
        scene_object *obj = &object_pool[k];
        float t;
        if (obj->intersect(test, obj, &t)) take_hit(test, k, t, found, best, index);
    }
}

// Walks a node's subtree near side first and stops after the first leaf
// in which anything is hit.  The walk ray decides the order; it has the
// search's direction and an origin that is moved, on crossing to the far
// side, to where the ray meets the node's plane, so the far subtree's
// decisions are taken from the part of the ray that lies on its side.
// Every test uses the unmoved test ray.  An origin exactly on the plane is
// walked on the above side only; a ray parallel to the plane stays on its
// origin's side.
void traverse_index(ray *walk, int node, ray *test, int excluded, int *found, float *best,
                    int *index)
{
    const index_node *nd = &index_nodes[node];
    const int a = nd->axis;
    const float s = nd->split;
    const float o = walk->origin->*axis_components[a];
    const float delta = walk->direction->*axis_components[a];

    // Filled only when the walk crosses the plane.
    vec3 crossing;
    ray moved{&crossing, walk->direction, 0, 0};
    auto move_to_plane = [&]() {
        float along = (s - o) / delta;
        crossing = vec3{walk->origin->x + along * walk->direction->x,
                        walk->origin->y + along * walk->direction->y,
                        walk->origin->z + along * walk->direction->z};
        crossing.*axis_components[a] = s;
    };

    if (o < s) {
        visit_side(walk, nd->below_child, nd->below_objects, test, excluded, found, best,
                   index);
        if (*found) return;
    }
    if (o >= s || delta > 0) {
        ray *side_ray = walk;
        if (!(o >= s)) {
            move_to_plane();
            side_ray = &moved;
        }
        visit_side(side_ray, nd->above_child, nd->above_objects, test, excluded, found, best,
                   index);
        if (*found) return;
    }
    if (o > s && delta < 0) {
        move_to_plane();
        visit_side(&moved, nd->below_child, nd->below_objects, test, excluded, found, best,
                   index);
    }
}
