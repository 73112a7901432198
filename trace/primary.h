// Primary rays, the tracing of one grid point and the per-frame view
// transform.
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
// The same through any point of the grid's plane, such as a window
// pixel's centre in grid units.
vec3 primary_ray_direction_at(double x, double y);
// Works out the offsets of the grid's columns and rows once for the
// current grid and view, which primary_ray_direction then looks up (it
// works them out itself for any other grid or view): called before the
// walk, on one thread.
void prepare_primary_rays();

// Traces grid point (x, y) into *s: a miss in the fog colour, or the hit
// object's shading, with the point's path (what its primary and mirror
// rays met).  The primary ray is tested against the block's candidates,
// which must hold every object a ray of the block may hit; what the point
// gets does not depend on which block traced it.
void trace_point(int x, int y, block_candidates *block, sample *s);
// The same through any point (x, y) of the grid's plane, in grid units.
void trace_point_at(double x, double y, block_candidates *block, sample *s);
