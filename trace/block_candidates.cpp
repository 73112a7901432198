// Block candidates: the objects that may show in a block's pyramid of
// view, and the test of whether a block whose corners agree may still hide
// an object, a shadow edge or something its mirror shows.

#include "trace/block_candidates.h"

#include <algorithm>
#include <cmath>

#include "trace/check.h"
#include "trace/primitives.h"
#include "trace/shading.h"
#include "trace/spatial_index.h"
#include "trace/view.h"

// std::fmax and std::fmin as they are (a number beats a NaN), inline:
// the library's are calls, taken thousands of times a frame by the
// bounds below.
static inline double larger(double a, double b) { return a >= b || b != b ? a : b; }
static inline double smaller(double a, double b) { return a <= b || b != b ? a : b; }

// How far outside a region a ray may pass and still count as meeting it,
// in radians seen from the apex (the region's tests widen it by this times
// the distance).  The intersection tests report hits up to about 0.0007 of
// the distance off an object (a grazing sphere test), far inside this.
static const double angular_slack = 1e-3;
// The slack of the regions that decide whether a block splits: what an
// interior ray may meet that a full trace also shows there (the grazing
// hits that the lists' slack covers show as no more than a pixel's
// sliver).  Shadow volumes widen by the same share of their size.
static const double split_slack = 1e-4;

// ------------------------------------------------------------ geometry

static double distance(const vec3 &a, const vec3 &b)
{
    vec3 d = vsub(a, b);
    return std::sqrt(vdot(d, d));
}

// Distance from a point to the farthest corner of a box.
static double farthest_distance(const vec3 &from, const double lo[3], const double hi[3])
{
    const double f[3] = {from.x, from.y, from.z};
    double sum = 0;
    for (int a = 0; a < 3; a++) {
        double d = larger(std::fabs(lo[a] - f[a]), std::fabs(hi[a] - f[a]));
        sum += d * d;
    }
    return std::sqrt(sum);
}

// Largest (most) of n . (x - from) over a box.
static double box_max_along(const vec3 &n, const vec3 &from, const double lo[3], const double hi[3])
{
    const double nn[3] = {n.x, n.y, n.z};
    double best = 0;
    for (int a = 0; a < 3; a++) best += nn[a] * (nn[a] > 0 ? hi[a] : lo[a]);
    return best - (n.x * static_cast<double>(from.x) + n.y * static_cast<double>(from.y) +
                   n.z * static_cast<double>(from.z));
}

void make_view_pyramid(const vec3 &apex, const vec3 edge[4], float reach, view_pyramid *p)
{
    p->apex = apex;
    vec3 sum{0, 0, 0};
    for (int c = 0; c < 4; c++) {
        p->edge[c] = edge[c];
        sum = vadd(sum, edge[c]);
    }
    vnormalise(&sum);
    p->axis = sum;
    p->reach = reach;
    p->slack = angular_slack;
    p->near_normal = vec3{0, 0, 0};
    p->near_offset = 0;
    for (int c = 0; c < 4; c++) p->start[c] = 0;
    // The corners in turn around the block: (x0, y0), (x1, y0), (x1, y1),
    // (x0, y1); each side plane holds two neighbours.
    static const int around[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 4; i++) {
        vec3 n = vcross(edge[around[i]], edge[around[i + 1]]);
        if (vdot(n, sum) < 0) n = vscale(n, -1);
        float length2 = vdot(n, n);
        // Two edges along one line (a block of no width) bound nothing.
        if (length2 > 0) {
            vnormalise(&n);
        } else {
            n = sum;
        }
        p->side[i] = n;
    }
}

// Whether a closed box may meet the (widened) pyramid.
static int box_meets_pyramid(const double lo[3], const double hi[3], const view_pyramid *p)
{
    const double slack = p->slack * farthest_distance(p->apex, lo, hi);
    for (int i = 0; i < 4; i++) {
        if (box_max_along(p->side[i], p->apex, lo, hi) < -slack) return 0;
    }
    if (std::isfinite(p->reach)) {
        // The nearest of the box along the axis, beyond the cut.
        if (-box_max_along(vscale(p->axis, -1), p->apex, lo, hi) > p->reach + slack) return 0;
    }
    const vec3 &n = p->near_normal;
    if (n.x != 0 || n.y != 0 || n.z != 0) {
        const double beyond = box_max_along(n, p->apex, lo, hi) + vdot(n, p->apex) - p->near_offset;
        if (beyond < -slack * std::sqrt(vdot(n, n))) return 0;
    }
    return 1;
}

// Signed value of the plane function n . x - mov.
static double plane_value(const scene_object *obj, const vec3 &x)
{
    return static_cast<double>(obj->normal.x) * x.x + static_cast<double>(obj->normal.y) * x.y +
           static_cast<double>(obj->normal.z) * x.z - obj->mov;
}

// Whether the plane of an object with plane fields may meet the pyramid:
// the region is the hull of the points where its edges start and either
// the points where they reach the cut or, without one, the directions of
// the edges; the plane misses it when all of those lie clear on one side.
static int plane_meets_pyramid(const scene_object *obj, const view_pyramid *p)
{
    const double n_length = std::sqrt(vdot(obj->normal, obj->normal));
    if (!(n_length > 0)) return 0;  // never hit
    double farthest = 0;
    vec3 far_end[4];
    const int cut = std::isfinite(p->reach);
    for (int c = 0; c < 4; c++) {
        double length = p->start[c];
        if (cut) {
            double cosine = vdot(p->edge[c], p->axis);
            if (!(cosine > 0)) return 1;
            length = larger(length, p->reach / cosine);
            far_end[c] = vadd(p->apex, vscale(p->edge[c], static_cast<float>(length)));
        }
        farthest = larger(farthest, length);
    }
    const double slack = p->slack * farthest * n_length + 1e-6 * n_length;
    int below = 0, above = 0;
    for (int c = 0; c < 4; c++) {
        const double value =
            plane_value(obj, vadd(p->apex, vscale(p->edge[c], p->start[c]))) / n_length;
        if (value <= slack) below = 1;
        if (value >= -slack) above = 1;
        if (cut) {
            const double at_end = plane_value(obj, far_end[c]) / n_length;
            if (at_end <= slack) below = 1;
            if (at_end >= -slack) above = 1;
        } else {
            // Along the edge without end: it reaches either side it heads to.
            const double heading = vdot(obj->normal, p->edge[c]) / n_length;
            if (heading < p->slack) below = 1;
            if (heading > -p->slack) above = 1;
        }
    }
    return below && above;
}

// The bounds of an object as a box; 0 when they are not all finite.
static int object_box(const scene_object *obj, double lo[3], double hi[3])
{
    lo[0] = obj->min_x;
    lo[1] = obj->min_y;
    lo[2] = obj->min_z;
    hi[0] = obj->max_x;
    hi[1] = obj->max_y;
    hi[2] = obj->max_z;
    for (int a = 0; a < 3; a++) {
        if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) return 0;
    }
    return 1;
}

// Whether the object's bounds are all finite: object_box's answer without
// the box (the capsule search asks it of every object it meets).
static inline int bounds_finite(const scene_object *obj)
{
    return std::isfinite(obj->min_x) && std::isfinite(obj->max_x) && std::isfinite(obj->min_y) &&
           std::isfinite(obj->max_y) && std::isfinite(obj->min_z) && std::isfinite(obj->max_z);
}

// Whether a ball may meet the (widened) pyramid.
static int ball_meets_pyramid(const vec3 &centre, double radius, const view_pyramid *p)
{
    const vec3 off = vsub(centre, p->apex);
    const double slack = p->slack * (std::sqrt(vdot(off, off)) + radius);
    for (int i = 0; i < 4; i++) {
        if (vdot(p->side[i], off) < -(radius + slack)) return 0;
    }
    if (std::isfinite(p->reach) && vdot(p->axis, off) - radius > p->reach + slack) return 0;
    const vec3 &n = p->near_normal;
    const double n_length = std::sqrt(vdot(n, n));
    if (n_length > 0 && vdot(n, centre) - p->near_offset < -(radius + slack) * n_length) return 0;
    return 1;
}

int object_meets_pyramid(const scene_object *obj, const view_pyramid *p)
{
    const object_kind *kind = kind_of_object(obj);
    if (!kind) return 0;
    double lo[3], hi[3];
    if ((kind->shape & shape_ball) && object_box(obj, lo, hi)) {
        return ball_meets_pyramid(obj->center, std::fabs(obj->radius), p);
    }
    if (object_box(obj, lo, hi)) return box_meets_pyramid(lo, hi, p);
    if (kind->shape & shape_plane_fields) return plane_meets_pyramid(obj, p);
    return 1;
}

// The points between a light at a and a ball (b, radius) around a patch
// of surface: the cone from a that touches the ball, and the ball.  Made
// by make_capsule, which works out the rest once.
struct capsule {
    vec3 a, b;
    double radius;
    double axis[3];  // unit, from a toward b
    double length;   // from a to b
    double slope;    // the cone's radius per unit along the axis
    double widen;    // 1 / cosine of the cone's half angle
    double slack;    // for rounding: a thousandth of the length
    int everything;  // the light lies in the ball: anything may block
    // A box around every point ball_meets_capsule takes (a ball of radius
    // 0): the cone from a and the part past b, with their slack.
    double lo[3], hi[3];
};

static capsule make_capsule(const vec3 &light_at, const vec3 &centre, double radius)
{
    capsule c{};
    c.a = light_at;
    c.b = centre;
    c.radius = radius;
    const double d[3] = {double(centre.x) - light_at.x, double(centre.y) - light_at.y,
                         double(centre.z) - light_at.z};
    c.length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    c.slack = split_slack * (c.length + radius) + 1e-6;
    c.everything = !(radius < 0.999 * c.length);
    if (c.everything) return c;
    for (int i = 0; i < 3; i++) c.axis[i] = d[i] / c.length;
    const double sine = radius / c.length;
    const double cosine = std::sqrt(1 - sine * sine);
    c.slope = sine / cosine;
    c.widen = 1 / cosine;
    const double a[3] = {light_at.x, light_at.y, light_at.z};
    const double b[3] = {centre.x, centre.y, centre.z};
    const double around_b = radius + radius * c.widen + 3 * c.slack;
    for (int i = 0; i < 3; i++) {
        c.lo[i] = smaller(a[i] - 2 * c.slack, b[i] - around_b);
        c.hi[i] = larger(a[i] + 2 * c.slack, b[i] + around_b);
    }
    return c;
}

// Whether a ball (centre, r) may meet the light's cone: its distance from
// the axis against the cone's radius where it lies along it, widened for
// rounding.
static int ball_meets_capsule(const double centre[3], double r, const capsule *c)
{
    if (c->everything) return 1;
    const double a[3] = {c->a.x, c->a.y, c->a.z};
    double along = 0, off2 = 0;
    for (int i = 0; i < 3; i++) along += (centre[i] - a[i]) * c->axis[i];
    if (along < -(r + c->slack) || along > c->length + c->radius + r + c->slack) return 0;
    for (int i = 0; i < 3; i++) {
        double d = centre[i] - a[i] - along * c->axis[i];
        off2 += d * d;
    }
    const double reach = smaller(c->length, larger(0.0, along + r));
    const double limit = reach * c->slope + r * c->widen + c->slack;
    return off2 <= limit * limit;
}

// Whether a box may meet the light's cone: its bounding ball does.
static int box_meets_capsule(const double lo[3], const double hi[3], const capsule *c)
{
    double centre[3], half2 = 0;
    for (int i = 0; i < 3; i++) {
        centre[i] = 0.5 * (lo[i] + hi[i]);
        half2 += 0.25 * (hi[i] - lo[i]) * (hi[i] - lo[i]);
    }
    return ball_meets_capsule(centre, std::sqrt(half2), c);
}

// Whether an object may block a shadow ray from a point of the ball
// (b, radius) to the light at a: a plane only when part of the ball lies
// on its other side from the light.
static int object_meets_capsule(const scene_object *obj, const capsule *c)
{
    const object_kind *kind = kind_of_object(obj);
    if (!kind) return 0;
    double lo[3], hi[3];
    if ((kind->shape & shape_ball) && bounds_finite(obj)) {
        const double centre[3] = {obj->center.x, obj->center.y, obj->center.z};
        return ball_meets_capsule(centre, std::fabs(obj->radius), c);
    }
    if (object_box(obj, lo, hi)) return box_meets_capsule(lo, hi, c);
    if (!(kind->shape & shape_plane_fields)) return 1;
    const double n_length = std::sqrt(vdot(obj->normal, obj->normal));
    if (!(n_length > 0)) return 0;
    const double at_light = plane_value(obj, c->a) / n_length;
    const double at_ball = plane_value(obj, c->b) / n_length;
    const double clear = c->radius * (1 + 1e-3) + 1e-6;
    if (at_light > 0 && at_ball > clear) return 0;
    if (at_light < 0 && at_ball < -clear) return 0;
    return 1;
}

// The hull of a light and four points of a flat patch: the shadow rays
// from the patch to the light run inside it.  Planes with the hull on the
// side where normal . x >= offset (normal unit); corner[0] is the light.
struct patch_hull {
    vec3 normal[5];
    double offset[5];
    int count;
    vec3 corner[5];
    double slack;  // for rounding: a thousandth of the hull's size
};

// Keeps the plane with the given normal through `at` when every corner of
// the hull lies on one side of it, turned to face them.
static void keep_patch_plane(patch_hull *h, vec3 normal, const vec3 &at)
{
    if (!(vdot(normal, normal) > 0) || !std::isfinite(vdot(normal, normal))) return;
    vnormalise(&normal);
    const double offset = vdot(normal, at);
    const double rounding = 1e-6 * (std::sqrt(vdot(at, at)) + 1) + 1e-7 * h->slack * 1e3;
    int above = 0, below = 0;
    for (int c = 0; c < 5; c++) {
        double v = vdot(normal, h->corner[c]) - offset;
        above += v >= -rounding;
        below += v <= rounding;
    }
    if (above < 5 && below < 5) return;
    if (above < 5) normal = vscale(normal, -1);
    h->normal[h->count] = normal;
    h->offset[h->count] = above < 5 ? -offset : offset;
    h->count++;
}

static void make_patch_hull(const vec3 &light_at, const vec3 point[4], patch_hull *h)
{
    h->count = 0;
    h->corner[0] = light_at;
    double size = 0;
    for (int c = 0; c < 4; c++) {
        h->corner[c + 1] = point[c];
        size = larger(size, distance(light_at, point[c]));
    }
    h->slack = split_slack * size + 1e-6;
    static const int around[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 4; i++) {
        const vec3 &a = point[around[i]], &b = point[around[i + 1]];
        keep_patch_plane(h, vcross(vsub(a, light_at), vsub(b, light_at)), light_at);
    }
    keep_patch_plane(h, vcross(vsub(point[3], point[0]), vsub(point[1], point[2])), point[0]);
}

// Whether a box may meet the patch hull.
static int box_meets_patch(const double lo[3], const double hi[3], const patch_hull *h)
{
    for (int i = 0; i < h->count; i++) {
        const vec3 &n = h->normal[i];
        double best = (n.x > 0 ? hi[0] : lo[0]) * n.x + (n.y > 0 ? hi[1] : lo[1]) * n.y +
                      (n.z > 0 ? hi[2] : lo[2]) * n.z;
        if (best - h->offset[i] < -h->slack) return 0;
    }
    return 1;
}

// Whether an object may block a shadow ray inside the patch hull: its
// ball or box meets the hull; a plane meets it unless all its corners lie
// clear on one side.
static int object_meets_patch(const scene_object *obj, const patch_hull *h)
{
    const object_kind *kind = kind_of_object(obj);
    if (!kind) return 0;
    double lo[3], hi[3];
    if (object_box(obj, lo, hi)) {
        if (!(kind->shape & shape_ball)) return box_meets_patch(lo, hi, h);
        const double r = std::fabs(obj->radius);
        for (int i = 0; i < h->count; i++) {
            if (vdot(h->normal[i], obj->center) - h->offset[i] < -(r + h->slack)) return 0;
        }
        return 1;
    }
    if (!(kind->shape & shape_plane_fields)) return 1;
    const double n_length = std::sqrt(vdot(obj->normal, obj->normal));
    if (!(n_length > 0)) return 0;
    int above = 0, below = 0;
    for (int c = 0; c < 5; c++) {
        double v = plane_value(obj, h->corner[c]) / n_length;
        above |= v >= -h->slack;
        below |= v <= h->slack;
    }
    return above && below;
}

// --------------------------------------------------- lists of the walk

// A region search over the whole scene: the objects it may hold other
// than two, and whether one was found.
struct scene_search {
    const view_pyramid *pyramid;  // or
    const capsule *shadow;        // or
    // With the capsule, for a flat patch whose four points are given: the
    // hull of them and the light must be met too.  Made when first asked.
    const vec3 *patch_points;
    patch_hull *patch;
    int patch_made;
    int skip_a, skip_b;
    block_candidates *block;  // null: only whether one exists (or into list)
    int found;
    // Set (with block null): the objects found go into list[0 ..
    // list_capacity - 1]; list_count counts them, past the capacity too.
    int *list;
    int list_count, list_capacity;
};

// The patch hull of a search, made on first use; null without one.
static const patch_hull *search_patch(scene_search *s)
{
    if (!s->patch_points) return nullptr;
    if (!s->patch_made) make_patch_hull(s->shadow->a, s->patch_points, s->patch);
    s->patch_made = 1;
    return s->patch;
}

static int search_meets(scene_search *s, const scene_object *obj)
{
    if (s->pyramid) return object_meets_pyramid(obj, s->pyramid);
    if (!object_meets_capsule(obj, s->shadow)) return 0;
    const patch_hull *h = search_patch(s);
    return !h || object_meets_patch(obj, h);
}

static int search_cell(const double lo[3], const double hi[3], const void *context)
{
    scene_search *s = static_cast<scene_search *>(const_cast<void *>(context));
    if (s->pyramid) return box_meets_pyramid(lo, hi, s->pyramid);
    // A cell outside the capsule's box holds no point of it: an object
    // there that a shadow ray inside the capsule may meet is also in a
    // cell that does.  (Only for lists: whether any object meets the
    // capsule is asked of the looser ball tests alone.)
    const capsule *c = s->shadow;
    if (s->list && !c->everything) {
        for (int i = 0; i < 3; i++) {
            if (lo[i] > c->hi[i] || hi[i] < c->lo[i]) return 0;
        }
    }
    if (!box_meets_capsule(lo, hi, s->shadow)) return 0;
    const patch_hull *h = search_patch(s);
    return !h || box_meets_patch(lo, hi, h);
}

// Takes an object into the search; 1 ends it (only whether one exists was
// asked).
static int search_visit(int k, void *context)
{
    scene_search *s = static_cast<scene_search *>(context);
    if (k == s->skip_a || k == s->skip_b || !search_meets(s, &object_pool[k])) return 0;
    s->found = 1;
    if (s->list) {
        if (s->list_count < s->list_capacity) s->list[s->list_count] = k;
        return ++s->list_count > s->list_capacity;
    }
    if (!s->block) return 1;
    CHECK_LT(s->block->used, max_candidate_levels * max_objects);
    s->block->storage[s->block->used++] = k;
    return 0;
}

// Runs a search over the direct objects and, unless indexed is 0, the
// indexed ones.
static void search_scene(scene_search *s, int indexed)
{
    for (int k = 0; k < object_count; k++) {
        if (search_visit(k, s) && !s->block) return;
    }
    if (indexed) visit_index_region(search_cell, search_visit, s);
}

// The planes that hold the hull of a light and an infinite pyramid: each
// with the hull on the side where normal . x >= offset (normal unit).  The
// hull holds every shadow ray from a point of the pyramid to the light.
struct light_hull {
    vec3 normal[12];
    double offset[12];
    int count;
};

// Keeps a plane through `at` with the given normal when the light, the
// apex and every edge direction of the pyramid lie on its inner side.
static void keep_hull_plane(light_hull *h, vec3 normal, const vec3 &at, const vec3 &light,
                            const view_pyramid *p, int edges_inward)
{
    if (!(vdot(normal, normal) > 0)) return;
    if (!edges_inward) vnormalise(&normal);
    // Rounding leaves the edges that lie in the plane a millionth off it;
    // the ball test's slack covers that.
    int inward = 4, outward = 0;
    for (int c = 0; c < 4 && !edges_inward; c++) {
        float along = vdot(normal, p->edge[c]);
        inward -= along < -1e-6f;
        outward += along <= 1e-6f;
    }
    if (outward == 4 && inward < 4)
        normal = vscale(normal, -1);
    else if (inward < 4)
        return;
    const double offset = vdot(normal, at);
    const double rounding =
        1e-6 * (std::sqrt(vdot(light, light)) + std::sqrt(vdot(p->apex, p->apex)) + 1);
    if (vdot(normal, light) < offset - rounding || vdot(normal, p->apex) < offset - rounding) {
        return;
    }
    h->normal[h->count] = normal;
    h->offset[h->count] = offset;
    h->count++;
}

static void make_light_hull(const view_pyramid *p, const vec3 &light, light_hull *h)
{
    h->count = 0;
    static const int around[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 4; i++) {
        // The side planes are unit and hold the edges already.
        keep_hull_plane(h, p->side[i], p->apex, light, p, 1);
        keep_hull_plane(h, p->side[i], light, light, p, 1);
        keep_hull_plane(h, vcross(vsub(light, p->apex), p->edge[around[i]]), p->apex, light, p, 0);
    }
}

// Whether a ball may meet the light's hull, with a thousandth of its
// distances for rounding.
static int ball_meets_light_hull(const vec3 &centre, double r, const light_hull *h,
                                 const vec3 &apex, const vec3 &light)
{
    const double slack = 1e-3 * (distance(centre, apex) + distance(centre, light) + r) + 1e-6;
    for (int i = 0; i < h->count; i++) {
        if (vdot(h->normal[i], centre) - h->offset[i] < -(r + slack)) return 0;
    }
    return 1;
}

// Whether a direct object may block a shadow ray inside the light's hull
// (p: the pyramid it was made for): its bounding ball meets the hull, or
// its bounds are not finite.  Removed and unmade objects never do.
static int direct_may_block(const scene_object *obj, const light_hull *h, const view_pyramid *p,
                            const vec3 &light_at)
{
    const object_kind *kind = kind_of_object(obj);
    if (!kind) return 0;
    double lo[3], hi[3];
    if (!object_box(obj, lo, hi)) return 1;
    vec3 centre = obj->center;
    double r = std::fabs(obj->radius);
    if (!(kind->shape & shape_ball)) {
        double half2 = 0;
        for (int a = 0; a < 3; a++) half2 += 0.25 * (hi[a] - lo[a]) * (hi[a] - lo[a]);
        centre = vec3{static_cast<float>(0.5 * (lo[0] + hi[0])),
                      static_cast<float>(0.5 * (lo[1] + hi[1])),
                      static_cast<float>(0.5 * (lo[2] + hi[2]))};
        r = std::sqrt(half2);
    }
    return ball_meets_light_hull(centre, r, h, p->apex, light_at);
}

// Gathers, for each light slot, the direct objects that may block a
// shadow ray from a point of the pyramid: those whose bounding ball meets
// the hull of the light and the pyramid, and every one without finite
// bounds.  Kept as the group's lists too, for the blocks of the group to
// narrow (narrow_block_occluders).
static void gather_block_occluders(block_candidates *block, const view_pyramid *p)
{
    block->occluders_gathered = 1;
    for (int i = 0; i < shading_lights; i++) {
        block->occluder_count[i] = 0;
        block->group_occluder_count[i] = 0;
        const light *lamp = light_slots[i];
        if (!lamp) continue;
        light_hull h;
        make_light_hull(p, lamp->position, &h);
        for (int k = 0; k < object_count; k++) {
            if (!direct_may_block(&object_pool[k], &h, p, lamp->position)) continue;
            block->occluders[i][block->occluder_count[i]++] = k;
            block->group_occluders[i][block->group_occluder_count[i]++] = k;
        }
    }
}

void narrow_block_occluders(block_candidates *block, const view_pyramid *p)
{
    if (!block->occluders_gathered) return;
    for (int i = 0; i < shading_lights; i++) {
        const int count = block->group_occluder_count[i];
        block->occluder_count[i] = 0;
        const light *lamp = light_slots[i];
        if (!lamp || count == 0) continue;
        const int *group = block->group_occluders[i];
        int *list = block->occluders[i];
        if (count <= narrow_occluders_above) {
            for (int j = 0; j < count; j++) list[j] = group[j];
            block->occluder_count[i] = count;
            continue;
        }
        light_hull h;
        make_light_hull(p, lamp->position, &h);
        int n = 0;
        for (int j = 0; j < count; j++) {
            if (direct_may_block(&object_pool[group[j]], &h, p, lamp->position))
                list[n++] = group[j];
        }
        block->occluder_count[i] = n;
    }
}

// A new generation makes every kept list unknown (0 is never one, so a
// record filled with zeros holds none).
void forget_occluder_lists(block_candidates *block)
{
    occluder_lists *kept = &block->shadow_lists;
    kept->made = 0;
    if (++kept->generation != 0) return;
    for (occluder_list &l : kept->lists) l.generation = 0;
    kept->generation = 1;
}

void search_whole_scene(block_candidates *block)
{
    forget_occluder_lists(block);
    block->used = 0;
    block->objects = block->storage;
    block->object_count = 0;
    block->whole_scene = 1;
    block->occluders_gathered = 0;
}

void fill_block_candidates(block_candidates *block, const view_pyramid *p)
{
    block->whole_scene = 0;
    block->used = 0;
    scene_search s{p, nullptr, nullptr, nullptr, 0, -1, -1, block, 0, nullptr, 0, 0};
    search_scene(&s, 1);
    block->objects = block->storage;
    block->object_count = block->used;
    gather_block_occluders(block, p);
}

void reset_block_candidates(block_candidates *block)
{
    forget_occluder_lists(block);
    block->used = 0;
    for (int k = 0; k < object_count; k++) block->storage[block->used++] = k;
    for (int k = aux_base; k < aux_object_count; k++) block->storage[block->used++] = k;
    block->objects = block->storage;
    block->object_count = block->used;
    block->whole_scene = 0;
    block->occluders_gathered = 0;
}

void narrow_block_candidates(block_candidates *block, const view_pyramid *p)
{
    if (block->whole_scene) return;
    const int *parent = block->objects;
    const int parent_count = block->object_count;
    int *list = block->storage + block->used;
    int n = 0;
    CHECK_LE(block->used + parent_count, max_candidate_levels * max_objects);
    for (int i = 0; i < parent_count; i++) {
        if (object_meets_pyramid(&object_pool[parent[i]], p)) list[n++] = parent[i];
    }
    block->objects = list;
    block->object_count = n;
    block->used += n;
}

// Whether an object other than skip_a and skip_b may meet the pyramid: of
// the block's list when one is given, else of the whole scene.
static int other_in_pyramid(const block_candidates *block, const view_pyramid *p, int skip_a,
                            int skip_b)
{
    if (block && !block->whole_scene) {
        for (int i = 0; i < block->object_count; i++) {
            int k = block->objects[i];
            if (k != skip_a && k != skip_b && object_meets_pyramid(&object_pool[k], p)) return 1;
        }
        return 0;
    }
    scene_search s{p, nullptr, nullptr, nullptr, 0, skip_a, skip_b, nullptr, 0, nullptr, 0, 0};
    search_scene(&s, 1);
    return s.found;
}

// Whether an object other than the shaded one may block a shadow ray from
// the ball (centre, radius) to light slot `light` (and, for a flat patch
// whose four points are given, that meets the hull of them and the
// light): of the objects shadow
// rays test (the indexed ones only with index_shadows on); of the direct
// ones, only those on the group's occluder list for the light when it has
// one (primary hits only; the group's, not its block's narrowed one, so
// the walk splits where it did before the lists were narrowed).
static int occluder_in_capsule(const block_candidates *block, int light, const vec3 &centre,
                               double radius, const vec3 *flat_patch, int shaded, int index_shadows)
{
    capsule c = make_capsule(light_slots[light]->position, centre, radius);
    patch_hull h;
    scene_search s{nullptr, &c, flat_patch, &h, 0, shaded, -1, nullptr, 0, nullptr, 0, 0};
    if (block && block->occluders_gathered) {
        for (int i = 0; i < block->group_occluder_count[light]; i++) {
            if (search_visit(block->group_occluders[light][i], &s)) return 1;
        }
        if (index_shadows) visit_index_region(search_cell, search_visit, &s);
        return s.found;
    }
    search_scene(&s, index_shadows);
    return s.found;
}

// ------------------------------------------------- a cell's shadow lists

void begin_cell_shadows(cell_shadows *cell, const vec3 &apex, const vec3 edge[4], int index_shadows,
                        occluder_lists *kept)
{
    cell->apex = apex;
    for (int c = 0; c < 4; c++) cell->edge[c] = edge[c];
    cell->index_shadows = index_shadows;
    cell->listed = occluder_lists_pay(index_shadows);
    cell->kept = kept;
    cell->plane_count = 0;
    cell->known_object = -1;
}

// The ball that holds every point of the object a ray from apex may hit
// (apex and, for a plane, edge: the cell's corner rays): the object's own
// ball or its box's, or for a plane the ball around the four points where
// the corner rays meet it (a ray of the cell meets it inside their hull).
// 0: none known.
static int hit_ball(const vec3 &apex, const vec3 *edge, const scene_object *obj, vec3 *centre,
                    double *radius)
{
    const object_kind *kind = kind_of_object(obj);
    if (!kind) return 0;
    double lo[3], hi[3];
    if (object_box(obj, lo, hi)) {
        if (kind->shape & shape_ball) {
            *centre = obj->center;
            *radius = std::fabs(obj->radius);
        } else {
            double half2 = 0;
            for (int a = 0; a < 3; a++) half2 += 0.25 * (hi[a] - lo[a]) * (hi[a] - lo[a]);
            *centre = vec3{static_cast<float>(0.5 * (lo[0] + hi[0])),
                           static_cast<float>(0.5 * (lo[1] + hi[1])),
                           static_cast<float>(0.5 * (lo[2] + hi[2]))};
            *radius = std::sqrt(half2);
        }
    } else if (edge && (kind->shape & shape_plane_fields)) {
        const double at_apex = plane_value(obj, apex);
        vec3 point[4];
        double sum[3] = {0, 0, 0};
        for (int c = 0; c < 4; c++) {
            const double along = vdot(obj->normal, edge[c]);
            const double t = -at_apex / along;
            if (!(t > 0) || !std::isfinite(t)) return 0;
            point[c] = vadd(apex, vscale(edge[c], static_cast<float>(t)));
            sum[0] += point[c].x;
            sum[1] += point[c].y;
            sum[2] += point[c].z;
        }
        *centre = vec3{static_cast<float>(sum[0] / 4), static_cast<float>(sum[1] / 4),
                       static_cast<float>(sum[2] / 4)};
        *radius = 0;
        for (int c = 0; c < 4; c++) *radius = std::max(*radius, distance(point[c], *centre));
    } else {
        return 0;
    }
    if (!std::isfinite(centre->x) || !std::isfinite(centre->y) || !std::isfinite(centre->z) ||
        !std::isfinite(*radius)) {
        return 0;
    }
    // Hits lie on the surface only to the rounding of the intersection
    // tests: a thousandth of the distances involved more.
    *radius += 1e-3 * (*radius + distance(*centre, apex)) + 1e-6;
    return 1;
}

// Gathers the list of the object and light into l: those that may block a
// shadow ray from the ball (centre, radius) to the light (the object
// itself too when its kind may shadow itself: a mesh).
static void gather_occluder_list(occluder_lists *kept, int index_shadows, int object, int light,
                                 const vec3 &centre, double radius, occluder_list *l)
{
    l->count = -1;
    const vec3 &light_at = light_slots[light]->position;
    capsule c = make_capsule(light_at, centre, radius);
    if (c.everything) return;
    const int skipped = object_pool[object].kind->shape & shape_self_occluding ? -1 : object;
    scene_search s{nullptr, &c,      nullptr, nullptr,    0, skipped,
                   -1,      nullptr, 0,       l->objects, 0, max_cell_occluders};
    for (int k = 0; k < object_count; k++) {
        if (search_visit(k, &s)) return;
    }
    if (index_shadows) {
        light_bins *bins = &kept->bins[light];
        if (bins->generation != kept->generation) {
            make_light_bins(bins, light_at);
            bins->generation = kept->generation;
        }
        if (visit_light_bins(bins, light_at, centre, radius, kept->bin_stamp, &kept->bin_pass,
                             search_visit, &s) < 0) {
            visit_index_region(search_cell, search_visit, &s);
        }
    }
    if (s.list_count <= max_cell_occluders) l->count = s.list_count;
}

int occluder_lists_pay(int index_shadows) { return index_shadows && aux_object_count > aux_base; }

const int *kept_occluders(occluder_lists *kept, const vec3 &apex, int index_shadows, int object,
                          int light, int *count)
{
    if (!light_slots[light]) return nullptr;
    const scene_object *obj = &object_pool[object];
    double lo[3], hi[3];
    if (!object_box(obj, lo, hi)) return nullptr;
    uint16_t *place = &kept->place[object * shading_lights + light];
    occluder_list *l = &kept->lists[*place];
    if (kept->generation == 0 || l->generation != kept->generation || l->object != object ||
        l->light != light) {
        *place = static_cast<uint16_t>(kept->made++ % kept_occluder_lists);
        l = &kept->lists[*place];
        l->object = object;
        l->light = light;
        l->generation = kept->generation;
        vec3 centre;
        double radius;
        l->count = -1;
        if (hit_ball(apex, nullptr, obj, &centre, &radius))
            gather_occluder_list(kept, index_shadows, object, light, centre, radius, l);
    }
    *count = l->count;
    return l->count >= 0 ? l->objects : nullptr;
}

const int *cell_occluders(cell_shadows *cell, int object, int light, int *count)
{
    if (!cell->listed || !light_slots[light]) return nullptr;
    const scene_object *obj = &object_pool[object];
    double lo[3], hi[3];
    if (object_box(obj, lo, hi))
        return kept_occluders(cell->kept, cell->apex, cell->index_shadows, object, light, count);
    occluder_list *l = nullptr;
    for (int i = 0; i < cell->plane_count && !l; i++) {
        if (cell->planes[i].object == object && cell->planes[i].light == light)
            l = &cell->planes[i];
    }
    if (!l) {
        if (cell->plane_count == max_cell_plane_lists) return nullptr;
        l = &cell->planes[cell->plane_count++];
        l->object = object;
        l->light = light;
        vec3 centre;
        double radius;
        l->count = -1;
        if (hit_ball(cell->apex, cell->edge, obj, &centre, &radius))
            gather_occluder_list(cell->kept, cell->index_shadows, object, light, centre, radius, l);
    }
    *count = l->count;
    return l->count >= 0 ? l->objects : nullptr;
}

// ------------------------------------------------------ hidden detail

static int shape_of(int k) { return object_pool[k].kind->shape; }

// Whether a point lies in the object's bounds, when they are finite (a
// point cannot lie inside a plane).
static int inside_bounds(const scene_object *obj, const vec3 &x)
{
    double lo[3], hi[3];
    if (!object_box(obj, lo, hi)) return 0;
    return x.x >= lo[0] && x.x <= hi[0] && x.y >= lo[1] && x.y <= hi[1] && x.z >= lo[2] &&
           x.z <= hi[2];
}

// A ball around every point of the object's surface that a ray of the
// pyramid (apex, edge) meets first, when the four edges meet it at point[]
// and nothing else lies in front of it: for a flat object the ball around
// the four points (the others lie between them); for another the smaller
// of the ball around its bounds and the ball around the part of the
// pyramid between the object's nearest distance and the farthest point.
static void patch_ball(const scene_object *obj, const vec3 &apex, const vec3 edge[4],
                       const vec3 point[4], vec3 *centre, double *radius)
{
    vec3 mean{0, 0, 0};
    for (int c = 0; c < 4; c++) mean = vadd(mean, point[c]);
    mean = vscale(mean, 0.25f);
    if (obj->kind->shape & shape_flat) {
        double r = 0;
        for (int c = 0; c < 4; c++) r = larger(r, distance(mean, point[c]));
        *centre = mean;
        *radius = r * (1 + 1e-3) + 1e-6;
        return;
    }
    if (obj->kind->shape & shape_ball) {
        // The points lie in the ball and on the apex's side of a plane
        // behind every corner's hit (the hits lie between the corners'):
        // a cap of the ball, inside the ball around the cap's base circle
        // when the ball's centre lies beyond the plane.
        vec3 across = vcross(vsub(point[3], point[0]), vsub(point[1], point[2]));
        vec3 toward = vsub(mean, apex);
        if (vdot(across, toward) < 0) across = vscale(across, -1);
        if (vdot(across, across) > 0) {
            vnormalise(&across);
            double behind = 0;
            for (int c = 0; c < 4; c++) behind = larger(behind, vdot(across, vsub(point[c], mean)));
            const double r = std::fabs(obj->radius);
            const double beyond = vdot(across, vsub(obj->center, mean)) - behind;
            if (beyond > 0 && beyond < r) {
                *centre = vsub(obj->center, vscale(across, static_cast<float>(beyond)));
                *radius = std::sqrt(r * r - beyond * beyond) * (1 + 1e-3) + 1e-5 * r;
                return;
            }
        }
    }
    double far = 0, near_ = 0;
    for (int c = 0; c < 4; c++) far = larger(far, distance(apex, point[c]));
    double lo[3], hi[3];
    if (object_box(obj, lo, hi)) {
        const double x[3] = {apex.x, apex.y, apex.z};
        double sum = 0;
        for (int a = 0; a < 3; a++) {
            double d = x[a] < lo[a] ? lo[a] - x[a] : (x[a] > hi[a] ? x[a] - hi[a] : 0);
            sum += d * d;
        }
        near_ = smaller(std::sqrt(sum), far);
    }
    vec3 axis{0, 0, 0};
    for (int c = 0; c < 4; c++) axis = vadd(axis, edge[c]);
    vnormalise(&axis);
    double spread = 0;
    for (int c = 0; c < 4; c++) {
        vec3 off = vsub(edge[c], axis);
        spread = larger(spread, std::sqrt(vdot(off, off)));
    }
    *centre = vadd(apex, vscale(axis, static_cast<float>(0.5 * (near_ + far))));
    *radius = (0.5 * (far - near_) + far * spread) * (1 + 1e-3) + 1e-6;
    if (object_box(obj, lo, hi)) {
        vec3 box_centre{static_cast<float>(0.5 * (lo[0] + hi[0])),
                        static_cast<float>(0.5 * (lo[1] + hi[1])),
                        static_cast<float>(0.5 * (lo[2] + hi[2]))};
        double half2 = 0;
        for (int a = 0; a < 3; a++) half2 += 0.25 * (hi[a] - lo[a]) * (hi[a] - lo[a]);
        double box_radius = std::sqrt(half2) * (1 + 1e-3) + 1e-6;
        if (box_radius < *radius) {
            *centre = box_centre;
            *radius = box_radius;
        }
    }
}

// Cuts a pyramid of rays that a flat mirror sends out (null: none) at the
// mirror, on the side away from the apex; start: where its edges leave
// the mirror.
static void cut_at_mirror(view_pyramid *p, const scene_object *mirror, const vec3 *start)
{
    if (!mirror) return;
    const float side = plane_value(mirror, p->apex) < 0 ? 1.0f : -1.0f;
    p->near_normal = vscale(mirror->normal, side);
    p->near_offset = side * mirror->mov;
    for (int c = 0; c < 4; c++) p->start[c] = static_cast<float>(distance(p->apex, start[c]));
}

// One level of block_may_hide: the rays of the pyramid (apex, edge) at
// path level `level` of the corners, which saw them leave excluded (the
// mirror they come from, whose object is mirror and where they leave it
// start[]; -1 and null for the primary rays).  block: the block's
// list, which holds every object these rays may meet (primary rays only;
// null: search the scene).
static int level_may_hide(const block_candidates *block, int level, const vec3 &apex,
                          const vec3 edge[4], const sample *const corner[4], int excluded,
                          const scene_object *mirror, const vec3 *start, int index_shadows)
{
    int reached = 0;
    for (int c = 0; c < 4; c++) reached += corner[c]->path_length > level;
    if (reached == 0) return 0;  // no corner's mirror traced this level: black
    if (reached < 4) return 1;
    const path_hit *h[4];
    for (int c = 0; c < 4; c++) h[c] = &corner[c]->path[level];
    const int seen = h[0]->object;
    for (int c = 1; c < 4; c++) {
        if (h[c]->object != seen) return 1;
    }
    view_pyramid p;
    if (seen < 0) {
        // Every corner left the scene: so does every ray between them
        // unless something lies in the pyramid at all.
        make_view_pyramid(apex, edge, INFINITY, &p);
        p.slack = split_slack;
        cut_at_mirror(&p, mirror, start);
        return other_in_pyramid(block, &p, excluded, -1);
    }
    const scene_object *obj = &object_pool[seen];
    // A ray between the corners meets a convex object, seen from outside,
    // between the corners' hits: anything else it may meet first lies in
    // the pyramid cut at the farthest of them.  Another shape may let it
    // pass through a hole, or meet it farther.
    if (!(obj->kind->shape & shape_convex) || inside_bounds(obj, apex)) return 1;
    vec3 point[4];
    double far = 0;
    for (int c = 0; c < 4; c++) {
        point[c] = h[c]->point;
        far = larger(far, distance(apex, point[c]));
    }
    make_view_pyramid(apex, edge, static_cast<float>(far * (1 + 1e-4) + 1e-6), &p);
    p.slack = split_slack;
    cut_at_mirror(&p, mirror, start);
    if (other_in_pyramid(block, &p, seen, excluded)) return 1;

    // Shadows: a light blocked at all four corners by one convex occluder
    // is blocked everywhere between them on a flat surface (the points an
    // occluder shadows form a convex set); otherwise any occluder that may
    // lie between the light and the surface between the corners may cast
    // an edge there.
    vec3 centre{0, 0, 0};
    double radius = -1;
    for (int i = 0; i < shading_lights; i++) {
        const light *lamp = light_slots[i];
        if (!lamp) continue;
        const int blocker = h[0]->light_occluder[i];
        int same = blocker >= 0;
        for (int c = 1; c < 4; c++) same = same && h[c]->light_occluder[i] == blocker;
        if (same && (shape_of(blocker) & shape_convex) && (obj->kind->shape & shape_flat)) continue;
        const int flat = obj->kind->shape & shape_flat;
        if (radius < 0) patch_ball(obj, apex, edge, point, &centre, &radius);
        if (occluder_in_capsule(block, i, centre, radius, flat ? point : nullptr, seen,
                                index_shadows)) {
            return 1;
        }
    }

    if (obj->shade != reflective_shade || level + 1 >= max_path_levels) return 0;
    // A flat mirror's rays come from the apex mirrored in its plane: the
    // next level is a pyramid from there.  A curved mirror's rays spread
    // in ways no pyramid bounds.
    if (!(obj->kind->shape & shape_plane_fields)) return 1;
    const double n2 = vdot(obj->normal, obj->normal);
    if (!(n2 > 0) || !std::isfinite(n2)) return 0;  // reflects nothing
    const float back = static_cast<float>(2 * plane_value(obj, apex) / n2);
    const vec3 mirrored = vsub(apex, vscale(obj->normal, back));
    vec3 reflected[4];
    for (int c = 0; c < 4; c++) {
        reflected[c] = vsub(point[c], mirrored);
        if (!(vdot(reflected[c], reflected[c]) > 0)) return 1;
        vnormalise(&reflected[c]);
    }
    return level_may_hide(nullptr, level + 1, mirrored, reflected, corner, seen, obj, point,
                          index_shadows);
}

int block_may_hide(const frame_view *view, const block_candidates *block, const vec3 edge[4],
                   const sample *const corner[4])
{
    return level_may_hide(block, 0, view->eye, edge, corner, -1, nullptr, nullptr,
                          view->index_shadows);
}
