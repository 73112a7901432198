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
