// Primary rays through the trace grid, the tracing of one grid point and
// the per-frame view transform.

#include "trace/primary.h"

#include "scene/camera.h"
#include "scene/vec.h"
#include "trace/check.h"
#include "trace/nearest_hit.h"
#include "trace/primitives.h"
#include "trace/shading.h"
#include "trace/spatial_index.h"
#include "trace/trace_grid.h"

float view_transform[16];

// Rows 0..2: right (view_up x dir, which is view_right for the axes
// look_at leaves), view_up, dir; entry (3, 3) is 1, the rest 0.  Rebuilt
// first thing in every frame, so a camera moved by the per-frame command
// shows from the next frame on.
void update_view_transform(float *matrix)
{
    const vec3 &d = current_camera->dir;
    const vec3 &w = view_up;
    for (int i = 0; i < 16; i++) matrix[i] = 0;
    matrix[0] = w.y * d.z - w.z * d.y;
    matrix[1] = w.z * d.x - w.x * d.z;
    matrix[2] = w.x * d.y - w.y * d.x;
    matrix[4] = w.x;
    matrix[5] = w.y;
    matrix[6] = w.z;
    matrix[8] = d.x;
    matrix[9] = d.y;
    matrix[10] = d.z;
    matrix[15] = 1;
}

// The upper three rows of matrix applied to the point (x, y, z, 1).  With
// view_transform: the components along view_right, view_up and dir.
vec3 transform_point(const float *matrix, float x, float y, float z)
{
    return vec3{matrix[0] * x + matrix[1] * y + matrix[2] * z + matrix[3],
                matrix[4] * x + matrix[5] * y + matrix[6] * z + matrix[7],
                matrix[8] * x + matrix[9] * y + matrix[10] * z + matrix[11]};
}

// Offset of a grid coordinate from the screen centre, in units of the view
// extent at unit distance: -extent at 0, +extent at twice the half.  A grid
// of edge 0 or 1 has no half and looks straight ahead.
static float screen_offset(double coordinate, int grid_half, float extent)
{
    if (grid_half == 0) return 0;
    return static_cast<float>((coordinate - grid_half) * extent / grid_half);
}

// The offsets of the grid's columns and rows, worked out once for the
// grid and view extents they were made for (prepare_primary_rays).
static const int offset_table_size = 520;
static float column_offset[offset_table_size], row_offset[offset_table_size];
static int offsets_half_width = -1, offsets_half_height = -1;
static float offsets_width_extent = 0, offsets_height_extent = 0;

void prepare_primary_rays()
{
    for (int i = 0; i < offset_table_size; i++) {
        column_offset[i] = screen_offset(i, grid_half_width, half_width);
        row_offset[i] = screen_offset(i, grid_half_height, view_half_height);
    }
    offsets_half_width = grid_half_width;
    offsets_half_height = grid_half_height;
    offsets_width_extent = half_width;
    offsets_height_extent = view_half_height;
}

// An offset from the table when it was made for this grid and extent, the
// same number worked out again otherwise.
static inline float grid_offset(const float *table, int coordinate, int table_half,
                                float table_extent, int grid_half, float extent)
{
    if (table_half == grid_half && table_extent == extent && coordinate >= 0 &&
        coordinate < offset_table_size) {
        return table[coordinate];
    }
    return screen_offset(coordinate, grid_half, extent);
}

// The unit direction of the ray through the screen's point at offsets
// (sx, sy) from its centre, in units of the view extent at unit distance.
static vec3 direction_at_offsets(float sx, float sy)
{
    const camera *cam = current_camera;
    vec3 direction = vec3{cam->dir.x + sx * view_right.x + sy * view_up.x,
                          cam->dir.y + sx * view_right.y + sy * view_up.y,
                          cam->dir.z + sx * view_right.z + sy * view_up.z};
    vnormalise(&direction);
    return direction;
}

vec3 primary_ray_direction(int x, int y)
{
    return direction_at_offsets(
        grid_offset(column_offset, x, offsets_half_width, offsets_width_extent, grid_half_width,
                    half_width),
        grid_offset(row_offset, y, offsets_half_height, offsets_height_extent, grid_half_height,
                    view_half_height));
}

vec3 primary_ray_direction_at(double x, double y)
{
    return direction_at_offsets(screen_offset(x, grid_half_width, half_width),
                                screen_offset(y, grid_half_height, view_half_height));
}

static void trace_direction(vec3 direction, block_candidates *block, sample *s);

void trace_point(int x, int y, block_candidates *block, sample *s)
{
    trace_direction(primary_ray_direction(x, y), block, s);
}

void trace_point_at(double x, double y, block_candidates *block, sample *s)
{
    trace_direction(primary_ray_direction_at(x, y), block, s);
}

// Traces the primary ray of the given unit direction into *s.
static void trace_direction(vec3 direction, block_candidates *block, sample *s)
{
    ray primary = unbounded_ray(current_camera->from, direction);
    hit_record hit;
    int found = find_nearest_hit(&primary, -1, block, &hit);
    begin_path(s, found ? hit.object : -1, &hit.point);
    if (!found) {
        s->fog = fog_color;
        s->color = vec3{0, 0, 0};
        s->texels = nullptr;
        s->occluder_count = 0;
        s->identity = miss_identity;
        end_path();
        return;
    }

    // An untextured hit keeps the block's last texture coordinates.
    hit.u = block->last_u;
    hit.v = block->last_v;
    const scene_object *obj = &object_pool[hit.object];
    if (hit.mat->texture) {
        obj->kind->texture_coords(obj, &hit);
        block->last_u = hit.u;
        block->last_v = hit.v;
    }
    obj->shade(&hit, &direction, block, s);
    end_path();
    CHECK_EQ(reflection_depth, 0);
}
