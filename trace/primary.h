// Primary rays, the tracing of one grid point and the per-frame view
// transform.
#pragma once

#include "trace/block_candidates.h"
#include "trace/hit.h"
#include "trace/ray.h"
#include "trace/sample.h"
#include "trace/view.h"

// Rows 0..2 hold the camera axes (right, up, dir); entry (3, 3) is 1.
extern float view_transform[16];

// The view's transform into matrix: rows right (up x dir), up and dir.
void update_view_transform(const frame_view *view, float *matrix);
vec3 transform_point(const float *matrix, float x, float y, float z);

// The unit direction of the primary ray through grid point (x, y) of the
// view.
vec3 primary_ray_direction(const frame_view *view, int x, int y);
// The same through any point of the grid's plane, such as a window
// pixel's centre in grid units.
vec3 primary_ray_direction_at(const frame_view *view, double x, double y);

// Traces grid point (x, y) of the view into *s: a miss in the fog colour,
// or the hit object's shading, with the point's path (what its primary and
// mirror rays met).  The primary ray is tested against the block's
// candidates, which must hold every object a ray of the block may hit;
// what the point gets does not depend on which block traced it.
void trace_point(const frame_view *view, int x, int y, block_candidates *block, sample *s);
// The same through any point (x, y) of the grid's plane, in grid units.
void trace_point_at(const frame_view *view, double x, double y, block_candidates *block, sample *s);
// The same for a primary ray of unit direction whose nearest hit is
// already known: found and *hit as find_nearest_hit(ray from the view's
// eye, -1, block, hit) left them (hit's u and v are overwritten).  block
// serves the shading as in trace_point.
void trace_found_hit(const frame_view *view, vec3 direction, int found, hit_record *hit,
                     block_candidates *block, sample *s);
// Rays first .. first + 3 of a packet of a cell's pixel rays (those below
// its count), their searches begun with find_packet_hits, finished and
// traced into the lanes of out as trace_found_hit traces each, in what a
// pixel shows of them bit for bit (an untextured one's colour plus fog,
// or its sample), the block's last texture coordinates left as they
// were: the hits that shade plainly lit together (plain_shade_cell, which
// records no paths), the rest one by one.  block->cell must be set.
struct ray_packet;
struct lane_colours;
void trace_packet_pixels(const frame_view *view, ray_packet *packet, int first,
                         block_candidates *block, lane_colours *out);
