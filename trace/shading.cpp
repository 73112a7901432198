// Shading of hits: up to four point lights with hard shadows, the shadow
// signature that lets the reconstruction split blocks at shadow edges,
// mirror reflection and distance fog.

#include "trace/shading.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "scene/settings.h"
#include "scene/vec.h"
#include "trace/nearest_hit.h"
#include "trace/primary.h"
#include "trace/check.h"
#include "trace/primitives.h"
#include "trace/ray_packet.h"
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

// The object that the shadow and mirror rays leaving a hit on object k
// skip: k, unless its kind may meet itself again (a mesh), or -1.
static int skipped_leaving(int k)
{
    return object_pool[k].kind->shape & shape_self_occluding ? -1 : k;
}

static int leaving_skips(const hit_record *hit) { return skipped_leaving(hit->object); }

// The list the shadow ray toward light slot i of a hit on object `index`
// at path level `level` tests: a cell's list of the object (a primary hit
// in a cell traced at the pixels, with lists: block->cell->listed), the
// kept list of the object (a primary hit, with lists), or the block's
// direct occluders (a primary hit whose block gathered them); null for
// none, when every direct object is tested.  *search_index is set when
// the ray searches the spatial index too (no list of the object).
static inline const int *shadow_ray_list(const frame_view *view, block_candidates *block, int lists,
                                         int level, int index, int i, int *count, int *search_index)
{
    const int *direct = nullptr;
    *count = 0;
    *search_index = 1;
    if (block && level == 0 && block->cell && block->cell->listed) {
        direct = cell_occluders(block->cell, index, i, count);
    } else if (block && level == 0 && lists) {
        direct =
            kept_occluders(&block->shadow_lists, view->eye, view->index_shadows, index, i, count);
    }
    if (direct) {
        *search_index = 0;
    } else if (block && block->occluders_gathered && level == 0) {
        direct = block->occluders[i];
        *count = block->occluder_count[i];
    }
    return direct;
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
            int direct_count, search_index;
            const int *direct =
                shadow_ray_list(view, block, lists, level, index, i, &direct_count, &search_index);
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

// ------------------------------------------ four pixels of a cell at once

// Shadow ray n of four, as a kind's intersect slot takes it.
static ray lane_ray(const shadow_rays *rays, int n)
{
    return ray{vec3{rays->ox[n], rays->oy[n], rays->oz[n]},
               vec3{rays->dx[n], rays->dy[n], rays->dz[n]}, 0, rays->tmax[n], 1};
}

// Which of the lanes (bits) of four shadow rays meet one of the objects
// of a list (every direct object when it is null): the lanes test it
// together, an object at a time, each lane skipping its own shaded object
// (skips), until every lane is blocked or the list is done; then, with
// search_index, the lanes left search the spatial index one by one.
static int lanes_blocked(const frame_view *view, const int *list, int count, int search_index,
                         int lanes, __m128i skips, const int skipped[4], const shadow_rays *rays)
{
    int open = lanes;
    if (!list) count = object_count;
    for (int j = 0; j < count && open; j++) {
        const int k = list ? list[j] : j;
        const int meeting =
            open & ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(skips, _mm_set1_epi32(k))));
        if (!meeting) continue;
        const scene_object *obj = &object_pool[k];
        if (obj->kind->packet_occludes) {
            open &= ~(obj->kind->packet_occludes(rays, obj) & meeting);
            continue;
        }
        for (int n = 0; n < 4; n++) {
            if (!(meeting >> n & 1)) continue;
            const ray shadow = lane_ray(rays, n);
            hit_record hit;
            if (obj->kind->intersect(&shadow, obj, &hit)) open &= ~(1 << n);
        }
    }
    // With no indexed objects the search finds none.
    if (search_index && view->index_shadows && aux_object_count > aux_base) {
        for (int n = 0; n < 4; n++) {
            if (!(open >> n & 1)) continue;
            const ray shadow = lane_ray(rays, n);
            if (find_index_occluders(
                    &shadow, skipped[n], 0, [](int, void *) {}, nullptr))
                open &= ~(1 << n);
        }
    }
    return lanes & ~open;
}

// Which of the lanes (bits) lie in the shadow of light slot i: rays[] from
// each lane's point toward the light.  Lanes whose hits' objects test the
// same list test it together: every lane when there are no lists by
// object, else the lanes that hit one object.
static int cell_lanes_blocked(const frame_view *view, block_candidates *block, int i, int lanes,
                              const int index[4], const int skipped[4], const shadow_rays *rays)
{
    const int lists = view->pixel_edges && occluder_lists_pay(view->index_shadows);
    const __m128i skips = _mm_setr_epi32(skipped[0], skipped[1], skipped[2], skipped[3]);
    int blocked = 0;
    while (lanes) {
        const int first = __builtin_ctz(static_cast<unsigned>(lanes));
        int count, search_index;
        const int *list =
            shadow_ray_list(view, block, lists, 0, index[first], i, &count, &search_index);
        int group = lanes;
        if (block->cell->listed || lists) {
            for (int n = first + 1; n < 4; n++) {
                if (index[n] != index[first]) group &= ~(1 << n);
            }
        }
        lanes &= ~group;
        blocked |= lanes_blocked(view, list, count, search_index, group, skips, skipped, rays);
    }
    return blocked;
}

// Lanes of a where mask is set, of b elsewhere.
static inline __m128 pick(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// The lanes whose bits are set in `lanes`, as a mask of four floats.
static inline __m128 lane_mask(int lanes)
{
    return _mm_castsi128_ps(_mm_cmpgt_epi32(
        _mm_and_si128(_mm_set1_epi32(lanes), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128()));
}

void set_hit_lane(hit_lanes *hits, int n, const hit_record *hit)
{
    hits->px[n] = hit->point.x;
    hits->py[n] = hit->point.y;
    hits->pz[n] = hit->point.z;
    hits->nx[n] = hit->normal.x;
    hits->ny[n] = hit->normal.y;
    hits->nz[n] = hit->normal.z;
    hits->t[n] = hit->t;
    hits->object[n] = hit->object;
    hits->u[n] = hit->u;
    hits->v[n] = hit->v;
    hits->lanes |= 1 << n;
}

void plain_shade_cell(const frame_view *view, const hit_lanes *hits, block_candidates *block,
                      lane_colours *out)
{
    CHECK(block && block->cell);
    CHECK_EQ(reflection_depth, 0);
    const cell_shadows *cell = block->cell;
    const int used = hits->lanes;
    if (!used) return;
    // A lane without a hit repeats the first that has one.  The lanes are
    // gathered value by value: a vector load of values stored one by one
    // waits for the stores.
    const int first = __builtin_ctz(static_cast<unsigned>(used));
    int lane[4], index[4], skipped[4];
    const material *mat[4];
    int known = 0;  // lanes that hit the object the cell's corners agree on
    for (int n = 0; n < 4; n++) {
        lane[n] = used >> n & 1 ? n : first;
        index[n] = hits->object[lane[n]];
        const scene_object *obj = &object_pool[index[n]];
        skipped[n] = skipped_leaving(index[n]);
        mat[n] = obj->material;
        if (index[n] == cell->known_object) known |= 1 << n;
    }
    const auto gather = [&lane](const float *v) {
        return _mm_setr_ps(v[lane[0]], v[lane[1]], v[lane[2]], v[lane[3]]);
    };
    const __m128 point_x = gather(hits->px), point_y = gather(hits->py), point_z = gather(hits->pz);
    const __m128 normal_x = gather(hits->nx), normal_y = gather(hits->ny),
                 normal_z = gather(hits->nz);
    const __m128 distance_t = gather(hits->t), zero = _mm_setzero_ps();
    // leaving_clearance of each lane: std::max keeps the first of equals.
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 largest =
        _mm_max_ps(_mm_andnot_ps(sign, point_z),
                   _mm_max_ps(_mm_andnot_ps(sign, point_y), _mm_andnot_ps(sign, point_x)));
    const __m128 clear = _mm_mul_ps(_mm_set1_ps(4e-6f), _mm_add_ps(largest, distance_t));

    // gather_light's steps for a primary hit in a cell, lane by lane: first
    // every light's direction and distance, which do not wait on each
    // other, then the shadow rays, then the light received.
    __m128 dir_x[shading_lights], dir_y[shading_lights], dir_z[shading_lights];
    __m128 distance[shading_lights], weight[shading_lights];
    int live[shading_lights];
    for (int i = 0; i < shading_lights; i++) {
        const light *lamp = light_slots[i];
        live[i] = 0;
        if (!lamp) continue;
        const __m128 to_x = _mm_sub_ps(_mm_set1_ps(lamp->position.x), point_x);
        const __m128 to_y = _mm_sub_ps(_mm_set1_ps(lamp->position.y), point_y);
        const __m128 to_z = _mm_sub_ps(_mm_set1_ps(lamp->position.z), point_z);
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(to_x, to_x), _mm_mul_ps(to_y, to_y)),
                                     _mm_mul_ps(to_z, to_z));
        const __m128 d = _mm_sqrt_ps(d2);
        dir_x[i] = _mm_div_ps(to_x, d);
        dir_y[i] = _mm_div_ps(to_y, d);
        dir_z[i] = _mm_div_ps(to_z, d);
        distance[i] = d;
        const __m128 facing =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(normal_x, dir_x[i]), _mm_mul_ps(normal_y, dir_y[i])),
                       _mm_mul_ps(normal_z, dir_z[i]));
        weight[i] = _mm_div_ps(facing, d2);
        // Beyond the light's reach, or at the light itself, nothing; a
        // light behind the surface adds nothing either (a facing that is
        // not a number goes on, as in gather_light).
        live[i] = used &
                  _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(_mm_set1_ps(lamp->maxdist), d2),
                                             _mm_cmpgt_ps(d, zero))) &
                  ~_mm_movemask_ps(_mm_cmple_ps(facing, zero));
    }
    __m128 received_x = zero, received_y = zero, received_z = zero;
    for (int i = 0; i < shading_lights; i++) {
        if (!live[i]) continue;
        int blocked = 0, tested = live[i];
        if (cell->known_occluder[i] != unknown_occluder) {
            tested &= ~known;
            if (cell->known_occluder[i] >= 0) blocked = live[i] & known;
        }
        if (tested) {
            shadow_rays rays;
            _mm_store_ps(rays.ox, _mm_add_ps(point_x, _mm_mul_ps(dir_x[i], clear)));
            _mm_store_ps(rays.oy, _mm_add_ps(point_y, _mm_mul_ps(dir_y[i], clear)));
            _mm_store_ps(rays.oz, _mm_add_ps(point_z, _mm_mul_ps(dir_z[i], clear)));
            _mm_store_ps(rays.dx, dir_x[i]);
            _mm_store_ps(rays.dy, dir_y[i]);
            _mm_store_ps(rays.dz, dir_z[i]);
            _mm_store_ps(rays.tmax, _mm_sub_ps(distance[i], clear));
            blocked |= cell_lanes_blocked(view, block, i, tested, index, skipped, &rays);
        }
        const int lit = live[i] & ~blocked;
        if (!lit) continue;
        const light *lamp = light_slots[i];
        const __m128 on = lane_mask(lit), c = weight[i];
        received_x =
            pick(on, _mm_add_ps(received_x, _mm_mul_ps(_mm_set1_ps(lamp->color.x), c)), received_x);
        received_y =
            pick(on, _mm_add_ps(received_y, _mm_mul_ps(_mm_set1_ps(lamp->color.y), c)), received_y);
        received_z =
            pick(on, _mm_add_ps(received_z, _mm_mul_ps(_mm_set1_ps(lamp->color.z), c)), received_z);
    }

    // The material's colour lit, then apply_fog: weight (t - fog_start) *
    // fog_scale, 1 unless at most 1; none for hits nearer than fog_start.
    const __m128 w =
        _mm_setr_ps(mat[0]->self_ilum, mat[1]->self_ilum, mat[2]->self_ilum, mat[3]->self_ilum);
    const __m128 one = _mm_set1_ps(1), unlit = _mm_sub_ps(one, w);
    __m128 colour[3] = {
        _mm_mul_ps(_mm_add_ps(unlit, _mm_mul_ps(w, received_x)),
                   _mm_setr_ps(mat[0]->color.x, mat[1]->color.x, mat[2]->color.x, mat[3]->color.x)),
        _mm_mul_ps(_mm_add_ps(unlit, _mm_mul_ps(w, received_y)),
                   _mm_setr_ps(mat[0]->color.y, mat[1]->color.y, mat[2]->color.y, mat[3]->color.y)),
        _mm_mul_ps(
            _mm_add_ps(unlit, _mm_mul_ps(w, received_z)),
            _mm_setr_ps(mat[0]->color.z, mat[1]->color.z, mat[2]->color.z, mat[3]->color.z))};
    __m128 fog[3] = {zero, zero, zero};
    const __m128 fogged = _mm_cmpge_ps(distance_t, _mm_set1_ps(view->fog_start));
    if (_mm_movemask_ps(fogged)) {
        __m128 f = _mm_mul_ps(_mm_sub_ps(distance_t, _mm_set1_ps(view->fog_start)),
                              _mm_set1_ps(view->fog_scale));
        f = pick(_mm_cmple_ps(f, one), f, one);
        const __m128 keep = _mm_sub_ps(one, f);
        const float fog_colour[3] = {view->fog_color.x, view->fog_color.y, view->fog_color.z};
        for (int c = 0; c < 3; c++) {
            colour[c] = pick(fogged, _mm_mul_ps(colour[c], keep), colour[c]);
            fog[c] =
                pick(fogged,
                     _mm_add_ps(_mm_mul_ps(zero, keep), _mm_mul_ps(f, _mm_set1_ps(fog_colour[c]))),
                     zero);
        }
    }
    // Untextured lanes show their colour plus fog.
    int textured = 0;
    for (int n = 0; n < 4; n++) {
        if ((used >> n & 1) && mat[n]->texture) textured |= 1 << n;
    }
    const int summed = used & ~textured;
    if (summed) {
        _mm_store_ps(out->red, _mm_add_ps(colour[0], fog[0]));
        _mm_store_ps(out->green, _mm_add_ps(colour[1], fog[1]));
        _mm_store_ps(out->blue, _mm_add_ps(colour[2], fog[2]));
        out->summed |= summed;
    }
    if (!textured) return;
    alignas(16) float out_colour[3][4], out_fog[3][4];
    for (int c = 0; c < 3; c++) {
        _mm_store_ps(out_colour[c], colour[c]);
        _mm_store_ps(out_fog[c], fog[c]);
    }
    for (int n = 0; n < 4; n++) {
        if (!(textured >> n & 1)) continue;
        sample *s = &out->s[n];
        s->identity = static_cast<uint32_t>(index[n]);
        s->occluder_count = 0;
        s->path_length = 0;
        s->u = hits->u[n];
        s->v = hits->v[n];
        s->texels = mat[n]->texture;
        s->texture_id = mat[n]->texture_id;
        s->color = vec3{out_colour[0][n], out_colour[1][n], out_colour[2][n]};
        s->fog = vec3{out_fog[0][n], out_fog[1][n], out_fog[2][n]};
    }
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
