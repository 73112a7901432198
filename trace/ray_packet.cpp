// Rays from one origin searched together, candidate after candidate.

#include "trace/ray_packet.h"

#include <cmath>

#include "trace/check.h"
#include "trace/nearest_hit.h"
#include "trace/primitives.h"

void begin_ray_packet(ray_packet *packet, const vec3 &origin)
{
    packet->origin = origin;
    packet->count = 0;
}

void add_packet_ray(ray_packet *packet, const vec3 &d)
{
    const int n = packet->count++;
    packet->dx[n] = d.x;
    packet->dy[n] = d.y;
    packet->dz[n] = d.z;
    // As sphere_intersect works them out for each ray.
    const float a = vdot(d, d);
    packet->four_a[n] = 4 * a;
    packet->inverse_two_a[n] = 1 / (2 * a);
}

void add_view_rays(ray_packet *packet, const frame_view *view, const float *x, int columns,
                   const float *y, int rows)
{
    CHECK_EQ(packet->count, 0);
    float across[max_packet_rays], down[max_packet_rays];
    for (int i = 0; i < columns; i++) {
        across[i] = screen_offset(x[i], view->grid_half_width, view->half_width);
    }
    for (int j = 0; j < rows; j++) {
        down[j] = screen_offset(y[j], view->grid_half_height, view->half_height);
    }
    // Each ray's offsets, the lanes past the last repeating it.
    const int end = columns * rows;
    alignas(16) float sx[max_packet_rays], sy[max_packet_rays];
    for (int n = 0; n < end; n++) {
        sx[n] = across[n % columns];
        sy[n] = down[n / columns];
    }
    for (int n = end; n < ((end + 3) & ~3); n++) {
        sx[n] = sx[end - 1];
        sy[n] = sy[end - 1];
    }
    // As direction_at_offsets and vnormalise work, four rays at a time:
    // dir + sx right + sy up, times 1 / its length; then add_packet_ray's
    // d . d.
    const __m128 dir_x = _mm_set1_ps(view->dir.x), dir_y = _mm_set1_ps(view->dir.y),
                 dir_z = _mm_set1_ps(view->dir.z);
    const __m128 right_x = _mm_set1_ps(view->right.x), right_y = _mm_set1_ps(view->right.y),
                 right_z = _mm_set1_ps(view->right.z);
    const __m128 up_x = _mm_set1_ps(view->up.x), up_y = _mm_set1_ps(view->up.y),
                 up_z = _mm_set1_ps(view->up.z);
    const __m128 one = _mm_set1_ps(1), two = _mm_set1_ps(2), four = _mm_set1_ps(4);
    for (int n = 0; n < end; n += 4) {
        const __m128 across4 = _mm_load_ps(&sx[n]), down4 = _mm_load_ps(&sy[n]);
        __m128 dx =
            _mm_add_ps(_mm_add_ps(dir_x, _mm_mul_ps(across4, right_x)), _mm_mul_ps(down4, up_x));
        __m128 dy =
            _mm_add_ps(_mm_add_ps(dir_y, _mm_mul_ps(across4, right_y)), _mm_mul_ps(down4, up_y));
        __m128 dz =
            _mm_add_ps(_mm_add_ps(dir_z, _mm_mul_ps(across4, right_z)), _mm_mul_ps(down4, up_z));
        const __m128 length = _mm_sqrt_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
        const __m128 inverse = _mm_div_ps(one, length);
        dx = _mm_mul_ps(dx, inverse);
        dy = _mm_mul_ps(dy, inverse);
        dz = _mm_mul_ps(dz, inverse);
        const __m128 a =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        _mm_store_ps(&packet->dx[n], dx);
        _mm_store_ps(&packet->dy[n], dy);
        _mm_store_ps(&packet->dz[n], dz);
        _mm_store_ps(&packet->four_a[n], _mm_mul_ps(four, a));
        _mm_store_ps(&packet->inverse_two_a[n], _mm_div_ps(one, _mm_mul_ps(two, a)));
    }
    packet->count = end;
}

// Ray n of the packet as the intersect slots take it.
static ray packet_ray(const ray_packet *packet, int n)
{
    return unbounded_ray(packet->origin, vec3{packet->dx[n], packet->dy[n], packet->dz[n]});
}

void find_packet_hits(ray_packet *packet, const block_candidates *block)
{
    packet->block = block;
    packet->left_count = 0;
    packet->search_alone = !tests_block_list(block);
    if (packet->search_alone) return;
    // The lanes past the last ray repeat the first, so every lane of the
    // last four holds a ray with a finite answer.
    const int count = packet->count;
    const int lanes = (count + 3) & ~3;
    for (int n = 0; n < lanes; n++) {
        if (n >= count) {
            packet->dx[n] = packet->dx[0];
            packet->dy[n] = packet->dy[0];
            packet->dz[n] = packet->dz[0];
            packet->four_a[n] = packet->four_a[0];
            packet->inverse_two_a[n] = packet->inverse_two_a[0];
        }
        packet->best_t[n] = INFINITY;
        packet->best_object[n] = no_packet_hit;
    }
    for (int i = 0; i < block->object_count; i++) {
        const int k = block->objects[i];
        const scene_object *obj = &object_pool[k];
        if (obj->kind->packet_intersect) {
            obj->kind->packet_intersect(packet, obj, k);
        } else {
            packet->left[packet->left_count++] = k;
        }
    }
}

// The nearest hit by (t, slot) does not depend on the order the
// candidates are tested in, so those left are tested after the rest as
// take_hit would take them, each trial's whole record kept when taken.
int finish_packet_hit(ray_packet *packet, int n)
{
    const ray r = packet_ray(packet, n);
    hit_record *hit = &packet->hits[n];
    if (packet->search_alone) return find_nearest_hit(&r, -1, packet->block, hit);
    float best = packet->best_t[n];
    int best_object = packet->best_object[n];
    hit_record trial;
    for (int i = 0; i < packet->left_count; i++) {
        const int k = packet->left[i];
        const scene_object *obj = &object_pool[k];
        if (!obj->kind->intersect(&r, obj, &trial)) continue;
        if (best > trial.t || (best == trial.t && k < best_object)) {
            *hit = trial;
            best = trial.t;
            best_object = k;
        }
    }
    if (best_object == no_packet_hit) return 0;
    hit->object = best_object;
    hit->t = best;
    complete_nearest_hit(&r, hit);
    return 1;
}
