// The frame's view: from the camera, the trace grid, the fog and the
// settings, or from values a caller gives.

#include "trace/view.h"

#include "scene/camera.h"
#include "scene/settings.h"
#include "trace/trace_grid.h"

void make_frame_view(frame_view *view)
{
    view->eye = current_camera->from;
    view->dir = current_camera->dir;
    view->right = view_right;
    view->up = view_up;
    view->half_width = half_width;
    view->half_height = view_half_height;
    view->grid_width = grid_width;
    view->grid_height = grid_height;
    view->fog_color = fog_color;
    view->fog_start = fog_start;
    view->fog_scale = fog_scale;
    view->block_edge = trace_quality;
    view->index_shadows = index_shadows;
    view->pixel_edges = pixel_edges;
    view->edge_samples = edge_samples;
    finish_frame_view(view);
}

void finish_frame_view(frame_view *view)
{
    // The walk always advances, and its corners stay inside the cache.
    if (view->block_edge < 1) view->block_edge = 1;
    if (view->block_edge > max_trace_quality) view->block_edge = max_trace_quality;
    view->grid_half_width = view->grid_width >> 1;
    view->grid_half_height = view->grid_height >> 1;
    for (int i = 0; i < view_offset_count; i++) {
        view->column_offset[i] = screen_offset(i, view->grid_half_width, view->half_width);
        view->row_offset[i] = screen_offset(i, view->grid_half_height, view->half_height);
    }
}
