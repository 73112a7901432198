// Rays from one origin searched together, candidate after candidate.

#include "trace/ray_packet.h"

#include <cmath>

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

// Ray n of the packet as the intersect slots take it.
static ray packet_ray(const ray_packet *packet, int n)
{
    return unbounded_ray(packet->origin, vec3{packet->dx[n], packet->dy[n], packet->dz[n]});
}

// Tests object k with every ray of the packet through its kind's own
// intersect slot, taking hits as take_hit does.
static void test_rays_one_by_one(ray_packet *packet, const scene_object *obj, int k)
{
    hit_record trial;
    for (int n = 0; n < packet->count; n++) {
        const ray r = packet_ray(packet, n);
        if (!obj->kind->intersect(&r, obj, &trial)) continue;
        const float best = packet->best_t[n];
        if (best > trial.t || (best == trial.t && k < packet->best_object[n])) {
            packet->hits[n] = trial;
            packet->best_t[n] = trial.t;
            packet->best_object[n] = k;
        }
    }
}

void find_packet_hits(ray_packet *packet, const block_candidates *block, int found[])
{
    const int count = packet->count;
    if (!tests_block_list(block)) {
        for (int n = 0; n < count; n++) {
            const ray r = packet_ray(packet, n);
            found[n] = find_nearest_hit(&r, -1, block, &packet->hits[n]);
        }
        return;
    }
    // The lanes past the last ray repeat the first, so every lane of the
    // last four holds a ray with a finite answer.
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
            test_rays_one_by_one(packet, obj, k);
        }
    }
    for (int n = 0; n < count; n++) {
        found[n] = packet->best_object[n] != no_packet_hit;
        if (!found[n]) continue;
        hit_record *hit = &packet->hits[n];
        hit->object = packet->best_object[n];
        hit->t = packet->best_t[n];
        const ray r = packet_ray(packet, n);
        complete_nearest_hit(&r, hit);
    }
}
