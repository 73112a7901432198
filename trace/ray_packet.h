// Rays from one origin searched together: the pixel rays of a cell
// traced at the window's pixels share the eye and the cell's candidates,
// so each candidate's own part of an intersection test is worked out once
// for all of them, and spheres and planes test four rays at a time.  What
// each ray finds is, bit for bit, what find_nearest_hit finds for it: the
// same operations in the same order on each ray, and the same rule for
// ties.
#pragma once

#include <immintrin.h>

#include "trace/block_candidates.h"
#include "trace/hit.h"
#include "trace/nearest_hit.h"
#include "trace/ray.h"
#include "trace/view.h"

// Most rays in one packet: the pixels of a cell up to 8 x 8 (a grid of 256
// over a window up to 2048 pixels wide); a larger cell's pixels are traced
// ray by ray.  A multiple of 4.
constexpr int max_packet_rays = 64;

// Unbounded rays from origin (tmin 0, as the primary rays are), their unit
// directions by component, with what a sphere's test needs of each ray
// alone, and their nearest-hit searches in progress.  The arrays run to
// count rounded up to 4; the lanes past count repeat the first ray.
struct ray_packet {
    vec3 origin;
    int count;
    alignas(16) float dx[max_packet_rays];
    alignas(16) float dy[max_packet_rays];
    alignas(16) float dz[max_packet_rays];
    alignas(16) float four_a[max_packet_rays];         // 4 (d . d)
    alignas(16) float inverse_two_a[max_packet_rays];  // 1 / (2 (d . d))
    // The nearest hit so far: t and the object's slot, infinity and
    // no_packet_hit before any.  Written through take_packet_hits.
    alignas(16) float best_t[max_packet_rays];
    alignas(16) int32_t best_object[max_packet_rays];
    // The candidates left for finish_packet_hit to test ray by ray (the
    // kinds without a packet slot), in the list's order; or, when the
    // block's list is not tested (search_alone), the block whose search
    // each ray makes alone.
    int left[longest_tested_list];
    int left_count;
    int search_alone;
    const block_candidates *block;
    // Each ray's nearest hit once finished (finish_packet_hit).
    hit_record hits[max_packet_rays];
};

// Four shadow rays, each from its own origin along its own unit
// direction, from t = 0 to its own tmax, any hit answering each (as a
// ray with any_hit set): the rays from four points toward one light.
struct shadow_rays {
    alignas(16) float ox[4];
    alignas(16) float oy[4];
    alignas(16) float oz[4];
    alignas(16) float dx[4];
    alignas(16) float dy[4];
    alignas(16) float dz[4];
    alignas(16) float tmax[4];
};

// best_object of a ray that hit nothing yet: above every slot, so the
// first hit is taken as take_hit takes it.
constexpr int32_t no_packet_hit = 0x7FFFFFFF;

// Starts an empty packet of rays from origin.
void begin_ray_packet(ray_packet *packet, const vec3 &origin);
// Adds the ray of unit direction d; at most max_packet_rays.
void add_packet_ray(ray_packet *packet, const vec3 &d);

// Fills an empty packet with the primary rays of the view through the points of
// the grid's plane in columns x[0 .. columns - 1] by rows y[0 .. rows -
// 1] (grid units), row after row: the directions primary_ray_direction_at
// makes, bit for bit, each column's and row's offset worked out once.
// At most max_packet_rays; the packet's origin must be the view's eye.
void add_view_rays(ray_packet *packet, const frame_view *view, const float *x, int columns,
                   const float *y, int rows);

// Starts the searches of the packet's rays among the block's candidates,
// as find_nearest_hit(r, -1, block, ...) searches each: with the block's
// list tested (tests_block_list), the candidates of kinds with a packet
// slot over all the rays at once, one after another; the rest is left to
// finish_packet_hit, for the rays whose hits are asked for.
void find_packet_hits(ray_packet *packet, const block_candidates *block);
// Finishes the search of ray n: the candidates left tested with it alone
// (or its whole search, when the list is not tested).  Returns 1 when it
// hit something, with packet->hits[n] as find_nearest_hit leaves its
// record (object, t, point, normal, mat); 0 when it hit nothing.
int finish_packet_hit(ray_packet *packet, int n);

// Takes the hits of object k for rays first .. first + 3, at distances t
// where mask is set, into their searches as take_hit does: a strictly
// nearer hit, or one as near from a lower slot.
inline void take_packet_hits(ray_packet *packet, int first, __m128 t, __m128 mask, int k)
{
    const __m128 best = _mm_load_ps(&packet->best_t[first]);
    const __m128i best_object =
        _mm_load_si128(reinterpret_cast<const __m128i *>(&packet->best_object[first]));
    const __m128i object = _mm_set1_epi32(k);
    const __m128 lower_slot = _mm_castsi128_ps(_mm_cmplt_epi32(object, best_object));
    const __m128 take = _mm_and_ps(
        mask, _mm_or_ps(_mm_cmplt_ps(t, best), _mm_and_ps(_mm_cmpeq_ps(t, best), lower_slot)));
    _mm_store_ps(&packet->best_t[first], _mm_or_ps(_mm_and_ps(take, t), _mm_andnot_ps(take, best)));
    const __m128i take_i = _mm_castps_si128(take);
    _mm_store_si128(
        reinterpret_cast<__m128i *>(&packet->best_object[first]),
        _mm_or_si128(_mm_and_si128(take_i, object), _mm_andnot_si128(take_i, best_object)));
}
