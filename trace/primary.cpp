// Primary rays through the trace grid, the nearest-hit search and the
// per-frame view transform.

#include "trace/primary.h"

#include "display/grid.h"
#include "recon/sample.h"
#include "scene/camera.h"
#include "trace/spatial_index.h"
#include "trace/vec.h"

ray primary_ray;
vec3 primary_direction;
float view_transform[16];
float nearest_tri_u, nearest_tri_v;

// The hit of the point being traced.  Static so that nothing is made per
// ray; the shading of the same point reads and may normalise the normal.
// u and v keep their values between points: an untextured hit does not
// write them.
static int hit_index;
static vec3 hit_point;
static vec3 hit_normal;
static const material *hit_material;
static float hit_t;
static float hit_u, hit_v;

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
static float screen_offset(int coordinate, int grid_half, float extent)
{
    if (grid_half == 0) return 0;
    return static_cast<float>(static_cast<double>(coordinate - grid_half) * extent / grid_half);
}

// Tests one candidate with the ray unless it is the excluded object.
static inline void test_candidate(ray *r, int k, int excluded, int *found, float *best,
                                  int *index)
{
    if (k == excluded) return;
    scene_object *obj = &object_pool[k];
    float t;
    if (obj->intersect(r, obj, &t)) take_hit(r, k, t, found, best, index);
}

// Candidates: the block's objects while candidate_mode is on; otherwise
// the spatial index and then every direct object.
// On a hit fills the outputs from the nearest object and returns 1; the
// ray's barycentrics are those of that object's test.  On a miss returns
// 0 and leaves the outputs alone.
int find_nearest_hit(ray *r, int excluded, int *index, vec3 *point, vec3 *normal,
                     const material **mat, float *t)
{
    int found = 0;
    float best = 0;
    int k_best = 0;

    if (candidate_mode) {
        for (int i = 0; i < block_object_count; i++) {
            test_candidate(r, block_objects[i], excluded, &found, &best, &k_best);
        }
    } else {
        search_index(r, excluded, &found, &best, &k_best);
        for (int k = 0; k < object_count; k++) {
            test_candidate(r, k, excluded, &found, &best, &k_best);
        }
    }
    if (!found) return 0;

    scene_object *obj = &object_pool[k_best];
    r->tri_u = nearest_tri_u;
    r->tri_v = nearest_tri_v;
    *index = k_best;
    *mat = obj->material;
    *point = ray_point(r, best);
    *t = best;
    obj->surface_normal(obj, point, normal);
    return 1;
}

// Traces the current trace point (trace_x, trace_y) into a new sample: a
// miss in the fog colour, or the hit object's shading.  While
// candidate_mode is on, a ray that misses the block's objects switches it
// off and is searched again against the whole scene.
void trace_point()
{
    sample *s = allocate_sample();
    const camera *cam = current_camera;

    float sx = screen_offset(trace_x, grid_half_width, half_width);
    float sy = screen_offset(trace_y, grid_half_height, view_half_height);
    primary_direction = vec3{cam->dir.x + sx * view_right.x + sy * view_up.x,
                             cam->dir.y + sx * view_right.y + sy * view_up.y,
                             cam->dir.z + sx * view_right.z + sy * view_up.z};
    vnormalise(&primary_direction);
    primary_ray.origin = &current_camera->from;
    primary_ray.direction = &primary_direction;

    int found = find_nearest_hit(&primary_ray, -1, &hit_index, &hit_point, &hit_normal,
                                 &hit_material, &hit_t);
    if (!found && candidate_mode) {
        candidate_mode = 0;
        found = find_nearest_hit(&primary_ray, -1, &hit_index, &hit_point, &hit_normal,
                                 &hit_material, &hit_t);
    }
    if (!found) {
        s->fog = fog_color;
        s->color = vec3{0, 0, 0};
        s->texels = nullptr;
        s->occluder_count = 0;
        s->identity = miss_identity;
        return;
    }

    scene_object *obj = &object_pool[hit_index];
    if (hit_material->texture) {
        obj->texture_coords(&primary_ray, &hit_point, hit_index, &hit_u, &hit_v);
    }
    obj->shade(&hit_point, &hit_normal, hit_material, hit_index, s, hit_u, hit_v, hit_t,
               &primary_direction);
}
