// The hierarchy of a mesh's triangles: a binned surface-area-heuristic
// build.  The heuristic prices a split by the chance a ray through the
// parent's box meets each child's box (their surface areas) times the
// triangles there, and keeps the cheapest of twelve candidate planes per
// axis, placed between bins of the triangles' centres; that finds trees
// within a few percent of a full sweep's, touching each triangle once per
// level, so a million triangles build in well under a second.  Unlike the
// scene's k-d tree, every triangle sits in exactly one leaf: nothing is
// duplicated, and the memory is known in advance (fewer than 2n nodes).

#include <algorithm>
#include <cmath>

#include "trace/mesh.h"

namespace {

constexpr int bin_count = 12;
// Below this depth groups are split by the heuristic; from it on in
// halves by count, which ends any group of fewer than 2^32 triangles
// within 32 more levels, inside max_mesh_depth.
constexpr int heuristic_depth = max_mesh_depth - 32;

struct box {
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    void grow(const box &b)
    {
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], b.lo[a]);
            hi[a] = std::max(hi[a], b.hi[a]);
        }
    }
    void grow(const float p[3])
    {
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    // Half the surface area; 0 for an empty box.
    float half_area() const
    {
        if (!(lo[0] <= hi[0])) return 0;
        const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
        return x * y + y * z + z * x;
    }
};

// What the build knows of a triangle: its box and its box's centre.
struct item {
    box bounds;
    float centre[3];
};

// A group of triangles (ids[begin .. end - 1]) still to be made a node;
// parent: the inner node whose second child it is (-1: a first child or
// the root, which come right after their parent).
struct group {
    uint32_t begin, end;
    int depth;
    int64_t parent;
};

// The cheapest split of a group by its bins: the axis, the bins below the
// plane, its cost (area-weighted counts of the two sides, to compare with
// the group's count less one for the split's own box tests, times its
// area).
struct split {
    int axis = -1;
    int below_bins = 0;
    float cost = INFINITY;
};

int bin_of(float c, float lo, float scale)
{
    return std::min(bin_count - 1, static_cast<int>((c - lo) * scale));
}

split best_split(const std::vector<item> &items, const uint32_t *ids, uint32_t count,
                 const box &centres)
{
    split best;
    for (int a = 0; a < 3; a++) {
        const float extent = centres.hi[a] - centres.lo[a];
        if (!(extent > 0)) continue;
        const float scale = bin_count / extent;
        box bins[bin_count];
        uint32_t counts[bin_count] = {};
        for (uint32_t i = 0; i < count; i++) {
            const item &it = items[ids[i]];
            const int b = bin_of(it.centre[a], centres.lo[a], scale);
            bins[b].grow(it.bounds);
            counts[b]++;
        }
        // Areas and counts above each plane, swept from the top.
        float above_area[bin_count];
        uint32_t above_count[bin_count];
        box sweep;
        uint32_t n = 0;
        for (int b = bin_count - 1; b > 0; b--) {
            sweep.grow(bins[b]);
            n += counts[b];
            above_area[b] = sweep.half_area();
            above_count[b] = n;
        }
        sweep = box{};
        n = 0;
        for (int b = 0; b < bin_count - 1; b++) {
            sweep.grow(bins[b]);
            n += counts[b];
            if (n == 0 || above_count[b + 1] == 0) continue;
            const float cost = sweep.half_area() * static_cast<float>(n) +
                               above_area[b + 1] * static_cast<float>(above_count[b + 1]);
            if (cost < best.cost) {
                best.cost = cost;
                best.axis = a;
                best.below_bins = b + 1;
            }
        }
    }
    return best;
}

}  // namespace

void build_mesh_hierarchy(mesh_shape *mesh)
{
    const uint32_t count = static_cast<uint32_t>(mesh->triangles.size() / 3);
    std::vector<item> items(count);
    const vec3 *p = mesh->positions.data();
    for (uint32_t t = 0; t < count; t++) {
        item &it = items[t];
        for (int k = 0; k < 3; k++) {
            const vec3 &v = p[mesh->triangles[3 * t + k]];
            const float x[3] = {v.x, v.y, v.z};
            it.bounds.grow(x);
        }
        for (int a = 0; a < 3; a++) it.centre[a] = 0.5f * (it.bounds.lo[a] + it.bounds.hi[a]);
    }
    std::vector<uint32_t> ids(count);
    for (uint32_t t = 0; t < count; t++) ids[t] = t;

    mesh->nodes.clear();
    mesh->nodes.reserve(count > 0 ? 2 * count - 1 : 1);
    std::vector<group> todo{group{0, count, 0, -1}};
    while (!todo.empty()) {
        const group g = todo.back();
        todo.pop_back();
        const uint32_t index = static_cast<uint32_t>(mesh->nodes.size());
        if (g.parent >= 0) mesh->nodes[static_cast<size_t>(g.parent)].first = index;
        box bounds, centres;
        for (uint32_t i = g.begin; i < g.end; i++) {
            bounds.grow(items[ids[i]].bounds);
            centres.grow(items[ids[i]].centre);
        }
        mesh_node node{};
        for (int a = 0; a < 3; a++) {
            node.lo[a] = bounds.lo[a];
            node.hi[a] = bounds.hi[a];
        }
        const uint32_t n = g.end - g.begin;
        uint32_t middle = g.begin;
        split s;
        if (n > 1 && g.depth < heuristic_depth) s = best_split(items, &ids[g.begin], n, centres);
        // A split costs each ray that reaches the node the test of two
        // boxes, priced as one triangle test.
        const float leaf_cost = bounds.half_area() * static_cast<float>(n - 1);
        if (n <= static_cast<uint32_t>(max_leaf_triangles) && !(s.cost < leaf_cost)) {
            node.first = g.begin;
            node.count = static_cast<uint16_t>(n);
            mesh->nodes.push_back(node);
            continue;
        }
        if (s.axis >= 0) {
            const int a = s.axis;
            const float scale = bin_count / (centres.hi[a] - centres.lo[a]);
            middle = static_cast<uint32_t>(
                std::partition(ids.begin() + g.begin, ids.begin() + g.end,
                               [&](uint32_t t) {
                                   return bin_of(items[t].centre[a], centres.lo[a], scale) <
                                          s.below_bins;
                               }) -
                ids.begin());
            node.axis = static_cast<uint16_t>(a);
        } else {
            // No plane separates the centres (they coincide), or the path
            // is deep: halves by count along the widest spread of the
            // centres.
            int a = 0;
            for (int k = 1; k < 3; k++) {
                if (centres.hi[k] - centres.lo[k] > centres.hi[a] - centres.lo[a]) a = k;
            }
            middle = g.begin + n / 2;
            std::nth_element(
                ids.begin() + g.begin, ids.begin() + middle, ids.begin() + g.end,
                [&](uint32_t x, uint32_t y) { return items[x].centre[a] < items[y].centre[a]; });
            node.axis = static_cast<uint16_t>(a);
        }
        mesh->nodes.push_back(node);
        // The first child is made next, right after this node.
        todo.push_back(group{middle, g.end, g.depth + 1, index});
        todo.push_back(group{g.begin, middle, g.depth + 1, -1});
    }

    std::vector<uint32_t> triangles(mesh->triangles.size());
    mesh->model_order.assign(ids.begin(), ids.end());
    for (uint32_t i = 0; i < count; i++) {
        for (int k = 0; k < 3; k++) triangles[3 * i + k] = mesh->triangles[3 * ids[i] + k];
    }
    mesh->triangles.swap(triangles);
    mesh->nodes.shrink_to_fit();
}
