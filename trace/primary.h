// Primary rays, the nearest-hit search and the per-frame view transform.
#pragma once

#include "trace/block_candidates.h"
#include "trace/hit.h"
#include "trace/ray.h"
#include "trace/sample.h"

// Rows 0..2 hold the camera axes (right, up, dir); entry (3, 3) is 1.
extern float view_transform[16];

void update_view_transform(float *matrix);
vec3 transform_point(const float *matrix, float x, float y, float z);

// The unit direction of the primary ray through grid point (x, y), from
// the current camera's axes and the current grid.
vec3 primary_ray_direction(int x, int y);

// Traces grid point (x, y) into *s: a miss in the fog colour, or the hit
// object's shading, with the point's path (what its primary and mirror
// rays met).  The primary ray is tested against the block's candidates,
// which must hold every object a ray of the block may hit; what the point
// gets does not depend on which block traced it.
void trace_point(int x, int y, block_candidates *block, sample *s);

// Nearest hit of a ray among the candidates (the block's objects; a null
// block, one set to search the whole scene or one with a long list: the
// spatial index and then every direct object, which finds the same).  excluded is never tested; pass
// -1 for none.  Returns 1 on a hit, with object, t, point, normal and mat
// of *hit filled (u and v are the caller's to fill); on a miss returns 0
// and leaves *hit as it was.
int find_nearest_hit(const ray *r, int excluded, const block_candidates *block, hit_record *hit);

// A nearest-hit search in progress: whether anything was hit yet, and the
// nearest hit so far (object, t and what its intersect slot left).
struct nearest_search {
    int found;
    hit_record *best;
};

// Takes a hit of object k, as its intersect slot filled *trial, into a
// running search: the first hit, a strictly nearer one, or one as near
// from a lower slot becomes the result.  So ties go to the lower slot
// whatever order the objects are tested in (the block's candidates come in
// no particular order): a disc made before the plane it lies in
// shows on it.
inline void take_hit(nearest_search *search, int k, const hit_record *trial)
{
    hit_record *best = search->best;
    if (!search->found || best->t > trial->t || (best->t == trial->t && k < best->object)) {
        best->object = k;
        best->t = trial->t;
        best->tri_u = trial->tri_u;
        best->tri_v = trial->tri_v;
        best->face_normal = trial->face_normal;
    }
    search->found = 1;
}
