// Primary rays through the trace grid, the tracing of one grid point and
// the per-frame view transform.

#include "trace/primary.h"

#include "scene/vec.h"
#include "trace/check.h"
#include "trace/nearest_hit.h"
#include "trace/primitives.h"
#include "trace/ray_packet.h"
#include "trace/shading.h"
#include "trace/spatial_index.h"
#include "trace/trace_grid.h"

float view_transform[16];

// Rows 0..2: right (up x dir, which is the view's right for the axes
// look_at leaves), up, dir; entry (3, 3) is 1, the rest 0.  Rebuilt from
// each frame's view, so a camera moved by the per-frame command shows
// from the next frame on.
void update_view_transform(const frame_view *view, float *matrix)
{
    const vec3 &d = view->dir;
    const vec3 &w = view->up;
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
// view_transform: the components along the view's right, up and dir.
vec3 transform_point(const float *matrix, float x, float y, float z)
{
    return vec3{matrix[0] * x + matrix[1] * y + matrix[2] * z + matrix[3],
                matrix[4] * x + matrix[5] * y + matrix[6] * z + matrix[7],
                matrix[8] * x + matrix[9] * y + matrix[10] * z + matrix[11]};
}

// The unit direction of the ray through the screen's point at offsets
// (sx, sy) from its centre, in units of the view extent at unit distance.
static vec3 direction_at_offsets(const frame_view *view, float sx, float sy)
{
    vec3 direction = vec3{view->dir.x + sx * view->right.x + sy * view->up.x,
                          view->dir.y + sx * view->right.y + sy * view->up.y,
                          view->dir.z + sx * view->right.z + sy * view->up.z};
    vnormalise(&direction);
    return direction;
}

// A grid coordinate's offset, from the view's table where it has one.
static inline float grid_offset(const float *table, int coordinate, int grid_half, float extent)
{
    if (coordinate >= 0 && coordinate < view_offset_count) return table[coordinate];
    return screen_offset(coordinate, grid_half, extent);
}

vec3 primary_ray_direction(const frame_view *view, int x, int y)
{
    return direction_at_offsets(
        view, grid_offset(view->column_offset, x, view->grid_half_width, view->half_width),
        grid_offset(view->row_offset, y, view->grid_half_height, view->half_height));
}

vec3 primary_ray_direction_at(const frame_view *view, double x, double y)
{
    return direction_at_offsets(view, screen_offset(x, view->grid_half_width, view->half_width),
                                screen_offset(y, view->grid_half_height, view->half_height));
}

static void trace_direction(const frame_view *view, vec3 direction, block_candidates *block,
                            sample *s);

void trace_point(const frame_view *view, int x, int y, block_candidates *block, sample *s)
{
    trace_direction(view, primary_ray_direction(view, x, y), block, s);
}

void trace_point_at(const frame_view *view, double x, double y, block_candidates *block, sample *s)
{
    trace_direction(view, primary_ray_direction_at(view, x, y), block, s);
}

// Traces the primary ray of the given unit direction into *s.
static void trace_direction(const frame_view *view, vec3 direction, block_candidates *block,
                            sample *s)
{
    ray primary = unbounded_ray(view->eye, direction);
    hit_record hit;
    int found = find_nearest_hit(&primary, -1, block, &hit);
    trace_found_hit(view, direction, found, &hit, block, s);
}

// The untextured plain hits among rays first .. first + 3 of a packet
// whose candidates all had a packet slot, completed into lanes of hits
// as complete_nearest_hit completes each: the point origin + t d (four at
// a time), the kind's normal there, turned toward the eye; and their
// texture coordinates the block's last.  Returns the lanes taken.
static int complete_plain_lanes(const ray_packet *packet, int first, const block_candidates *block,
                                hit_lanes *hits)
{
    int taken = 0;
    for (int n = 0; n < 4 && first + n < packet->count; n++) {
        const int k = packet->best_object[first + n];
        if (k == no_packet_hit) continue;
        const scene_object *obj = &object_pool[k];
        if (obj->shade != plain_shade || obj->material->texture) continue;
        taken |= 1 << n;
        hits->object[n] = k;
    }
    if (!taken) return 0;
    const __m128 t = _mm_loadu_ps(&packet->best_t[first]);
    _mm_store_ps(hits->t, t);
    _mm_store_ps(hits->px, _mm_add_ps(_mm_set1_ps(packet->origin.x),
                                      _mm_mul_ps(t, _mm_loadu_ps(&packet->dx[first]))));
    _mm_store_ps(hits->py, _mm_add_ps(_mm_set1_ps(packet->origin.y),
                                      _mm_mul_ps(t, _mm_loadu_ps(&packet->dy[first]))));
    _mm_store_ps(hits->pz, _mm_add_ps(_mm_set1_ps(packet->origin.z),
                                      _mm_mul_ps(t, _mm_loadu_ps(&packet->dz[first]))));
    for (int n = 0; n < 4; n++) {
        if (!(taken >> n & 1)) continue;
        const int r = first + n;
        const scene_object *obj = &object_pool[hits->object[n]];
        hit_record hit;
        hit.object = hits->object[n];
        hit.t = hits->t[n];
        hit.point = vec3{hits->px[n], hits->py[n], hits->pz[n]};
        obj->kind->surface_normal(obj, &hit);
        // Surfaces are lit on the side they are seen from.
        const vec3 d{packet->dx[r], packet->dy[r], packet->dz[r]};
        if (vdot(hit.normal, d) > 0) hit.normal = vscale(hit.normal, -1);
        hits->nx[n] = hit.normal.x;
        hits->ny[n] = hit.normal.y;
        hits->nz[n] = hit.normal.z;
        hits->u[n] = block->last_u;
        hits->v[n] = block->last_v;
    }
    hits->lanes = taken;
    return taken;
}

void trace_packet_pixels(const frame_view *view, ray_packet *packet, int first,
                         block_candidates *block, lane_colours *out)
{
    out->summed = 0;
    const float last_u = block->last_u, last_v = block->last_v;
    hit_lanes plain;
    plain.lanes = 0;
    // Every candidate was tested over the packet: the nearest hits are
    // known without finishing the searches.
    const int searched = !packet->search_alone && packet->left_count == 0;
    const int fast = searched ? complete_plain_lanes(packet, first, block, &plain) : 0;
    for (int n = 0; n < 4 && first + n < packet->count; n++) {
        if (fast >> n & 1) continue;
        const int r = first + n;
        hit_record *hit = &packet->hits[r];
        const int found = finish_packet_hit(packet, r);
        if (found && object_pool[hit->object].shade == plain_shade) {
            // What trace_found_hit does before the shading.
            hit->u = last_u;
            hit->v = last_v;
            const scene_object *obj = &object_pool[hit->object];
            if (hit->mat->texture) obj->kind->texture_coords(obj, hit);
            set_hit_lane(&plain, n, hit);
            continue;
        }
        trace_found_hit(view, vec3{packet->dx[r], packet->dy[r], packet->dz[r]}, found, hit, block,
                        &out->s[n]);
        block->last_u = last_u;
        block->last_v = last_v;
    }
    plain_shade_cell(view, &plain, block, out);
}

void trace_found_hit(const frame_view *view, vec3 direction, int found, hit_record *hit,
                     block_candidates *block, sample *s)
{
    begin_path(s, found ? hit->object : -1, &hit->point);
    if (!found) {
        s->fog = view->fog_color;
        s->color = vec3{0, 0, 0};
        s->texels = nullptr;
        s->occluder_count = 0;
        s->identity = miss_identity;
        end_path();
        return;
    }

    // An untextured hit keeps the block's last texture coordinates.
    hit->u = block->last_u;
    hit->v = block->last_v;
    const scene_object *obj = &object_pool[hit->object];
    if (hit->mat->texture) {
        obj->kind->texture_coords(obj, hit);
        block->last_u = hit->u;
        block->last_v = hit->v;
    }
    obj->shade(view, hit, &direction, block, s);
    end_path();
    CHECK_EQ(reflection_depth, 0);
}
