// Shading of hits: up to four point lights with hard shadows, the shadow
// signature that lets the reconstruction split blocks at shadow edges,
// mirror reflection and distance fog.

#include "trace/shading.h"

#include <algorithm>
#include <cmath>

#include "scene/settings.h"
#include "scene/vec.h"
#include "trace/nearest_hit.h"
#include "trace/primary.h"
#include "trace/primitives.h"
#include "trace/spatial_index.h"
#include "trace/view.h"

thread_local int reflection_depth = 0;

// The path of the point being traced on this thread (its sample's
// levels), or null outside trace_point: the shading records there what
// each level's rays meet.
static thread_local sample *path_sample = nullptr;

// Fills path level `level` of the point being traced: the object hit (-1
// for none), where, and no occluders yet.
static void record_path_hit(int level, int object, const vec3 *point)
{
    if (!path_sample || level >= max_path_levels) return;
    path_hit *h = &path_sample->path[level];
    h->object = object;
    h->point = object >= 0 ? *point : vec3{0, 0, 0};
    for (int i = 0; i < shading_lights; i++) h->light_occluder[i] = -1;
    if (path_sample->path_length < level + 1) path_sample->path_length = level + 1;
}

void begin_path(sample *s, int object, const vec3 *point)
{
    path_sample = s;
    s->path_length = 0;
    record_path_hit(0, object, point);
}

void end_path() { path_sample = nullptr; }

// What an occluder found in the spatial index changes: the sample's
// occluders, the signature and the first occluder found.
struct index_occlusion {
    sample *s;
    uint8_t *signature;
    int first;
};

static void record_index_occluder(int k, void *context)
{
    index_occlusion *found = static_cast<index_occlusion *>(context);
    add_sample_occluder(found->s, k);
    *found->signature = static_cast<uint8_t>(*found->signature + k);
    if (found->first < 0) found->first = k;
}

// Shadow test of one light: a ray from point along the unit direction to
// the light, distance away, against the whole scene: the direct objects
// in slot order (those of direct[0 .. direct_count - 1], in slot order,
// when given: a list that holds every direct object that may block the
// ray) and then, with index_shadows on, the indexed objects
// through the spatial index (in an order that depends on the ray alone;
// left out when search_index is 0: the list holds the indexed objects
// that may block the ray too).
// So the result depends on the point alone, not on the block that traced
// it.  The object index is skipped (the shaded one, or -1).  An object hit strictly
// nearer than the light occludes: it goes into the signature and the
// sample's occluders.  Stops at the first occluder unless every_occluder
// is set.  Returns the first occluder found, or -1 when the light is not
// blocked.
static int shadow_test(const frame_view *view, const vec3 *point, const vec3 *direction,
                       float distance, int index, const int *direct, int direct_count,
                       int search_index, sample *s, uint8_t *signature, int every_occluder)
{
    ray shadow{*point, *direction, 0, distance, 1};
    int first = -1;
    const int count = direct ? direct_count : object_count;
    for (int i = 0; i < count; i++) {
        const int k = direct ? direct[i] : i;
        if (k == index) continue;
        const scene_object *obj = &object_pool[k];
        hit_record hit;
        if (!obj->kind->intersect(&shadow, obj, &hit)) continue;
        add_sample_occluder(s, k);
        *signature = static_cast<uint8_t>(*signature + k);
        if (first < 0) first = k;
        if (!every_occluder) break;
    }
    if (search_index && view->index_shadows && (every_occluder || first < 0)) {
        index_occlusion found{s, signature, first};
        find_index_occluders(&shadow, index, every_occluder, record_index_occluder, &found);
        first = found.first;
    }
    return first;
}

// How far from a surface point a ray that leaves it starts: a shadow ray
// toward its light, and a mirror ray when it meets something nearer.  The
// hit point is known only to some units in the last place of the sum of
// its largest coordinate and its distance t from the ray's origin (unit
// directions), so it may lie a hair behind its surface; a ray started
// right at it could then meet the surface it leaves, where that surface
// goes on in another object (the neighbour of a mesh triangle past their
// shared edge): a dotted line along the edge, of shadow or of the mirror
// seeing itself.  Such meetings lie within 3e-7 of that scale, even for
// rays that graze the surface at a degree; four millionths (some sixty
// units in the last place) clear them with a margin and stay far below
// what a pixel spans there.  An object nearer than that to the point is
// not seen from it.
static float leaving_clearance(const hit_record *hit)
{
    const vec3 &p = hit->point;
    return 4e-6f * (std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}) + hit->t);
}

// The object that the shadow and mirror rays leaving a hit skip: the one
// hit, unless its kind may meet itself again (a mesh), or -1.
static int leaving_skips(const hit_record *hit)
{
    const scene_object *obj = &object_pool[hit->object];
    return obj->kind->shape & shape_self_occluding ? -1 : hit->object;
}

// The common start of both shadings: the sample's identity, texture and
// coordinates (the hit's u and v), then the light of slots 0..3 summed into *received.  A
// light is skipped whole when maxdist is not greater than its squared
// distance, and so is one at the point itself (distance 0, no direction).
// The shadow test runs before the facing test, so a light behind the
// surface still records its occluders (not for a cell's pixels, whose
// shadow rays test the cell's lists: block->cell).  An unblocked light
// facing the surface adds color * (N . L) / d^2 with N as given (not
// normalised) and L unit.  Plain shading (reflective 0) stops each shadow
// test at its first occluder and ORs the running signature into the
// identity's high byte for every blocked light (materials with shadow_ids
// only); reflective shading counts every occluder and marks the identity
// itself.  Ends with the lit colour in s->color.
static void gather_light(const frame_view *view, const hit_record *hit, block_candidates *block,
                         sample *s, vec3 *received, uint8_t *signature, int reflective)
{
    const vec3 *point = &hit->point;
    const material *mat = hit->mat;
    const int index = hit->object;
    s->identity = static_cast<uint32_t>(index);
    s->occluder_count = 0;
    s->u = hit->u;
    s->v = hit->v;
    s->texels = mat->texture;
    s->texture_id = mat->texture_id;
    *received = vec3{0, 0, 0};
    *signature = 0;
    const int level = reflection_depth - (reflective ? 1 : 0);
    path_hit *path =
        path_sample && level < path_sample->path_length ? &path_sample->path[level] : nullptr;
    const float clearance = leaving_clearance(hit);
    const int skipped = leaving_skips(hit);
    // The grid's points use the lists where the edge cells gather them
    // anyway: on their own they cost about what they save.
    const int lists = view->pixel_edges && occluder_lists_pay(view->index_shadows);

    for (int i = 0; i < shading_lights; i++) {
        const light *lamp = light_slots[i];
        if (!lamp) continue;
        vec3 to_light = vsub(lamp->position, *point);
        float d2 = vdot(to_light, to_light);
        if (!(lamp->maxdist > d2)) continue;
        float d = std::sqrt(d2);
        if (!(d > 0)) continue;
        vec3 dir = vec3{to_light.x / d, to_light.y / d, to_light.z / d};
        const int for_cell = block && block->cell && level == 0;
        // A pixel's colour alone: a light behind the surface adds nothing,
        // shadowed or not.
        if (for_cell && vdot(hit->normal, dir) <= 0) {
            if (path) path->light_occluder[i] = -1;
            continue;
        }
        int blocker;
        if (for_cell && !reflective && index == block->cell->known_object &&
            block->cell->known_occluder[i] != unknown_occluder) {
            blocker = block->cell->known_occluder[i];
            if (blocker >= 0) {
                add_sample_occluder(s, blocker);
                *signature = static_cast<uint8_t>(*signature + blocker);
            }
        } else {
            const int *direct = nullptr;
            int direct_count = 0, search_index = 1;
            if (for_cell && block->cell->listed) {
                direct = cell_occluders(block->cell, index, i, &direct_count);
            } else if (block && level == 0 && lists) {
                direct = kept_occluders(&block->shadow_lists, view->eye, view->index_shadows, index,
                                        i, &direct_count);
            }
            if (direct) {
                search_index = 0;
            } else if (block && block->occluders_gathered && level == 0) {
                direct = block->occluders[i];
                direct_count = block->occluder_count[i];
            }
            vec3 start = vadd(*point, vscale(dir, clearance));
            blocker = shadow_test(view, &start, &dir, d - clearance, skipped, direct, direct_count,
                                  search_index, s, signature, reflective);
        }
        if (path) path->light_occluder[i] = blocker;
        if (blocker >= 0) {
            if (!reflective && mat->shadow_ids) {
                s->identity |= static_cast<uint32_t>(*signature) << 24;
            }
            continue;
        }
        float c = vdot(hit->normal, dir);
        if (c <= 0) continue;
        c = c / d2;
        received->x += lamp->color.x * c;
        received->y += lamp->color.y * c;
        received->z += lamp->color.z * c;
    }

    float w = mat->self_ilum;
    s->color =
        vec3{((1 - w) + w * received->x) * mat->color.x, ((1 - w) + w * received->y) * mat->color.y,
             ((1 - w) + w * received->z) * mat->color.z};
}

// Blends a sample toward the fog colour by its hit distance t: weight
// (t - fog_start) * fog_scale, taken as 1 unless it is at most 1 (so also
// when it is not a number).  Hits nearer than fog_start are left alone.
static void apply_fog(const frame_view *view, sample *s, float t)
{
    if (!(t >= view->fog_start)) return;
    float f = (t - view->fog_start) * view->fog_scale;
    if (!(f <= 1)) f = 1;
    float keep = 1 - f;
    s->color = vscale(s->color, keep);
    s->fog = vec3{s->fog.x * keep + f * view->fog_color.x, s->fog.y * keep + f * view->fog_color.y,
                  s->fog.z * keep + f * view->fog_color.z};
}

// Lit colour with hard shadows (each light's test stops at its first
// occluder), no additive term, then fog.
void plain_shade(const frame_view *view, hit_record *hit, const vec3 *, block_candidates *block,
                 sample *s)
{
    vec3 received;
    uint8_t signature;
    gather_light(view, hit, block, s, &received, &signature, 0);
    s->fog = vec3{0, 0, 0};
    apply_fog(view, s, hit->t);
}

// Lit colour as plain_shade, but every occluder of every light enters the
// signature; then one mirror ray, whose colour goes into the additive fog
// term weighted by reflect, by the viewing angle (0.4 head-on, 0 edge-on)
// and by 1 / the depth of this surface in the reflection chain.  The
// mirror direction is the incident ray's direction reflected about the
// normal, so a mirror seen in a mirror reflects the way it faces that ray.
// Normalises hit->normal in place.  The signature, with what the mirror
// sees folded in, marks the identity for materials with shadow_ids.
void reflective_shade(const frame_view *view, hit_record *hit, const vec3 *incident,
                      block_candidates *block, sample *s)
{
    const material *mat = hit->mat;
    vec3 *normal = &hit->normal;
    reflection_depth++;
    vec3 received;
    uint8_t signature;
    gather_light(view, hit, block, s, &received, &signature, 1);

    vec3 in = *incident;
    vnormalise(&in);
    vec3 q = {0, 0, 0};
    float weight = 0;
    // A surface without a usable normal (a triangle given none) has no
    // mirror direction: it reflects nothing rather than tracing a ray of
    // non-numbers.
    float length2 = vdot(*normal, *normal);
    if (length2 > 0 && std::isfinite(length2)) {
        vnormalise(normal);
        float a = 2 * vdot(in, *normal);
        vec3 mirror = vec3{in.x - a * normal->x, in.y - a * normal->y, in.z - a * normal->z};
        weight = -a / 5;
        if (weight < 0) weight = 0;

        ray reflected = unbounded_ray(hit->point, mirror);
        int seen = leaving_skips(hit);
        trace_reflection(view, &q, &reflected, &seen, &signature, leaving_clearance(hit));
    }

    weight = weight / static_cast<float>(reflection_depth);
    s->fog =
        vec3{mat->reflect * q.x * weight, mat->reflect * q.y * weight, mat->reflect * q.z * weight};
    reflection_depth--;
    if (mat->shadow_ids) s->identity |= static_cast<uint32_t>(signature) << 24;
    apply_fog(view, s, hit->t);
}

// Traces one mirror ray and returns its resolved colour in *q: the surface's colour with its nearest texel plus its fog
// term, or the fog colour when the ray leaves the scene.  At the deepest
// level the mirror reflects black and nothing else changes.  The object the
// ray leaves (*index on entry) is never hit; on return *index is the object
// hit, 0 for a miss.  The signature folds in the seen identity's object
// byte and shadow byte (nothing for a miss), weighted and after the bytes
// folded so far: with a plain sum, a mirror seeing an object and a mirror
// seeing a chain of mirrors whose bytes add up the same would look alike
// to the block walk, which would then not split between them.  A hit
// nearer than clearance is the surface the ray leaves, met again past an
// edge it shares with a neighbour: the search goes on from there (only
// then, so every other mirror ray is traced from the point itself).
void trace_reflection(const frame_view *view, vec3 *q, const ray *r, int *index, uint8_t *signature,
                      float clearance)
{
    if (reflection_depth >= max_reflection_depth) {
        *q = vec3{0, 0, 0};
        return;
    }
    sample seen_sample;
    sample *e = &seen_sample;

    hit_record hit;
    int found = find_nearest_hit(r, *index, nullptr, &hit);
    if (found && hit.t < clearance) {
        ray onward = *r;
        onward.origin = ray_point(r, clearance);
        found = find_nearest_hit(&onward, *index, nullptr, &hit);
        hit.t += clearance;  // from the mirror, for the fog
    }
    record_path_hit(reflection_depth, found ? hit.object : -1, &hit.point);
    if (found) {
        *index = hit.object;
        const scene_object *obj = &object_pool[hit.object];
        hit.u = hit.v = 0;
        if (hit.mat->texture) obj->kind->texture_coords(obj, &hit);
        obj->shade(view, &hit, &r->direction, nullptr, e);
    } else {
        *index = 0;
        e->texels = nullptr;
        e->fog = view->fog_color;
        e->color = vec3{0, 0, 0};
        e->occluder_count = 0;
        e->identity = 0;
    }
    if (found) {
        *signature = static_cast<uint8_t>(*signature * 13 + (e->identity & 0xFF) * 7 +
                                          (e->identity >> 24) + 1);
    }
    *q = resolve_sample_color(e);
}
