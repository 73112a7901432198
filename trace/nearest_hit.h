// The nearest-hit search (trace/nearest_hit.cpp) and the running search
// the spatial index's walk shares with it.
#pragma once

#include "trace/block_candidates.h"
#include "trace/hit.h"
#include "trace/ray.h"

// Nearest hit of a ray among the candidates (the block's objects; a null
// block, one set to search the whole scene or one with a long list: the
// spatial index and then every direct object, which finds the same),
// within the ray's interval.  excluded is never tested; pass -1 for none.
// Returns 1 on a hit, with object, t, point, normal and mat of *hit filled
// (u and v are the caller's to fill afterwards); on a miss returns 0 and
// leaves *hit as it was.
int find_nearest_hit(const ray *r, int excluded, const block_candidates *block, hit_record *hit);

// A block's list longer than this is not tested ray by ray: a walk of the
// spatial index, which finds the same nearest hit, tests fewer objects.
constexpr int longest_tested_list = 24;

// Whether find_nearest_hit tests the block's list (not the spatial index
// and every direct object): a block that is neither null, nor set to
// search the whole scene, nor holding a long list.
int tests_block_list(const block_candidates *block);

// Fills the rest of a nearest hit whose object and t are known, as
// find_nearest_hit does: mat, point and the normal, turned toward the
// ray's origin.
void complete_nearest_hit(const ray *r, hit_record *hit);

// A nearest-hit search in progress: whether anything was hit yet, the
// nearest hit so far (object, t and what its intersect slot left) and the
// record the next test fills.  The two records trade places when a hit is
// taken, so best may end in either.
struct nearest_search {
    int found;
    hit_record *best;
    hit_record *trial;
};

// Takes a hit of object k, as its intersect slot filled *search->trial,
// into a running search: the first hit, a strictly nearer one, or one as near
// from a lower slot becomes the result.  So ties go to the lower slot
// whatever order the objects are tested in (the block's candidates come in
// no particular order): a disc made before the plane it lies in
// shows on it.  The whole trial record becomes the result, so whatever a
// kind's intersect slot leaves in it comes along; nothing is copied (the
// old result's record is the next trial).
inline void take_hit(nearest_search *search, int k)
{
    hit_record *best = search->best;
    hit_record *trial = search->trial;
    if (!search->found || best->t > trial->t || (best->t == trial->t && k < best->object)) {
        trial->object = k;
        search->best = trial;
        search->trial = best;
    }
    search->found = 1;
}
