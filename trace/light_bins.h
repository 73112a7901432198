// The indexed objects sorted by their direction from a light, so the
// objects that may block a shadow ray from one object to that light are
// found among those seen from the light in about the same direction.
//
// A direction is a point of the unit sphere; the cube [-1, 1]^3 around it
// is cut into light_bin_cells^3 cells.  An object whose bounding ball
// (centre c, radius r) lies at distance D from the light covers the
// directions within angle asin(r / D) of (c - light) / D, and so (a chord
// being shorter than its arc) the points of the sphere within that
// distance of it: it is entered in every cell of that ball's box.  A ray
// from the light that meets two objects' balls has its direction in a cell
// where both are entered.  Objects that hold the light, whose ball covers
// too many cells, or whose bounds are not finite are tested by every
// search.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "scene/vec.h"

// 32 cells a side: a cell spans about 3.6 degrees of direction, a few
// times the ball of a small object some tens of units from its light, so
// most objects lie in one to eight cells; the directions' own test then
// sorts out the neighbours (finer cells cost more entries and more cells
// searched: the lattice of 1,000 spheres gathered its lists fastest so).
constexpr int light_bin_cells = 32;
// An object covering more cells than this is tested by every search.
constexpr int max_object_light_bins = 64;
// Entries (object, cell) a light's bins hold; past that the light has no
// bins (its searches walk the spatial index).  Objects every search tests,
// at most.
constexpr int max_light_bin_entries = 1 << 15;
constexpr int max_everywhere_objects = 4096;
// Cells are found through this many buckets (a hash of the cell).
constexpr int light_bin_buckets = 4096;

// An object in a cell, with the direction to its ball's centre from the
// light (unit) and the angle its ball covers, widened for rounding.
struct light_bin_entry {
    uint32_t cell;
    int32_t object;
    float direction[3];
    float angle;
};

// The bins of one light, made for one generation of the kept lists.
struct light_bins {
    unsigned generation;  // 0: never made
    int usable;           // 0: too many entries, search the spatial index
    int entry_count;
    // The entries of bucket b: entries[first[b] .. first[b + 1] - 1].
    int first[light_bin_buckets + 1];
    light_bin_entry entries[max_light_bin_entries];
    int everywhere_count;
    int32_t everywhere[max_everywhere_objects];  // objects every search tests
};

// The bins of the indexed objects (slots aux_base .. aux_object_count - 1)
// seen from the light at `light`, made anew.
void make_light_bins(light_bins *bins, const vec3 &light);

// Hands each indexed object that may block a ray from the light toward a
// point of the ball (centre, radius) to visit(k, context), each at most
// once (stamp, of max_objects entries, and *pass keep track; the caller
// owns both), until visit returns 1.  Returns 1 when it did, 0 when every
// one was handed, -1 (nothing handed) when the bins cannot answer: no
// usable bins, or a ball too large for them.  An object whose directions
// lie farther from the ball's than both angles together is not handed.
int visit_light_bins(const light_bins *bins, const vec3 &light, const vec3 &centre, double radius,
                     uint32_t *stamp, uint32_t *pass, int (*visit)(int k, void *context),
                     void *context);
