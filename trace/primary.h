// Primary rays, the nearest-hit search and the per-frame view transform.
#pragma once

#include "trace/ray.h"

extern ray primary_ray;
extern vec3 primary_direction;
// Rows 0..2 hold the camera axes (right, up, dir); entry (3, 3) is 1.
extern float view_transform[16];

void update_view_transform(float *matrix);
vec3 transform_point(const float *matrix, float x, float y, float z);

// Traces the current trace point (see recon/sample.h) into a new sample.
void trace_point();

// Nearest hit of a ray among the candidates (the block's objects while
// candidate_mode is on, else the spatial index and then every direct
// object).  excluded is never tested; pass -1 for none.  Returns 1 on a
// hit; on a miss the outputs are left as they were.
int find_nearest_hit(ray *r, int excluded, int *index, vec3 *point, vec3 *normal,
                     const material **mat, float *t);

// Barycentrics of the hit kept by the search in progress.  A triangle test
// writes them into the ray whether or not it wins, so the search keeps the
// nearest hit's own and puts them back into the ray when it is done.
extern float nearest_tri_u, nearest_tri_v;

// Takes a hit of object k at distance t into a running search: the first
// hit, a strictly nearer one, or one as near from a lower slot becomes the
// result.  So ties go to the lower slot whatever order the objects are
// tested in (the block's candidates come in the order the corners met
// them): a disc made before the plane it lies in shows on it.
inline void take_hit(const ray *r, int k, float t, int *found, float *best, int *index)
{
    if (!*found || *best > t || (*best == t && k < *index)) {
        *index = k;
        *best = t;
        nearest_tri_u = r->tri_u;
        nearest_tri_v = r->tri_v;
    }
    *found = 1;
}
