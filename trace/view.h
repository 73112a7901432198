// What one frame is seen through: the eye and the view axes, the view's
// extents, the trace grid, the fog and the offsets of the grid's columns
// and rows.  Built once a frame (make_frame_view, by render_frame; tests
// and benchmarks fill one from values of their own) and
// passed by const pointer through the walk, the tracer and the shading,
// which read nothing of the camera, the grid or the fog otherwise.
#pragma once

#include "scene/vec.h"

// Grid coordinates 0 .. 519 have their offsets worked out when the view
// is made: the walk's corners reach 256 rounded up to the block edge
// (256 at most) past the grid's start.
constexpr int view_offset_count = 520;

struct frame_view {
    vec3 eye;                               // the camera's position
    vec3 dir;                               // unit view direction
    vec3 right, up;                         // the view axes look_at derived
    float half_width;                       // tan of half the horizontal field of view
    float half_height;                      // tan of half the vertical field of view
    int grid_width, grid_height;            // trace grid points across and down
    int grid_half_width, grid_half_height;  // grid_width >> 1, grid_height >> 1
    vec3 fog_color;
    float fog_start;  // distance at which fog begins
    float fog_scale;  // fog added per unit of distance past fog_start
    // The frame's settings the walk and the tracer follow.
    int block_edge;     // top-level block edge: trace_quality held to 1 .. max_trace_quality
    int index_shadows;  // 0: indexed objects shadow only through a block's occluders
    int pixel_edges;    // 1: one-cell blocks on an edge are traced again at the pixels
    int edge_samples;   // rays a pixel each way where pixels are traced (1: the centre)
    // Offsets of the grid's columns and rows from the screen centre, in
    // units of the view extent at unit distance (screen_offset).
    float column_offset[view_offset_count];
    float row_offset[view_offset_count];
};

// The view of the current camera, grid, fog and settings (the block edge
// from trace_quality): the view render_frame traces a frame through.
void make_frame_view(frame_view *view);

// Completes a view whose eye, axes, extents, grid size, fog and settings
// are set: holds the block edge to 1 .. max_trace_quality and works out
// the grid's halves and the offsets of its columns and rows.  Run again
// after changing the grid's size, the extents or the block edge.
void finish_frame_view(frame_view *view);

// Offset of a grid coordinate from the screen centre, in units of the view
// extent at unit distance: -extent at 0, +extent at twice the half.  A grid
// of edge 0 or 1 has no half and looks straight ahead.
inline float screen_offset(double coordinate, int grid_half, float extent)
{
    if (grid_half == 0) return 0;
    return static_cast<float>((coordinate - grid_half) * extent / grid_half);
}
