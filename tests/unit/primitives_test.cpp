// The per-kind intersection, normal and texture-coordinate functions.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "trace/primitives.h"

namespace {

// Builds a sphere from its centre and radius and stores 1 / radius in inverse_radius, which
// sphere_normal scales by. The kind is left null, so a test that calls through obj.kind must set
// it. For radius 0, the float division gives infinity, which the radius-zero test depends on.
scene_object sphere(vec3 center, float radius)
{
    // Value-initialising first leaves every field not set below, including kind and normal, at
    // zero.
    scene_object obj = {};
    obj.center = center;
    obj.radius = radius;
    obj.inverse_radius = 1 / radius;
    return obj;
}

// The plane is the set of points p with normal · p = mov, and the normal need not be unit. For
// example, normal (0, 2, 0) with mov 4 gives 2y = 4, so the plane y = 2.
scene_object plane(vec3 normal, float mov)
{
    scene_object obj = {};
    obj.normal = normal;
    obj.mov = mov;
    return obj;
}

// Fills in edge1 = v1 - v0 and edge2 = v2 - v0, the same values the complete slot derives, because
// triangle_intersect reads the edges rather than the vertices alone.
scene_object triangle(vec3 v0, vec3 v1, vec3 v2)
{
    scene_object obj = {};
    obj.v0 = v0;
    obj.v1 = v1;
    obj.v2 = v2;
    obj.edge1 = vec3{v1.x - v0.x, v1.y - v0.y, v1.z - v0.z};
    obj.edge2 = vec3{v2.x - v0.x, v2.y - v0.y, v2.z - v0.z};
    return obj;
}

// The normal a kind's slot gives at a point.
vec3 normal_at(surface_normal_slot normal, const scene_object *obj, vec3 point)
{
    // Only point is set and the rest of the record is zero, so the slot sees zeros in any other
    // field it reads.
    hit_record hit{};
    hit.point = point;
    normal(obj, &hit);
    return hit.normal;
}

// The texture coordinates a mapping gives at a point, from a hit record.
void coords_at(texture_coords_slot coords, const scene_object *obj, hit_record hit, vec3 point,
               float *u, float *v)
{
    // The record comes in by value, so a caller can pass one that already carries fields such as
    // tri_u and tri_v without the slot's writes reaching the caller's copy.
    hit.point = point;
    coords(obj, &hit);
    *u = hit.u;
    *v = hit.v;
}

// One expectation for intersect: hit is the expected hit or miss, and t is the expected distance
// in units of the direction's length. t is ignored when hit is 0.
struct ray_case {
    const char *what;
    vec3 origin;
    vec3 direction;
    int hit;
    float t;
};

// Runs every case through intersect; t is checked on hits only.
void expect_cases(scene_object obj, const ray_case *cases, int count)
{
    // Each case gets a fresh record, so one case's result cannot leak into the next.
    for (int i = 0; i < count; i++) {
        const ray_case &c = cases[i];
        vec3 origin = c.origin, direction = c.direction;
        ray r = unbounded_ray(origin, direction);
        hit_record record{};
        // A sentinel that no expected hit uses, so a hit that forgot to write t fails the check.
        record.t = -123;
        int hit = obj.kind->intersect(&r, &obj, &record);
        EXPECT_EQ(hit != 0, c.hit != 0) << c.what;
        // t is compared only when both the expectation and the result are hits. A wrong hit or
        // miss is reported once, by the line above, instead of also comparing a meaningless t.
        if (c.hit && hit) {
            EXPECT_FLOAT_EQ(record.t, c.t) << c.what;
        }
    }
}

// Checks each component with EXPECT_FLOAT_EQ, which allows a few units in the last place rather
// than demanding exact equality.
void expect_vec(vec3 got, vec3 want, const char *what)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

}  // namespace

TEST(sphere, hits_misses_and_grazes)
{
    scene_object obj = sphere(vec3{0, 0, 5}, 1);
    obj.kind = find_object_kind("sphere");
    // The sphere spans z 4 to 6 on the axis. From the origin the roots are 4 and 6, so the near
    // one wins. From the centre the roots are -1 and 1, so the far one is taken. At x = 1 the
    // discriminant is 0 and the single root is 5. A direction of (0, 0, 2) halves t to 2. From (0,
    // 0, 6) the roots are -2 and 0, and the case expects t = 0 to count as a hit.
    const ray_case cases[] = {
        {"from outside, near root", {0, 0, 0}, {0, 0, 1}, 1, 4},
        {"from the centre, far root", {0, 0, 5}, {0, 0, 1}, 1, 1},
        {"sphere wholly behind", {0, 0, 10}, {0, 0, 1}, 0, 0},
        {"pointing away", {0, 0, 0}, {0, 0, -1}, 0, 0},
        {"grazing: one root", {1, 0, 0}, {0, 0, 1}, 1, 5},
        {"just past the rim", {1.001f, 0, 0}, {0, 0, 1}, 0, 0},
        {"direction not unit", {0, 0, 0}, {0, 0, 2}, 1, 2},
        {"origin on the surface, leaving", {0, 0, 6}, {0, 0, 1}, 1, 0},
    };
    expect_cases(obj, cases, sizeof cases / sizeof cases[0]);
}

TEST(sphere, radius_zero_is_never_hit)
{
    // Through the centre the discriminant is exactly 0; a hit there would
    // have a normal of 0 * infinity.
    scene_object obj = sphere(vec3{0, 0, 5}, 0);
    obj.kind = find_object_kind("sphere");
    // From the centre both roots are 0. This is the case that counts as a hit on the surface of a
    // unit sphere, yet here it must miss.
    const ray_case cases[] = {
        {"through the centre", {0, 0, 0}, {0, 0, 1}, 0, 0},
        {"from the centre", {0, 0, 5}, {0, 0, 1}, 0, 0},
    };
    expect_cases(obj, cases, 2);
}

TEST(sphere, normal_is_scaled_by_inverse_radius)
{
    scene_object obj = sphere(vec3{1, 2, 3}, 2);
    // Both expectations match (point - center) * inverse_radius with no normalising. (0, 0, -2) *
    // 0.5 gives (0, 0, -1), and (0, 4, 0) * 0.5 gives (0, 2, 0) for a point off the sphere.
    expect_vec(normal_at(sphere_normal, &obj, vec3{1, 2, 1}), vec3{0, 0, -1}, "on the surface");
    // not on the sphere: length 2
    expect_vec(normal_at(sphere_normal, &obj, vec3{1, 6, 3}), vec3{0, 2, 0}, "off the surface");
}

TEST(sphere, texture_coords_fold_both_angles)
{
    const scene_object obj = sphere(vec3{1, 2, 3}, 2);
    // The offsets are from the centre (1, 2, 3) at the radius 2. Flipping the sign of x or of y
    // gives the same (u, v), which is the folding the test name refers to. The tolerance of 1e-4
    // allows for the trigonometry.
    struct {
        vec3 offset;
        float u, v;
    } cases[] = {
        {{0, 0, 2}, 0, 0},    {{0, 0, -2}, 256, 256}, {{2, 0, 0}, 128, 0},
        {{-2, 0, 0}, 128, 0}, {{0, 2, 0}, 0, 128},    {{0, -2, 0}, 0, 128},
    };
    for (const auto &c : cases) {
        vec3 point = {1 + c.offset.x, 2 + c.offset.y, 3 + c.offset.z};
        // Starting u and v at -1, which no case expects, catches a slot that writes neither.
        float u = -1, v = -1;
        coords_at(sphere_coords, &obj, hit_record{}, point, &u, &v);
        EXPECT_NEAR(u, c.u, 1e-4) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_NEAR(v, c.v, 1e-4) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    }
}

TEST(plane, hits_from_both_sides_beyond_the_near_limit)
{
    // No kind's intersect reads the normal's length into t beyond the plane equation. Here 2y = 4
    // puts the plane at y = 2.
    scene_object obj = plane(vec3{0, 2, 0}, 4);  // y = 2, normal not unit
    obj.kind = find_object_kind("plane");
    // From (3, 5, 1) going down, t = 5 - 2 = 3. The slanted direction rises 1 per unit t, so t =
    // 2. Parallel gives normal · direction = 0, and behind gives t = -2. The last case gives t =
    // (2 - 1.999975) / 0.5 = 0.00005, which is below the plane's near limit.
    const ray_case cases[] = {
        {"from below", {0, 0, 0}, {0, 1, 0}, 1, 2},
        {"from above", {3, 5, 1}, {0, -1, 0}, 1, 3},
        {"slanted", {0, 0, 0}, {1, 1, 0}, 1, 2},
        {"parallel", {0, 0, 0}, {1, 0, 0}, 0, 0},
        {"behind", {0, 0, 0}, {0, -1, 0}, 0, 0},
        {"too near: t = 0.00005", {0, 1.999975f, 0}, {0, 0.5f, 0}, 0, 0},
    };
    expect_cases(obj, cases, sizeof cases / sizeof cases[0]);
}

TEST(plane, near_limit_is_the_double_0_0001)
{
    // The float nearest 0.0001 lies just below the double 0.0001.
    scene_object obj = plane(vec3{0, 0, 1}, 0.0001f);
    // The plane is z = 0.0001f, so a ray from the origin along z meets it at t = 0.0001f exactly.
    obj.kind = find_object_kind("plane");
    // The smallest float greater than 0.0001f. A plane there is the nearest one that must still be
    // hit.
    float above = std::nextafter(0.0001f, 1.0f);
    scene_object farther = plane(vec3{0, 0, 1}, above);
    farther.kind = find_object_kind("plane");
    // The miss shows that the limit is compared as the double 0.0001 and not as the float 0.0001f.
    // Otherwise t = 0.0001f would be accepted.
    const ray_case miss[] = {{"t = 0.0001f", {0, 0, 0}, {0, 0, 1}, 0, 0}};
    const ray_case hit[] = {{"t one float above", {0, 0, 0}, {0, 0, 1}, 1, above}};
    expect_cases(obj, miss, 1);
    expect_cases(farther, hit, 1);
}

TEST(plane, zero_normal_is_never_hit)
{
    // With normal 0 and mov 0, every point satisfies 0 · p = 0, and normal · direction is 0 for
    // every ray. The kind must treat this like a parallel ray and not divide by it.
    scene_object obj = plane(vec3{0, 0, 0}, 0);
    obj.kind = find_object_kind("plane");
    const ray_case cases[] = {
        {"along z", {0, 0, -5}, {0, 0, 1}, 0, 0},
        {"slanted", {1, 2, 3}, {0.6f, 0.8f, 0}, 0, 0},
    };
    expect_cases(obj, cases, 2);
}

TEST(plane, flat_normal_is_as_given)
{
    scene_object obj = plane(vec3{0, 3, 4}, 1);
    // The point (9, 9, 9) is off the plane and the normal (0, 3, 4) has length 5. flat_normal
    // returns the stored vector untouched either way.
    expect_vec(normal_at(flat_normal, &obj, vec3{9, 9, 9}), vec3{0, 3, 4}, "not normalised");
}

TEST(disc, ring_about_the_world_y_axis)
{
    scene_object obj = plane(vec3{0, 1, 0}, 3);
    obj.kind = find_object_kind("disc");
    // A centre far from the ring shows that the ring is measured about the world y axis and not
    // about the object's centre.
    obj.center = vec3{100, 3, 100};  // plays no part
    obj.radius = 50;
    // The plane is y = 3, so a ray from y = 10 going down has t = 7. The cases place the ring at a
    // distance from the y axis strictly between 10 and 20: 15 hits, 5 and 25 miss, and exactly 10
    // and 20 miss. Going up, the plane lies behind the ray, so no ring test is reached.
    const ray_case cases[] = {
        {"through (15, m, 0)", {15, 10, 0}, {0, -1, 0}, 1, 7},
        {"through (0, m, -15)", {0, 10, -15}, {0, -1, 0}, 1, 7},
        {"through (5, m, 0): the hole", {5, 10, 0}, {0, -1, 0}, 0, 0},
        {"through (25, m, 0): outside", {25, 10, 0}, {0, -1, 0}, 0, 0},
        {"inner rim excluded", {10, 10, 0}, {0, -1, 0}, 0, 0},
        {"outer rim excluded", {0, 10, 20}, {0, -1, 0}, 0, 0},
        {"plane missed first", {15, 10, 0}, {0, 1, 0}, 0, 0},
    };
    expect_cases(obj, cases, sizeof cases / sizeof cases[0]);
}

TEST(cube, entry_faces_edges_and_ties)
{
    // The cube kind reads centre and radius as the box from centre - radius to centre + radius on
    // every axis, here -1 to 1.
    scene_object obj = sphere(vec3{0, 0, 0}, 1);
    // The kind is set here but unused, because the loop calls cube_intersect and cube_normal
    // directly.
    obj.kind = find_object_kind("cube");
    // face is the normal expected from cube_normal, which depends on the face the ray enters by
    // and not on the hit point.
    struct {
        ray_case c;
        vec3 face;
    } cases[] = {
        {{"from -x", {-5, 0.5f, 0}, {1, 0, 0}, 1, 4}, {-1, 0, 0}},
        {{"from +x", {5, 0.5f, 0}, {-1, 0, 0}, 1, 4}, {1, 0, 0}},
        {{"from +y", {0.2f, 5, 0.3f}, {0, -1, 0}, 1, 4}, {0, 1, 0}},
        {{"from -z", {0, 0, -5}, {0, 0, 2}, 1, 2}, {0, 0, -1}},
        {{"from -y inside the x and z slabs", {0, -3, 0}, {0, 1, 0}, 1, 2}, {0, -1, 0}},
        {{"along the top edge y = hi", {-5, 1, 0}, {1, 0, 0}, 1, 4}, {-1, 0, 0}},
        {{"along the edge y = lo, z = hi", {-5, -1, 1}, {1, 0, 0}, 1, 4}, {-1, 0, 0}},
        {{"tie between x and y goes to x", {-5, -5, 0}, {1, 1, 0}, 1, 4}, {-1, 0, 0}},
        {{"y wins when strictly farther", {-5, -6, 0}, {1, 1, 0}, 1, 5}, {0, -1, 0}},
    };
    // The entry t is the largest of the per-axis entry distances. For (-5, -6, 0) along (1, 1, 0),
    // x enters at 4 and y at 5, so t = 5 and the face is -y. For (-5, -5, 0) both enter at 4, and
    // the tie goes to x. Rays along y = 1 or z = 1 show that the slab bounds are inclusive.
    for (const auto &k : cases) {
        vec3 origin = k.c.origin, direction = k.c.direction;
        ray r = unbounded_ray(origin, direction);
        hit_record hit{};
        hit.t = -1;
        // A value no face normal has, so the check below fails unless cube_intersect wrote
        // face_normal.
        hit.face_normal = vec3{9, 9, 9};
        ASSERT_TRUE(cube_intersect(&r, &obj, &hit)) << k.c.what;
        EXPECT_FLOAT_EQ(hit.t, k.c.t) << k.c.what;
        // cube_normal ignores the point and copies the face normal recorded by cube_intersect. It
        // must therefore follow the intersect call on the same record.
        hit.point = vec3{7, 7, 7};  // anywhere
        cube_normal(&obj, &hit);
        expect_vec(hit.normal, k.face, k.c.what);
    }
}

TEST(cube, misses_leave_face_normal)
{
    scene_object obj = sphere(vec3{0, 0, 0}, 1);
    // An origin inside the box is a miss, so no exit face is reported. A zero direction component
    // with the origin outside that axis's slab, such as x = -5 moving along y, misses without a
    // hit from dividing by zero.
    const ray_case cases[] = {
        {"origin inside", {0, 0, 0}, {1, 0, 0}, 0, 0},
        {"origin inside, on no face", {0.5f, -0.5f, 0.9f}, {0, 0, 1}, 0, 0},
        {"just past the edge", {-5, 1.0001f, 0}, {1, 0, 0}, 0, 0},
        {"pointing away", {-5, 0, 0}, {-1, 0, 0}, 0, 0},
        {"outside on x, moving along y", {-5, 0, 0}, {0, 1, 0}, 0, 0},
        {"passes beside in z", {-5, 0, 3}, {1, 0, 0}, 0, 0},
    };
    for (const auto &c : cases) {
        vec3 origin = c.origin, direction = c.direction;
        ray r = unbounded_ray(origin, direction);
        hit_record hit{};
        // Seeded so the check after each miss shows that a failed intersect leaves face_normal as
        // it was.
        hit.face_normal = vec3{0, 1, 0};
        EXPECT_FALSE(cube_intersect(&r, &obj, &hit)) << c.what;
        expect_vec(hit.face_normal, vec3{0, 1, 0}, c.what);
    }
}

TEST(triangle, two_sided_hits_and_barycentrics)
{
    scene_object obj = triangle(vec3{0, 0, 0}, vec3{1, 0, 0}, vec3{0, 1, 0});
    struct {
        ray_case c;
        // tri_u and tri_v are the weights of v1 and v2. At v1 they are (1, 0), at v2 (0, 1), and
        // at (0.25, 0.25) both are 0.25.
        float tri_u, tri_v;  // what the test leaves in the hit record; -7: not written
    } cases[] = {
        {{"front", {0.25f, 0.25f, -1}, {0, 0, 1}, 1, 1}, 0.25f, 0.25f},
        {{"back", {0.25f, 0.25f, 1}, {0, 0, -1}, 1, 1}, 0.25f, 0.25f},
        {{"slanted", {-0.75f, 0.25f, -1}, {1, 0, 1}, 1, 1}, 0.25f, 0.25f},
        {{"on the hypotenuse", {0.5f, 0.5f, -1}, {0, 0, 1}, 1, 1}, 0.5f, 0.5f},
        {{"at v1", {1, 0, -2}, {0, 0, 1}, 1, 2}, 1, 0},
        {{"at v2, along the longest axis y", {0, -1, 1}, {0, 2, -1}, 1, 1}, 0, 1},
        {{"beyond the hypotenuse", {0.75f, 0.75f, -1}, {0, 0, 1}, 0, 0}, -7, -7},
        {{"left of v0-v2", {-0.1f, 0.5f, -1}, {0, 0, 1}, 0, 0}, -7, -7},
        {{"below v0-v1", {0.5f, -0.1f, -1}, {0, 0, 1}, 0, 0}, -7, -7},
        {{"a millionth outside v0-v1", {0.5f, -1e-6f, -1}, {0, 0, 1}, 0, 0}, -7, -7},
        {{"behind the origin", {0.25f, 0.25f, 1}, {0, 0, 1}, 0, 0}, -7, -7},
        {{"origin in the triangle: t = 0", {0.25f, 0.25f, 0}, {0, 0, 1}, 0, 0}, -7, -7},
        {{"in the plane", {-1, 0.25f, 0}, {1, 0, 0}, 0, 0}, -7, -7},
        {{"nearly in the plane, beside it", {-1, 0.25f, 0}, {1, 0, 1e-7f}, 0, 0}, -7, -7},
        {{"no direction", {0.25f, 0.25f, -1}, {0, 0, 0}, 0, 0}, -7, -7},
    };
    for (const auto &k : cases) {
        vec3 origin = k.c.origin, direction = k.c.direction;
        ray r = unbounded_ray(origin, direction);
        hit_record record{};
        // A miss must leave t, tri_u and tri_v as they were. The sentinels -1 and -7 let the
        // checks below tell an untouched field from a written one.
        record.t = -1;
        record.tri_u = record.tri_v = -7;
        // The front and back cases show the test is two-sided. The hypotenuse and vertex cases
        // show that edges and corners count as inside. A millionth outside an edge, t = 0, a ray
        // in or nearly in the plane, and a zero direction must all miss.
        int hit = triangle_intersect(&r, &obj, &record);
        EXPECT_EQ(hit != 0, k.c.hit != 0) << k.c.what;
        if (hit) {
            EXPECT_FLOAT_EQ(record.t, k.c.t) << k.c.what;
        } else {
            EXPECT_EQ(record.t, -1) << k.c.what;
        }
        // Checked on misses as well, so a miss that wrote the barycentrics before rejecting fails
        // here.
        EXPECT_FLOAT_EQ(record.tri_u, k.tri_u) << k.c.what;
        EXPECT_FLOAT_EQ(record.tri_v, k.tri_v) << k.c.what;
    }
}

// Whether a triangle is hit does not depend on its size: a triangle a
// ten-thousandth across (a mesh modelled in metres, seen from close by) is
// hit where one a thousand across is, head-on and at a slant.
TEST(triangle, small_and_large_triangles_are_hit_alike)
{
    // The sizes span seven orders of magnitude, so any absolute epsilon in the test would wrongly
    // fail at one end.
    for (float size : {1e-4f, 1e-3f, 1.0f, 1e3f}) {
        scene_object obj = triangle(vec3{0, 0, 0}, vec3{size, 0, 0}, vec3{0, size, 0});
        // All three directions are unit length, for example 0.96² + 0.28² = 1, so the expected t
        // equals the distance back.
        const vec3 directions[] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, -0.96f, 0.28f}};
        for (vec3 direction : directions) {
            // Through the point (size / 4, size / 4, 0), from 3 * size away.
            float back = 3 * size;
            // The origin is the target point minus back times the direction. The ray therefore
            // reaches (size / 4, size / 4, 0) at t = back.
            vec3 origin{size / 4 - back * direction.x, size / 4 - back * direction.y,
                        -back * direction.z};
            ray r = unbounded_ray(origin, direction);
            hit_record hit{};
            ASSERT_TRUE(triangle_intersect(&r, &obj, &hit)) << size << " " << direction.y;
            // The tolerance on t scales with back, while the barycentrics are checked absolutely
            // because they do not depend on size.
            EXPECT_NEAR(hit.t, back, 1e-5 * back);
            EXPECT_NEAR(hit.tri_u, 0.25f, 1e-5);
            EXPECT_NEAR(hit.tri_v, 0.25f, 1e-5);
        }
    }
}

// Meshes whose triangles share edges and vertices, seen from several eyes
// above and below them: every ray aimed at a point of a shared edge hits
// one of the two triangles holding it (or both), and every ray aimed at a
// shared vertex hits one of the triangles around it: never none, so the
// background cannot show through a crack.  No eye sees a mesh edge-on, so
// each aimed ray passes through the mesh's surface there.  The meshes: a
// flat floor of unit tiles (edges along the axes and diagonals), a bumpy
// grid with slanted edges and no two neighbours in one plane, and a fan
// of thin triangles about one vertex.
TEST(triangle, rays_through_shared_edges_and_vertices_find_no_crack)
{
    struct mesh {
        const char *what;
        std::vector<vec3> vertices;
        std::vector<std::array<int, 3>> faces;
    };
    // Builds an (n + 1) by (n + 1) vertex grid, with vertex (i, j) at index i * (n + 1) + j. Each
    // cell is split into two triangles. For n = 12 that is 169 vertices and 288 faces.
    auto grid = [](const char *what, int n, vec3 (*at)(int, int)) {
        mesh m{what, {}, {}};
        for (int i = 0; i <= n; i++) {
            for (int j = 0; j <= n; j++) m.vertices.push_back(at(i, j));
        }
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                // a is (i, j), b is (i + 1, j), c is (i, j + 1) and d is (i + 1, j + 1).
                int a = i * (n + 1) + j, b = a + n + 1, c = a + 1, d = b + 1;
                // The diagonal alternates with the parity of i + j, b to c on odd cells and a to d
                // on even ones, so shared diagonals run both ways.
                if ((i + j) % 2) {
                    m.faces.push_back({a, b, c});
                    m.faces.push_back({b, d, c});
                } else {
                    m.faces.push_back({a, b, d});
                    m.faces.push_back({a, d, c});
                }
            }
        }
        return m;
    };
    // Vertex 0 is the hub. Each of the 40 rim vertices lies 3 from it in x and z, with y wobbling
    // by up to 0.2.
    mesh fan{"fan of 40 thin triangles", {vec3{0.31f, 0.17f, -0.23f}}, {}};
    for (int k = 0; k < 40; k++) {
        float angle = 0.157f * k + 0.01f * (k % 3);
        fan.vertices.push_back(vec3{0.31f + 3 * std::cos(angle), 0.17f + 0.2f * std::sin(3 * angle),
                                    -0.23f + 3 * std::sin(angle)});
        // Face k joins the hub to rim vertices k + 1 and k + 2, and the modulo wraps the last face
        // back to rim vertex 1. Each rim edge therefore lies on one face, and the hub is the only
        // vertex that is not on the rim.
        fan.faces.push_back({0, k + 1, (k + 1) % 40 + 1});
    }
    const mesh meshes[] = {
        grid("flat floor", 12,
             [](int i, int j) {
                 return vec3{i - 6.0f, 0, j - 6.0f};
             }),
        grid("bumpy grid", 10,
             [](int i, int j) {
                 return vec3{0.7f * i - 3.5f + 0.13f * std::sin(1.3f * j),
                             0.15f * std::sin(0.9f * i + 0.3f) * std::cos(1.1f * j),
                             0.6f * j - 3.1f + 0.11f * std::cos(0.7f * i)};
             }),
        fan,
    };
    // Two eyes are below the meshes and two are above, so each shared edge is approached from both
    // sides.
    const vec3 eyes[] = {{0, -8, -10}, {7.3f, -11, 4.1f}, {-2.9f, 9.5f, -3.3f}, {0.4f, 14, 0.2f}};

    // Each face is tested as its own triangle, as a scene of separate triangle objects would be.
    // Normalising makes every direction unit length.
    auto hits = [](const mesh &m, int face, vec3 eye, vec3 target) {
        const std::array<int, 3> &f = m.faces[face];
        scene_object obj = triangle(m.vertices[f[0]], m.vertices[f[1]], m.vertices[f[2]]);
        vec3 direction{target.x - eye.x, target.y - eye.y, target.z - eye.z};
        vnormalise(&direction);
        ray r = unbounded_ray(eye, direction);
        hit_record hit;
        return triangle_intersect(&r, &obj, &hit) != 0;
    };
    for (const mesh &m : meshes) {
        // The faces around each vertex and on each edge (an edge held by
        // two faces is shared).
        std::map<int, std::vector<int>> around;
        // Keying by (min, max) makes the two windings of a shared edge land on the same entry.
        std::map<std::pair<int, int>, std::vector<int>> on_edge;
        for (int face = 0; face < int(m.faces.size()); face++) {
            for (int e = 0; e < 3; e++) {
                int p = m.faces[face][e], q = m.faces[face][(e + 1) % 3];
                around[p].push_back(face);
                on_edge[{std::min(p, q), std::max(p, q)}].push_back(face);
            }
        }
        // Vertices on an edge of one face only: the faces about them do not
        // close around them.
        std::set<int> on_rim;
        // Any edge held by one face marks both of its ends as on the rim.
        for (const auto &edge : on_edge) {
            if (edge.second.size() < 2) {
                on_rim.insert(edge.first.first);
                on_rim.insert(edge.first.second);
            }
        }
        int rays = 0, cracks = 0;
        // The || short-circuits, so the faces after the first hit are not tested. A ray counts as
        // a crack only when every listed face misses it.
        auto aim = [&](const std::vector<int> &faces, vec3 eye, vec3 target) {
            bool any = false;
            for (int face : faces) any = any || hits(m, face, eye, target);
            rays++;
            if (!any) cracks++;
        };
        for (vec3 eye : eyes) {
            for (const auto &edge : on_edge) {
                // Only shared edges are aimed at, because an edge on the rim has open space beside
                // it.
                if (edge.second.size() < 2) continue;
                vec3 p = m.vertices[edge.first.first], q = m.vertices[edge.first.second];
                // k runs from 1 to 31, giving points at steps of 1/32 that exclude both ends. The
                // vertices are covered by the loop below.
                for (int k = 1; k < 32; k++) {
                    float f = k / 32.0f;
                    aim(edge.second, eye,
                        vec3{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z)});
                }
            }
            for (const auto &vertex : around) {
                // Rim vertices are skipped because their faces do not close around them. In the
                // fan only the hub is aimed at, giving 40 spokes × 31 points + 1 hub, times 4
                // eyes, for 4964 rays.
                if (!on_rim.count(vertex.first)) aim(vertex.second, eye, m.vertices[vertex.first]);
            }
        }
        EXPECT_EQ(cracks, 0) << m.what << ": of " << rays << " rays";
        // Guards against the loops silently running over too few targets, which would make the
        // zero-crack check pass trivially.
        EXPECT_GT(rays, 1000) << m.what;
    }
}

TEST(triangle, texture_coords_come_from_the_last_test)
{
    scene_object obj = triangle(vec3{0, 0, 0}, vec3{1, 0, 0}, vec3{0, 1, 0});
    vec3 origin = {0.25f, 0.25f, -1}, direction = {0, 0, 1};
    ray r = unbounded_ray(origin, direction);
    hit_record hit{};
    // Leaves tri_u = tri_v = 0.25 in the record. triangle_coords scales these to 64, and the point
    // set below does not change that.
    ASSERT_TRUE(triangle_intersect(&r, &obj, &hit));
    hit.point = ray_point(&r, hit.t);
    triangle_coords(&obj, &hit);
    EXPECT_FLOAT_EQ(hit.u, 64);
    EXPECT_FLOAT_EQ(hit.v, 64);

    // A later test of another triangle into the same record overwrites them.
    scene_object other = triangle(vec3{0, 0, 5}, vec3{0.5f, 0, 5}, vec3{0, 0.5f, 5});
    // The half-size triangle at z = 5 gives barycentrics of 0.5 for the point (0.25, 0.25), so
    // 128. The coordinates follow whichever triangle last wrote the record.
    EXPECT_TRUE(triangle_intersect(&r, &other, &hit));
    triangle_coords(&other, &hit);
    float u = hit.u, v = hit.v;
    EXPECT_FLOAT_EQ(u, 128);
    EXPECT_FLOAT_EQ(v, 128);
}

TEST(triangle, degenerate_triangles_are_never_hit)
{
    // The first triangle has all vertices equal, and the second has collinear vertices on y = x.
    // The ray aims at (1, 1, 0), which lies on both, but the zero-area edges must still give a
    // miss.
    const scene_object degenerate[] = {
        triangle(vec3{1, 1, 0}, vec3{1, 1, 0}, vec3{1, 1, 0}),
        triangle(vec3{0, 0, 0}, vec3{1, 1, 0}, vec3{2, 2, 0}),
    };
    for (scene_object obj : degenerate) {
        vec3 origin = {1, 1, -1}, direction = {0, 0, 1};
        ray r = unbounded_ray(origin, direction);
        hit_record hit;
        EXPECT_FALSE(triangle_intersect(&r, &obj, &hit));
    }
}

TEST(triangle, normal_is_the_given_one)
{
    scene_object obj = triangle(vec3{0, 0, 0}, vec3{1, 0, 0}, vec3{0, 1, 0});
    const vec3 point = {0, 0, 0};
    // The helper zeroes normal, and triangle_normal returns the stored vector without computing
    // one from the edges.
    expect_vec(normal_at(triangle_normal, &obj, point), vec3{0, 0, 0}, "none given");
    // Length 3 and pointing toward -z, returned as it is stored.
    obj.normal = vec3{0, 0, -3};
    expect_vec(normal_at(triangle_normal, &obj, point), vec3{0, 0, -3}, "as given");
}

// Every kind keeps to the ray's interval tmin <= t < tmax: a hit at the
// far end is a miss (a shadow ray ends at its light), and a sphere whose
// near root lies before tmin is hit at its far root.
TEST(object_kinds, hits_keep_to_the_ray_interval)
{
    scene_object ball = sphere(vec3{0, 0, 5}, 1);
    ball.kind = find_object_kind("sphere");
    scene_object wall = plane(vec3{0, 0, 1}, 4);
    wall.kind = find_object_kind("plane");
    scene_object ring = plane(vec3{0, 0, 1}, 4);
    ring.kind = find_object_kind("disc");
    scene_object box = sphere(vec3{0, 0, 5}, 1);
    box.kind = find_object_kind("cube");
    // Each object is placed so that a ray along +z from its origin meets it at t = 4. The box
    // spans z 4 to 6, and the triangle's corners at z = 4 enclose (0, 0).
    scene_object face = triangle(vec3{-1, -1, 4}, vec3{3, -1, 4}, vec3{-1, 3, 4});
    face.kind = find_object_kind("triangle");
    // tmin and tmax are passed to each intersect through the ray. A case with a tmax of 4 must
    // miss because the interval excludes its upper end.
    const struct {
        const char *what;
        const scene_object *obj;
        vec3 origin;
        float tmin, tmax;
        int hit;
        float t;
    } cases[] = {
        {"sphere before the end", &ball, {0, 0, 0}, 0, 4.001f, 1, 4},
        {"sphere at the end", &ball, {0, 0, 0}, 0, 4, 0, 0},
        {"sphere: near root before tmin", &ball, {0, 0, 0}, 5, INFINITY, 1, 6},
        {"sphere: both roots before tmin", &ball, {0, 0, 0}, 6.5f, INFINITY, 0, 0},
        {"plane before the end", &wall, {0, 0, 0}, 0, 4.001f, 1, 4},
        {"plane at the end", &wall, {0, 0, 0}, 0, 4, 0, 0},
        {"plane before tmin", &wall, {0, 0, 0}, 4.5f, INFINITY, 0, 0},
        {"disc at the end", &ring, {15, 0, 0}, 0, 4, 0, 0},
        {"disc before the end", &ring, {15, 0, 0}, 0, 5, 1, 4},
        {"cube before the end", &box, {0, 0, 0}, 0, 4.001f, 1, 4},
        {"cube at the end", &box, {0, 0, 0}, 0, 4, 0, 0},
        {"triangle before the end", &face, {0, 0, 0}, 0, 4.001f, 1, 4},
        {"triangle at the end", &face, {0, 0, 0}, 0, 4, 0, 0},
        {"triangle before tmin", &face, {0, 0, 0}, 4.5f, INFINITY, 0, 0},
    };
    for (const auto &c : cases) {
        // Built directly instead of with unbounded_ray, so each case sets its own tmin and tmax.
        ray r{c.origin, vec3{0, 0, 1}, c.tmin, c.tmax, 0};
        hit_record record{};
        // The disc from (15, 0, 0) meets z = 4 at a distance of √(15² + 4²) ≈ 15.5 from the y
        // axis, which is inside the ring. The disc cases therefore turn only on tmax.
        int hit = c.obj->kind->intersect(&r, c.obj, &record);
        EXPECT_EQ(hit != 0, c.hit != 0) << c.what;
        if (c.hit && hit) {
            EXPECT_FLOAT_EQ(record.t, c.t) << c.what;
        }
    }
}

TEST(planar, mappings_by_world_coordinates)
{
    vec3 point = {1.5f, 2, -3};
    float u, v;
    // The slots get no object, so they work from the point alone.
    coords_at(planar_xz_coords, nullptr, hit_record{}, point, &u, &v);
    // For this point the expected values are 10 times x and z for the xz mapping, and 70 times x
    // and y for the xy mapping.
    EXPECT_FLOAT_EQ(u, 15);
    EXPECT_FLOAT_EQ(v, -30);
    coords_at(planar_xy_coords, nullptr, hit_record{}, point, &u, &v);
    EXPECT_FLOAT_EQ(u, 105);
    EXPECT_FLOAT_EQ(v, 140);
}

TEST(object_kinds, names_choose_the_slots)
{
    // Each row is the slot set find_object_kind must return for the name. Disc shares all but
    // intersect with plane, and only triangle asks for the default material.
    struct {
        const char *name;
        intersect_slot intersect;
        surface_normal_slot normal;
        texture_coords_slot coords;
        bounds_slot bounds;
        int default_material;
    } kinds[] = {
        {"plane", plane_intersect, flat_normal, planar_xz_coords, flat_bounds, 0},
        {"disc", disc_intersect, flat_normal, planar_xz_coords, flat_bounds, 0},
        {"sphere", sphere_intersect, sphere_normal, sphere_coords, sphere_bounds, 0},
        {"cube", cube_intersect, cube_normal, planar_xz_coords, cube_bounds, 0},
        {"triangle", triangle_intersect, triangle_normal, triangle_coords, triangle_bounds, 1},
    };
    for (const auto &k : kinds) {
        const object_kind *kind = find_object_kind(k.name);
        ASSERT_NE(kind, nullptr) << k.name;
        EXPECT_EQ(kind->intersect, k.intersect) << k.name;
        EXPECT_EQ(kind->surface_normal, k.normal) << k.name;
        EXPECT_EQ(kind->texture_coords, k.coords) << k.name;
        EXPECT_EQ(kind->set_bounds, k.bounds) << k.name;
        EXPECT_EQ(kind->uses_default_material, k.default_material) << k.name;
    }
    // Lookup is exact. A change of case, an extra letter or an empty name finds nothing.
    EXPECT_EQ(find_object_kind("Sphere"), nullptr);
    EXPECT_EQ(find_object_kind(""), nullptr);
    EXPECT_EQ(find_object_kind("spheres"), nullptr);
}

// The complete slot derives what the other slots read from what a script
// gives: the bounds, 1 / radius and the triangle's edges.
TEST(object_kinds, complete_derives_bounds_inverse_radius_and_edges)
{
    scene_object obj = triangle(vec3{1, 1, 1}, vec3{2, 3, 4}, vec3{0, 0, 7});
    // Seeded with wrong edges, so the check below shows complete recomputes them instead of
    // keeping what it finds.
    obj.edge1 = obj.edge2 = vec3{9, 9, 9};
    obj.radius = 4;
    obj.kind = find_object_kind("triangle");
    // For the triangle, complete sets the edges and the bounds, and also derives 1 / radius = 0.25
    // from radius 4.
    obj.kind->complete(&obj);
    expect_vec(obj.edge1, vec3{1, 2, 3}, "edge1");
    expect_vec(obj.edge2, vec3{-1, -1, 6}, "edge2");
    EXPECT_FLOAT_EQ(obj.inverse_radius, 0.25f);
    // The bounds span the three vertices: min x is 0 from v2, and max z is 7 from v2.
    EXPECT_FLOAT_EQ(obj.min_x, 0);
    EXPECT_FLOAT_EQ(obj.max_z, 7);

    // The same object is completed again as a sphere, keeping radius 4. The bounds become the
    // centre ± 4, so min x is 1 - 4 = -3 and max z is 3 + 4 = 7.
    obj.kind = find_object_kind("sphere");
    obj.center = vec3{1, 2, 3};
    obj.kind->complete(&obj);
    EXPECT_FLOAT_EQ(obj.min_x, -3);
    EXPECT_FLOAT_EQ(obj.max_z, 7);
}
