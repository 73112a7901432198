// The nearest hit of a ray among a block's candidates or in the whole
// scene.

#include "trace/nearest_hit.h"

#include "trace/primitives.h"
#include "trace/spatial_index.h"

// Tests one candidate with the ray unless it is the excluded object.
static inline void test_candidate(const ray *r, int k, int excluded, nearest_search *search)
{
    if (k == excluded) return;
    const scene_object *obj = &object_pool[k];
    if (obj->kind->intersect(r, obj, search->trial)) take_hit(search, k);
}

int tests_block_list(const block_candidates *block)
{
    return block && !block->whole_scene && block->object_count <= longest_tested_list;
}

int find_nearest_hit(const ray *r, int excluded, const block_candidates *block, hit_record *hit)
{
    hit_record spare;
    nearest_search search{0, hit, &spare};

    if (tests_block_list(block)) {
        for (int i = 0; i < block->object_count; i++) {
            test_candidate(r, block->objects[i], excluded, &search);
        }
    } else {
        search_index(r, excluded, &search);
        for (int k = 0; k < object_count; k++) {
            test_candidate(r, k, excluded, &search);
        }
    }
    if (!search.found) return 0;
    if (search.best != hit) *hit = *search.best;
    complete_nearest_hit(r, hit);
    return 1;
}

void complete_nearest_hit(const ray *r, hit_record *hit)
{
    const scene_object *obj = &object_pool[hit->object];
    hit->mat = obj->material;
    hit->point = ray_point(r, hit->t);
    obj->kind->surface_normal(obj, hit);
    // Surfaces are lit on the side they are seen from: a plane, disc or
    // triangle whose normal points away from the viewer is shaded with the
    // normal turned toward it, not drawn black.
    if (vdot(hit->normal, r->direction) > 0) hit->normal = vscale(hit->normal, -1);
}
