// The k-d tree over the auxiliary objects: built after the start-up script
// and again before a frame when indexed objects changed, walked by every
// ray searched against the whole scene and by shadow rays.

#include "trace/spatial_index.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "scene/console.h"
#include "trace/check.h"
#include "trace/nearest_hit.h"
#include "trace/object_pool.h"
#include "trace/primary.h"
#include "trace/primitives.h"

index_node index_nodes[max_index_nodes];
int node_count = 0;

// Set when indexed objects were added or changed since the last build.
static int index_stale = 0;
// Whether the build prints its "mt:" and "achse:" lines: the start-up
// build does, rebuilds between frames do not.
static int print_build_lines = 1;
// Zero-terminated lists of the long leaves, one after another.
static std::vector<int32_t> long_leaf_objects;
// The partition lists of the build calls in progress, one after another:
// each call appends its two lists and removes them when done.  Addressed
// by offset, because appending may move the storage.  Both vectors keep
// their capacity, so a rebuild of a scene of the same size allocates
// nothing.
static std::vector<int32_t> build_lists;
// How many more list entries the nodes still to be made may hold in all:
// a bound on the copies that objects reaching both sides of split after
// split would make (a cloud of large overlapping objects).  Once it is
// spent, the lists that remain become long leaves.
static long entries_left = 0;
// Indexed objects without finite bounds (planes, discs): every search
// tests them, and the tree does not hold them.  Zero-terminated when built,
// so searches on several threads only read it.
static int32_t unbounded_objects[max_objects + 1];
static int unbounded_count = 0;
// Objects in the tree: none, and the walks skip it (its root holds an
// empty leaf then).
static int tree_object_count = 0;
// Objects already tested by the walk in progress: an object is stamped
// when its stamp equals the pass number of its walk.  An object that reaches
// across split planes sits in several leaves; a ray gets the same answer
// from it every time, so each walk tests it once.  The nearest search and
// the occluder search keep their own stamps.  Each thread that traces
// has its own.
static thread_local uint32_t nearest_stamp[max_objects];
static thread_local uint32_t nearest_pass_number = 0;
static thread_local uint32_t occluder_stamp[max_objects];
static thread_local uint32_t occluder_pass_number = 0;
static thread_local uint32_t region_stamp[max_objects];
static thread_local uint32_t region_pass_number = 0;
// The box around the bounds of every object the tree holds, x, y, z, set
// when the root node is built; min above max for an empty tree.
static double tree_min[3], tree_max[3];

// Node axes 0, 1, 2 are x, z, y: the record fields that belong to each.
static float vec3::*const axis_components[3] = {&vec3::x, &vec3::z, &vec3::y};
static float scene_object::*const axis_mins[3] = {&scene_object::min_x, &scene_object::min_z,
                                                  &scene_object::min_y};
static float scene_object::*const axis_maxs[3] = {&scene_object::max_x, &scene_object::max_z,
                                                  &scene_object::max_y};

// Relative slack of the walk's distance comparisons: the distances of
// plane crossings and of hits are rounded differently, so the walk visits
// a side or goes on past a plane whenever rounding could matter.
static const float walk_slack = 1e-5f;

static const int32_t empty_list[1] = {0};

const int32_t *index_leaf(const index_node *node, int above)
{
    int32_t child = above ? node->above_child : node->below_child;
    if (child != 0) return empty_list;
    int32_t long_leaf = above ? node->above_long : node->below_long;
    if (long_leaf != 0) return &long_leaf_objects[long_leaf - 1];
    return above ? node->above_objects : node->below_objects;
}

// ---------------------------------------------------------------- build

// An object reaches below a split when part of it lies below, or when it
// lies flat in the plane; above the same way.  So an object that
// straddles the plane is on both sides, one that touches it from one side
// is on that side only, and one flat in the plane is on both (a ray
// crossing the plane there meets it whichever side it is walked on).
static int reaches_below(const scene_object *obj, int axis, float split)
{
    return obj->*axis_mins[axis] < split || obj->*axis_maxs[axis] <= split;
}

static int reaches_above(const scene_object *obj, int axis, float split)
{
    return obj->*axis_maxs[axis] > split || obj->*axis_mins[axis] >= split;
}

struct split_choice {
    int axis;
    float split;
    int below_count, above_count;
    int useful;
};

// The mean of the bound centres on the axis, summed in a 32-bit float in
// list order: 0 / 0, not a number, for an empty list.
static float mean_centre(const int32_t *list, int n, int axis)
{
    float sum = 0;
    for (int i = 0; i < n; i++) {
        const scene_object *obj = &object_pool[list[i]];
        sum += obj->*axis_mins[axis] + obj->*axis_maxs[axis];
    }
    return sum / static_cast<float>(2 * n);
}

// The split of a list at a depth: on the depth's axis (x, z, y in turn) at
// the mean of the bound centres, unless that split is of no use, when the
// other two axes are tried in the same turn.  A split is of use when each
// side gets fewer objects than the list; otherwise its node would hand the
// whole list on again (a flat layout on its flat axis, a group about one
// centre on every axis).  With no useful axis, the depth's axis and its
// mean come back, marked not useful.
static split_choice choose_split(const int32_t *list, int n, int depth)
{
    split_choice first{};
    for (int turn = 0; turn < 3; turn++) {
        split_choice c{};
        c.axis = (depth + turn) % 3;
        c.split = mean_centre(list, n, c.axis);
        for (int i = 0; i < n; i++) {
            const scene_object *obj = &object_pool[list[i]];
            if (reaches_below(obj, c.axis, c.split)) c.below_count++;
            if (reaches_above(obj, c.axis, c.split)) c.above_count++;
        }
        c.useful = c.below_count < n && c.above_count < n;
        if (c.useful) return c;
        if (turn == 0) first = c;
    }
    return first;
}

// Appends a zero-terminated copy of n objects to the long leaf table and
// returns 1 + where it starts.
static int32_t store_long_leaf(const int32_t *list, int n)
{
    int32_t start = static_cast<int32_t>(long_leaf_objects.size());
    long_leaf_objects.insert(long_leaf_objects.end(), list, list + n);
    long_leaf_objects.push_back(0);
    return start + 1;
}

static int build_node(int depth, size_t list_at, int n, const split_choice &choice, int32_t *out);

// Fills one side of a node (its child, leaf list and long leaf) from the
// n objects at build_lists[list_at]: a leaf list in the node below
// leaf_limit objects; a child node when a useful split exists and the
// depth, node and entry limits allow one; a long leaf otherwise.
static void build_side(int depth, size_t list_at, int n, int32_t *child, int32_t *leaf,
                       int32_t *long_leaf)
{
    *child = 0;
    *long_leaf = 0;
    leaf[0] = 0;
    if (n < leaf_limit) {
        for (int i = 0; i < n; i++) leaf[i] = build_lists[list_at + i];
        leaf[n] = 0;
        return;
    }
    split_choice choice = choose_split(build_lists.data() + list_at, n, depth + 1);
    if (choice.useful && depth + 1 <= max_split_depth && node_count < max_index_nodes &&
        entries_left >= n) {
        build_node(depth + 1, list_at, n, choice, child);
        return;
    }
    *long_leaf = store_long_leaf(build_lists.data() + list_at, n);
}

// Makes one node for the n objects at build_lists[list_at] with the split
// chosen for them, partitions them (keeping their order) into the objects
// that reach below and above, and builds the above side first, then the
// below side, so nodes are numbered depth first, above before below.
// Prints "mt:n->depth" and "achse:axis" when the build prints.  Stores
// the node's index in *out when given and returns it.  The caller makes
// sure the table has room.
static int build_node(int depth, size_t list_at, int n, const split_choice &choice, int32_t *out)
{
    const int axis = choice.axis;
    const float split = choice.split;
    if (print_build_lines) {
        chatter("mt:%d->%d\n", n, depth);
        chatter("achse:%d\n", axis);
    }
    CHECK_LT(node_count, max_index_nodes);
    int node = node_count++;
    entries_left -= n;
    index_node *nd = &index_nodes[node];
    *nd = index_node{};
    nd->axis = axis;
    nd->split = split;
    if (out) *out = node;

    const size_t below_at = build_lists.size();
    for (int i = 0; i < n; i++) {
        int32_t k = build_lists[list_at + i];
        if (reaches_below(&object_pool[k], axis, split)) build_lists.push_back(k);
    }
    const size_t above_at = build_lists.size();
    for (int i = 0; i < n; i++) {
        int32_t k = build_lists[list_at + i];
        if (reaches_above(&object_pool[k], axis, split)) build_lists.push_back(k);
    }
    const int below_count = static_cast<int>(above_at - below_at);
    const int above_count = static_cast<int>(build_lists.size() - above_at);

    build_side(depth, above_at, above_count, &nd->above_child, nd->above_objects, &nd->above_long);
    build_side(depth, below_at, below_count, &nd->below_child, nd->below_objects, &nd->below_long);
    build_lists.resize(below_at);
    return node;
}

// Objects whose bounds are not all finite numbers cannot be placed by a
// split; they are tested by every search instead.
static int has_finite_bounds(const scene_object *obj)
{
    return std::isfinite(obj->min_x) && std::isfinite(obj->max_x) && std::isfinite(obj->min_y) &&
           std::isfinite(obj->max_y) && std::isfinite(obj->min_z) && std::isfinite(obj->max_z);
}

// Sets the tree's box from the bounds of the objects of a zero-terminated
// list.
static void set_tree_box(const int32_t *list)
{
    for (int a = 0; a < 3; a++) {
        tree_min[a] = INFINITY;
        tree_max[a] = -INFINITY;
    }
    for (int i = 0; list[i] != 0; i++) {
        const scene_object *obj = &object_pool[list[i]];
        const float mins[3] = {obj->min_x, obj->min_y, obj->min_z};
        const float maxs[3] = {obj->max_x, obj->max_y, obj->max_z};
        for (int a = 0; a < 3; a++) {
            if (mins[a] < tree_min[a]) tree_min[a] = mins[a];
            if (maxs[a] > tree_max[a]) tree_max[a] = maxs[a];
        }
    }
}

int build_index(int depth, const int32_t *list, int32_t *out)
{
    if (node_count >= max_index_nodes) return -1;
    if (node_count == 0) set_tree_box(list);
    const size_t list_at = build_lists.size();
    int n = 0;
    for (; list[n] != 0; n++) build_lists.push_back(list[n]);
    split_choice choice = choose_split(build_lists.data() + list_at, n, depth);
    int node = build_node(depth, list_at, n, choice, out);
    build_lists.resize(list_at);
    return node;
}

// Builds the index over auxiliary slots aux_base .. aux_object_count - 1
// in creation order, from an empty table: those without finite bounds go
// to the list every search tests, the others into the tree.
static void rebuild_aux_index()
{
    static std::vector<int32_t> aux_list;  // keeps its capacity
    aux_list.clear();
    build_lists.clear();
    long_leaf_objects.clear();
    node_count = 0;
    unbounded_count = 0;
    index_stale = 0;
    for (int k = aux_base; k < aux_object_count; k++) {
        if (object_removed(&object_pool[k])) continue;
        if (has_finite_bounds(&object_pool[k])) {
            aux_list.push_back(k);
        } else {
            unbounded_objects[unbounded_count++] = k;
        }
    }
    unbounded_objects[unbounded_count] = 0;
    tree_object_count = static_cast<int>(aux_list.size());
    aux_list.push_back(0);
    // Enough for two copies of every object on each level the depth limit
    // allows, far more than ordinary scenes use.
    entries_left = 2L * (max_split_depth + 1) * static_cast<long>(aux_list.size()) + 65536;
    build_index(0, aux_list.data(), nullptr);
}

void build_aux_index()
{
    print_build_lines = 1;
    rebuild_aux_index();
    chatter("nodes:%d\n", node_count);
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

// ----------------------------------------------------------------- walk

// Widening of the tree's box for the test that lets a ray skip the walk.
// The intersection tests are exact only to rounding: a sphere test reports
// a grazing hit for a ray that passes clear of the sphere by up to about
// 0.0007 of the distance from the origin, at a point up to about 0.001 of
// the distance along the ray from where it passes nearest.  So the box
// grows on every side by 0.004 of the farthest distance from the origin to
// it, and by 0.001 of its size for the reach of triangles past their edges.
static const double box_margin_per_distance = 4e-3;
static const double box_margin_per_size = 1e-3;

// The part of the ray from t_near to t_far that passes through the tree's
// box, widened as above, into *t_near and *t_far (the widening covers the
// rounding of the result).  Returns 0 when that part misses the box, so no
// object of the tree can report a hit on it.  A ray whose numbers are not
// all finite keeps its range, and returns 1.
static int clip_to_tree_box(const ray *r, float *t_near, float *t_far)
{
    const double o[3] = {r->origin.x, r->origin.y, r->origin.z};
    const double d[3] = {r->direction.x, r->direction.y, r->direction.z};
    double centre_distance2 = 0, half_diagonal2 = 0;
    for (int a = 0; a < 3; a++) {
        if (!std::isfinite(o[a]) || !std::isfinite(d[a])) return 1;
        if (!(tree_min[a] <= tree_max[a])) return 0;
        double c = 0.5 * (tree_min[a] + tree_max[a]) - o[a];
        double h = 0.5 * (tree_max[a] - tree_min[a]);
        centre_distance2 += c * c;
        half_diagonal2 += h * h;
    }
    const double half_diagonal = std::sqrt(half_diagonal2);
    const double margin = box_margin_per_distance * (std::sqrt(centre_distance2) + half_diagonal) +
                          box_margin_per_size * 2 * half_diagonal;
    double enter = *t_near, leave = *t_far;
    for (int a = 0; a < 3; a++) {
        const double low = tree_min[a] - margin, high = tree_max[a] + margin;
        if (d[a] == 0) {
            if (o[a] < low || o[a] > high) return 0;
            continue;
        }
        double ta = (low - o[a]) / d[a], tb = (high - o[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        if (ta > enter) enter = ta;
        if (tb < leave) leave = tb;
    }
    if (!(enter <= leave)) return 0;
    *t_near = static_cast<float>(enter * (1 - 1e-6));
    *t_far = static_cast<float>(leave * (1 + 1e-6));
    return 1;
}

// One walk of the tree along a ray: what is done with each leaf list, and
// when the part of the ray beyond a distance cannot change the result.
struct index_walk {
    const ray *r;
    int excluded;
    // Tests the objects of a leaf list; returns 1 when the walk may end.
    int (*visit_leaf)(index_walk *w, const int32_t *list);
    // 1 when nothing met farther along the ray than t can change the
    // result.
    int (*settled_before)(const index_walk *w, float t);
    // Nearest search: the running result and the record each test fills.
    nearest_search *search;
    // Occluder search.
    int every_occluder;
    int occluders;
    void (*occluder)(int k, void *context);
    void *context;
};

static int walk_node(index_walk *w, int node, float t_near, float t_far);

// Walks one side of a node over the part t_near .. t_far of the ray.
static int walk_side(index_walk *w, const index_node *nd, int above, float t_near, float t_far)
{
    int32_t child = above ? nd->above_child : nd->below_child;
    if (child != 0) return walk_node(w, child, t_near, t_far);
    return w->visit_leaf(w, index_leaf(nd, above));
}

// Walks a node's subtree over the part t_near .. t_far of the ray (the
// part inside the node's cell), the side the ray is on first before the
// other.  The ray's origin picks the first side; an origin exactly on the
// plane counts as on the side the ray heads into, and a ray that runs in
// the plane visits both.  The other side is visited only when the ray
// crosses the plane within t_near .. t_far, and not at all when the result
// found on the first side is settled before the crossing: everything on
// the other side is met farther along.  Returns 1 when the walk may end.
static int walk_node(index_walk *w, int node, float t_near, float t_far)
{
    const index_node *nd = &index_nodes[node];
    const int a = nd->axis;
    const float s = nd->split;
    const float o = w->r->origin.*axis_components[a];
    const float d = w->r->direction.*axis_components[a];

    if (d == 0) {
        if (!(o > s) && walk_side(w, nd, 0, t_near, t_far)) return 1;
        if (!(o < s)) return walk_side(w, nd, 1, t_near, t_far);
        return 0;
    }
    const int first = o > s || (o == s && d > 0);  // 1: above first
    const float t_split = (s - o) / d;
    if (!(t_split > 0)) return walk_side(w, nd, first, t_near, t_far);

    const int visit_first = t_split >= t_near * (1 - walk_slack);
    const int visit_second = t_split <= t_far * (1 + walk_slack);
    if (visit_first) {
        float end = t_split < t_far ? t_split : t_far;
        if (walk_side(w, nd, first, t_near, end)) return 1;
        if (w->settled_before(w, t_split * (1 - walk_slack))) return 0;
    }
    if (visit_second) {
        float start = t_split > t_near ? t_split : t_near;
        return walk_side(w, nd, !first, start, t_far);
    }
    return 0;
}

// Nearest search: a hit is taken when it is the first, strictly nearer,
// or as near and of a lower slot.  The order the objects are tested in
// does not matter, so an object tested before is not tested again.
static int visit_nearest_leaf(index_walk *w, const int32_t *list)
{
    for (int i = 0; list[i] != 0; i++) {
        int k = list[i];
        if (k == w->excluded || nearest_stamp[k] == nearest_pass_number) continue;
        nearest_stamp[k] = nearest_pass_number;
        const scene_object *obj = &object_pool[k];
        if (!obj->kind->intersect(w->r, obj, w->search->trial)) continue;
        take_hit(w->search, k);
    }
    return 0;
}

static int nearest_settled_before(const index_walk *w, float t)
{
    return w->search->found && w->search->best->t < t;
}

// Starts a new pass number for a walk's stamps; when the count wraps, the
// stamps are cleared so no object counts as stamped by chance.
static void next_pass(uint32_t *stamp, uint32_t *pass)
{
    if (++*pass == 0) {
        for (int k = 0; k < max_objects; k++) stamp[k] = 0;
        *pass = 1;
    }
}

// Nearest search over the unbounded objects, then the tree along the part
// of the ray inside its box.  The nearest hit does not depend on the order
// of the tests, so narrowing the walk to the box (which only leaves out
// leaves that hold no object the ray can hit) finds the same one.
void search_index(const ray *r, int excluded, nearest_search *search)
{
    if (unbounded_count == 0 && tree_object_count == 0) return;
    next_pass(nearest_stamp, &nearest_pass_number);
    index_walk w{};
    w.r = r;
    w.excluded = excluded;
    w.visit_leaf = visit_nearest_leaf;
    w.settled_before = nearest_settled_before;
    w.search = search;
    visit_nearest_leaf(&w, unbounded_objects);
    float t_near = r->tmin, t_far = r->tmax;
    if (node_count > 0 && clip_to_tree_box(r, &t_near, &t_far)) {
        walk_node(&w, 0, t_near, t_far);
    }
}

// Occluder search: every object hit within the ray's interval is
// handed out once; the first one ends the walk unless all are wanted.
// Each object is tested once: one that did not occlude does not on a
// second test either.
static int visit_occluder_leaf(index_walk *w, const int32_t *list)
{
    for (int i = 0; list[i] != 0; i++) {
        int k = list[i];
        if (k == w->excluded || occluder_stamp[k] == occluder_pass_number) continue;
        occluder_stamp[k] = occluder_pass_number;
        const scene_object *obj = &object_pool[k];
        hit_record hit;
        if (!obj->kind->intersect(w->r, obj, &hit)) continue;
        w->occluders++;
        w->occluder(k, w->context);
        if (!w->every_occluder) return 1;
    }
    return 0;
}

static int occluders_never_settled(const index_walk *, float) { return 0; }

// Occluder search over the unbounded objects, then the whole tree unless
// the ray passes clear of its box before its end.  The walk is not
// narrowed to the box: which occluder is found first decides the shadow
// signature, and that follows the order of the whole walk.
int find_index_occluders(const ray *r, int excluded, int every_occluder,
                         void (*occluder)(int k, void *context), void *context)
{
    if (unbounded_count == 0 && tree_object_count == 0) return 0;
    next_pass(occluder_stamp, &occluder_pass_number);
    index_walk w{};
    w.r = r;
    w.excluded = excluded;
    w.visit_leaf = visit_occluder_leaf;
    w.settled_before = occluders_never_settled;
    w.every_occluder = every_occluder;
    w.occluder = occluder;
    w.context = context;
    if (visit_occluder_leaf(&w, unbounded_objects)) return w.occluders;
    float t_near = r->tmin, t_far = r->tmax;
    if (node_count > 0 && clip_to_tree_box(r, &t_near, &t_far)) {
        walk_node(&w, 0, r->tmin, r->tmax);
    }
    return w.occluders;
}

// ---------------------------------------------------------------- regions

// What a region walk asks and hands out.
struct region_walk {
    int (*cell_meets)(const double lo[3], const double hi[3], const void *context);
    int (*visit)(int k, void *context);
    void *context;
};

// Hands out the objects of a leaf list not handed out before in this walk.
static int visit_region_leaf(region_walk *w, const int32_t *list)
{
    for (int i = 0; list[i] != 0; i++) {
        int k = list[i];
        if (region_stamp[k] == region_pass_number) continue;
        region_stamp[k] = region_pass_number;
        if (w->visit(k, w->context)) return 1;
    }
    return 0;
}

// The x, y, z index of a node axis (x, z, y).
static const int axis_coordinate[3] = {0, 2, 1};

// Walks the subtree of a node whose cell is lo .. hi: both sides whose
// cells (the node's cell on either side of its split) meet the region,
// above first.
static int walk_region_node(region_walk *w, int node, const double lo[3], const double hi[3])
{
    const index_node *nd = &index_nodes[node];
    const int c = axis_coordinate[nd->axis];
    for (int above = 1; above >= 0; above--) {
        double side_lo[3] = {lo[0], lo[1], lo[2]};
        double side_hi[3] = {hi[0], hi[1], hi[2]};
        if (above) {
            if (nd->split > side_lo[c]) side_lo[c] = nd->split;
        } else {
            if (nd->split < side_hi[c]) side_hi[c] = nd->split;
        }
        if (side_lo[c] > side_hi[c] || !w->cell_meets(side_lo, side_hi, w->context)) continue;
        int32_t child = above ? nd->above_child : nd->below_child;
        int done = child != 0 ? walk_region_node(w, child, side_lo, side_hi)
                              : visit_region_leaf(w, index_leaf(nd, above));
        if (done) return 1;
    }
    return 0;
}

int visit_index_region(int (*cell_meets)(const double lo[3], const double hi[3],
                                         const void *context),
                       int (*visit)(int k, void *context), void *context)
{
    if (unbounded_count == 0 && tree_object_count == 0) return 0;
    next_pass(region_stamp, &region_pass_number);
    region_walk w{cell_meets, visit, context};
    if (visit_region_leaf(&w, unbounded_objects)) return 1;
    if (node_count == 0 || !cell_meets(tree_min, tree_max, context)) return 0;
    return walk_region_node(&w, 0, tree_min, tree_max);
}
