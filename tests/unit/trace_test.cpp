// Primary rays, the view transform and the nearest-hit search.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/trace_scenes.h"
#include "trace/nearest_hit.h"
#include "trace/object_pool.h"
#include "trace/primary.h"
#include "trace/ray_packet.h"
#include "trace/shading.h"

namespace {

class primary_rays : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_trace_scene();
        reset_sample_cache(&view);
        reset_block_candidates(block);
    }
    void TearDown() override { reset_scene_state(); }

    // Traces grid point (x, y) with the walk's candidate record and returns
    // its sample.
    const sample *trace_at(int x, int y)
    {
        reset_block_candidates(block);
        trace_point(&view, x, y, block, allocate_sample(x, y));
        return &sample_table[sample_cache[y * walk_cache_stride(&view) + x]];
    }

    frame_view view = start_view();
    block_candidates *const block = &walk_candidates;
};

// Finds the nearest hit of r in the whole scene into a record whose
// outputs start as -7, -1, (0, 0, 0) and null.
hit_record nearest(const ray *r, int excluded, int expect_found)
{
    hit_record hit{};
    hit.object = -7;
    hit.t = -1;
    EXPECT_EQ(find_nearest_hit(r, excluded, nullptr, &hit), expect_found);
    return hit;
}

vec3 unit(vec3 a)
{
    float inv = 1 / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return vec3{a.x * inv, a.y * inv, a.z * inv};
}

TEST_F(primary_rays, grid_points_look_through_the_view_extents)
{
    // Start-up extents: half_width 0.579899, half_height 0.41421357.
    ASSERT_FLOAT_EQ(view.half_width, 0.579899f);
    ASSERT_FLOAT_EQ(view.half_height, 0.41421357f);
    const struct {
        int x, y;
        vec3 toward;  // before normalising
    } cases[] = {
        {128, 128, {0, 0, 1}},
        {0, 128, {-0.579899f, 0, 1}},
        {128, 256, {0, 0.41421357f, 1}},
        {256, 0, {0.579899f, -0.41421357f, 1}},
        {64, 192, {-0.579899f / 2, 0.41421357f / 2, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "point " << c.x << "," << c.y);
        vec3 primary_direction = primary_ray_direction(&view, c.x, c.y);
        vec3 expected = unit(c.toward);
        EXPECT_FLOAT_EQ(primary_direction.x, expected.x);
        EXPECT_FLOAT_EQ(primary_direction.y, expected.y);
        EXPECT_FLOAT_EQ(primary_direction.z, expected.z);
    }
    // The centre looks exactly along dir.
    vec3 primary_direction = primary_ray_direction(&view, 128, 128);
    EXPECT_EQ(primary_direction.x, 0.0f);
    EXPECT_EQ(primary_direction.y, 0.0f);
    EXPECT_EQ(primary_direction.z, 1.0f);
}

TEST_F(primary_rays, view_transform_gives_components_along_the_camera_axes)
{
    aim_view(&view, vec3{0, 0, -5}, vec3{0, 0, 0});
    update_view_transform(&view, view_transform);
    vec3 p = transform_point(view_transform, view.right.x + 2 * view.dir.x,
                             view.right.y + 2 * view.dir.y, view.right.z + 2 * view.dir.z);
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 0);
    EXPECT_FLOAT_EQ(p.z, 2);
    EXPECT_EQ(view_transform[15], 1.0f);
    EXPECT_EQ(view_transform[3], 0.0f);
    EXPECT_EQ(view_transform[12], 0.0f);

    // A tilted camera: 3 right, -1 up, 0.5 along the view.
    aim_view(&view, vec3{3, 4, -5}, vec3{0, 1, 2});
    update_view_transform(&view, view_transform);
    const vec3 &d = view.dir;
    vec3 q = transform_point(view_transform, 3 * view.right.x - view.up.x + 0.5f * d.x,
                             3 * view.right.y - view.up.y + 0.5f * d.y,
                             3 * view.right.z - view.up.z + 0.5f * d.z);
    EXPECT_NEAR(q.x, 3, 1e-5);
    EXPECT_NEAR(q.y, -1, 1e-5);
    EXPECT_NEAR(q.z, 0.5, 1e-5);
}

TEST_F(primary_rays, a_miss_takes_the_fog_color)
{
    view.fog_color = vec3{0.25f, 0.5f, 0.75f};
    const sample *s = trace_at(10, 20);
    EXPECT_EQ(s->identity, miss_identity);
    EXPECT_EQ(s->fog.x, 0.25f);
    EXPECT_EQ(s->fog.y, 0.5f);
    EXPECT_EQ(s->fog.z, 0.75f);
    EXPECT_EQ(s->color.x, 0.0f);
    EXPECT_EQ(s->texels, nullptr);
    EXPECT_EQ(s->occluder_count, 0);
}

// A disc made before the plane it lies in wins the tie wherever both are
// hit, also among a block's candidates listed plane first.
TEST_F(primary_rays, a_disc_in_its_floor_shows_whatever_the_test_order)
{
    const material *mat = scene_material("m", vec3{1, 1, 1});
    int ring = add_plane(vec3{0, -1, 0}, 0, mat);
    object_pool[ring].kind = find_object_kind("disc");
    int floor = add_plane(vec3{0, -1, 0}, 0, mat);
    vec3 origin{15, -5, 0}, direction{0, 1, 0};
    ray r = unbounded_ray(origin, direction);
    for (int order = 0; order < 2; order++) {
        block->objects = block->storage;
        block->storage[0] = order ? floor : ring;
        block->storage[1] = order ? ring : floor;
        block->object_count = 2;
        hit_record hit{};
        ASSERT_EQ(find_nearest_hit(&r, -1, block, &hit), 1);
        EXPECT_EQ(hit.object, ring) << "order " << order;
    }
}

// At equal distance the lower slot wins, whichever is tested first (the
// indexed objects are walked before the direct ones).
TEST_F(primary_rays, nearest_hit_ties_and_exclusion)
{
    const material *mat = scene_material("m", vec3{1, 1, 1});
    int direct_a = add_sphere(vec3{0, 0, 10}, 1, mat);
    int direct_b = add_sphere(vec3{0, 0, 10}, 1, mat);
    int indexed = add_sphere(vec3{0, 0, 10}, 1, mat, 1);
    int nearer = add_sphere(vec3{0, 0, 7}, 1, mat);
    vec3 origin{0, 0, 0}, direction{0, 0, 1};
    ray r = unbounded_ray(origin, direction);

    const struct {
        int indexed_objects;  // index built over the auxiliary sphere
        int use_nearer;       // the nearer direct sphere takes part
        int excluded;
        int expected;
    } cases[] = {
        {1, 0, -1, direct_a},       {1, 0, direct_a, direct_b}, {0, 0, -1, direct_a},
        {0, 0, direct_a, direct_b}, {1, 1, -1, nearer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "excluded " << c.excluded << " expected " << c.expected);
        object_count = c.use_nearer ? 3 : 2;
        if (c.indexed_objects) {
            build_index_quietly();
        } else {
            node_count = 0;
        }
        hit_record hit = nearest(&r, c.excluded, 1);
        EXPECT_EQ(hit.object, c.expected);
        EXPECT_EQ(hit.mat, mat);
        EXPECT_FLOAT_EQ(hit.t, c.expected == nearer ? 6 : 9);
        EXPECT_FLOAT_EQ(hit.point.z, hit.t);
        EXPECT_FLOAT_EQ(hit.normal.z, -1);
    }

    // Without direct objects the indexed sphere is found.
    object_count = 0;
    build_index_quietly();
    EXPECT_EQ(nearest(&r, -1, 1).object, indexed);

    // A miss leaves the outputs as they were.
    r.direction = vec3{0, 1, 0};
    hit_record hit{};
    hit.object = -7;
    hit.t = -1;
    hit.point = vec3{1, 2, 3};
    EXPECT_EQ(find_nearest_hit(&r, -1, block, &hit), 0);
    EXPECT_EQ(hit.object, -7);
    EXPECT_EQ(hit.t, -1.0f);
    EXPECT_EQ(hit.point.x, 1.0f);
    EXPECT_EQ(hit.mat, nullptr);
}

// A textured triangle behind another one: the texture coordinates are those
// of the triangle that is seen, although the farther one was tested later
// with the same ray.  An untextured hit then leaves the coordinates alone.
TEST_F(primary_rays, texture_coordinates_belong_to_the_nearest_hit)
{
    static uint8_t texels[texel_block_bytes];
    material *textured = scene_material("tex", vec3{1, 1, 1});
    textured->texture = texels;
    const material *plain = scene_material("plain", vec3{1, 1, 1});
    // (0, 0) lies at barycentrics (0.25, 0.25) of the near one and (0.5, 0.5)
    // of the far one.
    add_triangle(vec3{-1, -1, 1}, vec3{3, -1, 1}, vec3{-1, 3, 1}, vec3{0, 0, -1}, textured);
    add_triangle(vec3{-2, -2, 2}, vec3{2, -2, 2}, vec3{-2, 2, 2}, vec3{0, 0, -1}, textured);
    add_sphere(vec3{50, 0, 10}, 1, plain);

    const sample *s = trace_at(128, 128);
    EXPECT_EQ(s->identity, 0u);
    EXPECT_EQ(s->texels, texels);
    EXPECT_FLOAT_EQ(s->u, 64);
    EXPECT_FLOAT_EQ(s->v, 64);

    // A point that sees only the sphere at x = 50, off to the right.
    view.dir = unit(vec3{50, 0, 10});
    s = trace_at(128, 128);
    EXPECT_EQ(s->identity, 2u);
    EXPECT_EQ(s->texels, nullptr);
    EXPECT_FLOAT_EQ(s->u, 64);
}

uint32_t bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Rays searched as packets find, bit for bit, what each finds alone: over
// a cluster of spheres (two in the same place: the lower slot wins; one of
// radius 0), a floor with a ring in it made before it (a tie between a
// kind tested ray by ray and one tested four at a time), a wall some rays
// run parallel to, a plane behind the eye, a triangle and a cube; through
// a fan of rays and rays grazing two spheres' outlines, from outside the
// cluster and from inside a sphere, with the block's list in slot order
// and reversed (and the whole scene searched), in packets whose last one
// is not a multiple of four.
TEST_F(primary_rays, packets_find_what_rays_find_alone)
{
    const material *mat = scene_material("m", vec3{1, 1, 1});
    const material *other = scene_material("other", vec3{1, 0, 0});
    int ring = add_plane(vec3{0, 1, 0}, -1, other);
    object_pool[ring].kind = find_object_kind("disc");
    add_plane(vec3{0, 1, 0}, -1, mat);
    add_sphere(vec3{0, 0, 10}, 1, mat);
    add_sphere(vec3{0, 0, 10}, 1, other);
    add_sphere(vec3{1.5f, 0, 10.5f}, 1, mat);
    add_sphere(vec3{0, 2, 12}, 0.5f, other);
    add_sphere(vec3{0, 0, 5}, 0, mat);
    add_sphere(vec3{-2, -1, 8}, 1.2f, mat);
    add_plane(vec3{1, 0, 0}, 3, other);
    add_plane(vec3{0, 2, 0.1f}, -30, mat);
    const int triangle =
        add_triangle(vec3{-3, -1, 14}, vec3{-1, -1, 14}, vec3{-2, 1, 14}, vec3{0, 0, -1}, other);
    add_cube(vec3{2, 1.5f, 9}, 0.4f, other);

    const vec3 eyes[] = {{0.3f, 1.7f, -4.1f}, {-2.1f, -0.8f, 8.3f}};
    for (const vec3 &eye : eyes) {
        std::vector<vec3> directions;
        for (int gy = 0; gy < 21; gy++) {
            for (int gx = 0; gx < 29; gx++) {
                directions.push_back(unit(vec3{(gx - 14) / 20.0f, (gy - 10) / 17.0f, 1}));
            }
        }
        // Rays along the outlines of the first sphere and the small one.
        for (const vec3 &ball : {vec3{0, 0, 10}, vec3{0, 2, 12}}) {
            const float radius = ball.y == 0 ? 1 : 0.5f;
            const vec3 to = vsub(ball, eye);
            const float distance = std::sqrt(vdot(to, to));
            const vec3 axis = unit(to), across = unit(vcross(axis, vec3{0, 1, 0}));
            const vec3 up = vcross(across, axis);
            const float sine = radius / distance, cosine = std::sqrt(1 - sine * sine);
            for (int a = 0; a < 16; a++) {
                const float c = std::cos(a * 0.3927f), s = std::sin(a * 0.3927f);
                directions.push_back(unit(vadd(
                    vscale(axis, cosine), vadd(vscale(across, sine * c), vscale(up, sine * s)))));
            }
        }
        // The block's list in slot order, reversed, or the whole scene
        // searched (each ray alone).
        for (int order = 0; order < 3; order++) {
            SCOPED_TRACE(::testing::Message() << "eye " << eye.x << " order " << order);
            block->objects = block->storage;
            block->object_count = object_count;
            block->whole_scene = order == 2;
            for (int k = 0; k < object_count; k++) {
                block->storage[k] = order == 1 ? object_count - 1 - k : k;
            }
            ASSERT_EQ(tests_block_list(block), order < 2);
            int hits = 0;
            for (size_t first = 0; first < directions.size(); first += max_packet_rays - 3) {
                const size_t end = std::min(directions.size(), first + max_packet_rays - 3);
                static ray_packet packet;
                begin_ray_packet(&packet, eye);
                for (size_t n = first; n < end; n++) add_packet_ray(&packet, directions[n]);
                find_packet_hits(&packet, block);
                for (size_t n = first; n < end; n++) {
                    const ray r = unbounded_ray(eye, directions[n]);
                    hit_record alone{};
                    const int found_alone = find_nearest_hit(&r, -1, block, &alone);
                    const hit_record &h = packet.hits[n - first];
                    ASSERT_EQ(finish_packet_hit(&packet, static_cast<int>(n - first)), found_alone)
                        << "ray " << n;
                    if (!found_alone) continue;
                    hits++;
                    ASSERT_EQ(h.object, alone.object) << "ray " << n;
                    ASSERT_EQ(bits(h.t), bits(alone.t)) << "ray " << n;
                    // A triangle's barycentrics besides: other kinds leave
                    // those fields as they were.
                    const int fields = h.object == triangle ? 8 : 6;
                    const float got[] = {h.point.x,  h.point.y,  h.point.z, h.normal.x,
                                         h.normal.y, h.normal.z, h.tri_u,   h.tri_v};
                    const float want[] = {alone.point.x,  alone.point.y,  alone.point.z,
                                          alone.normal.x, alone.normal.y, alone.normal.z,
                                          alone.tri_u,    alone.tri_v};
                    for (int f = 0; f < fields; f++) {
                        ASSERT_EQ(bits(got[f]), bits(want[f])) << "ray " << n << " field " << f;
                    }
                    ASSERT_EQ(h.mat, alone.mat);
                }
            }
            EXPECT_GT(hits, 300);
        }
    }
}

// At the surface a ray leaves, packets and lone rays agree too: a plane
// met at 0.0001 (as a float, just below the least distance a plane hit
// may have) is missed and one a float further hit; a ray leaving a
// sphere's surface along its tangent meets it at distance -0.
TEST_F(primary_rays, packets_agree_where_rays_leave_a_surface)
{
    const material *mat = scene_material("m", vec3{1, 1, 1});
    const int at_least = add_plane(vec3{0, 1, 0}, 0.0001f, mat);
    const int beyond = add_plane(vec3{0, 1, 0}, std::nextafter(0.0001f, 1.0f), mat);
    const int ball = add_sphere(vec3{-1, 0, 0}, 1, mat);
    const struct {
        int object;
        int expect_found;  // along +y
    } cases[] = {{at_least, 0}, {beyond, 1}, {ball, 1}};
    const vec3 eye{0, 0, 0};
    const vec3 directions[] = {{0, 1, 0}, {0, 0.6f, 0.8f}, {0.6f, 0.8f, 0}, {0, 1, 0}, {0, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << c.object);
        block->objects = block->storage;
        block->storage[0] = c.object;
        block->object_count = 1;
        block->whole_scene = 0;
        static ray_packet packet;
        begin_ray_packet(&packet, eye);
        for (const vec3 &d : directions) add_packet_ray(&packet, d);
        find_packet_hits(&packet, block);
        for (int n = 0; n < packet.count; n++) {
            const ray r = unbounded_ray(eye, directions[n]);
            hit_record alone{};
            const int found_alone = find_nearest_hit(&r, -1, block, &alone);
            if (n == 0) {
                EXPECT_EQ(found_alone, c.expect_found);
            }
            ASSERT_EQ(finish_packet_hit(&packet, n), found_alone) << "ray " << n;
            if (found_alone) {
                EXPECT_EQ(bits(packet.hits[n].t), bits(alone.t)) << "ray " << n;
            }
        }
    }
}

// A cell's pixel rays made for a packet are the primary rays, bit for
// bit, with what a sphere's test needs of each (as add_packet_ray
// works it out), for a turned view and cells of several shapes.
TEST_F(primary_rays, view_rays_in_a_packet_are_the_primary_rays)
{
    aim_view(&view, vec3{1.5f, 2.25f, -3}, vec3{-0.7f, 0.1f, 9});
    const struct {
        float x0, y0;
        int columns, rows;
    } cells[] = {{17.16f, 40.5f, 3, 2}, {0.3f, 255.6f, 5, 3}, {128.1f, 99.9f, 7, 9}, {3, 4, 1, 1}};
    for (const auto &c : cells) {
        SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows);
        float x[max_packet_rays], y[max_packet_rays];
        for (int i = 0; i < c.columns; i++) x[i] = c.x0 + i * 0.3125f;
        for (int j = 0; j < c.rows; j++) y[j] = c.y0 + j * 0.4267f;
        static ray_packet packet, one_by_one;
        begin_ray_packet(&packet, view.eye);
        add_view_rays(&packet, &view, x, c.columns, y, c.rows);
        begin_ray_packet(&one_by_one, view.eye);
        ASSERT_EQ(packet.count, c.columns * c.rows);
        for (int n = 0; n < packet.count; n++) {
            const vec3 d = primary_ray_direction_at(&view, x[n % c.columns], y[n / c.columns]);
            add_packet_ray(&one_by_one, d);
            EXPECT_EQ(bits(packet.dx[n]), bits(d.x)) << n;
            EXPECT_EQ(bits(packet.dy[n]), bits(d.y)) << n;
            EXPECT_EQ(bits(packet.dz[n]), bits(d.z)) << n;
            EXPECT_EQ(bits(packet.four_a[n]), bits(one_by_one.four_a[n])) << n;
            EXPECT_EQ(bits(packet.inverse_two_a[n]), bits(one_by_one.inverse_two_a[n])) << n;
        }
    }
}

// Four shadow rays tested at once meet a sphere or a plane, bit for bit,
// where each ray's own intersect test meets it: rays from scattered
// points toward scattered lights, reaching short of the object, just
// past it or far beyond, or exactly to where they meet it, grazing a
// sphere's outline, starting inside a sphere, on a plane and nearer to
// it than a plane hit may lie, running parallel to a plane; a sphere of
// radius 0 and a plane behind every ray.
TEST_F(primary_rays, shadow_rays_four_at_a_time_meet_what_each_meets)
{
    const material *mat = scene_material("m", vec3{1, 1, 1});
    const int objects[] = {
        add_sphere(vec3{0.5f, -1, 6}, 1.5f, mat), add_sphere(vec3{-2, 1, 3}, 0.25f, mat),
        add_sphere(vec3{1, 1, 1}, 0, mat),        add_plane(vec3{0, 1, 0}, -0.5f, mat),
        add_plane(vec3{0.3f, -2, 0.9f}, 4, mat),  add_plane(vec3{0, 0, 1}, -50, mat)};
    std::vector<ray> rays;
    uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int k = 0; k < 400; k++) {
        const vec3 from{8 * next() - 4, 6 * next() - 3, 10 * next() - 1};
        const vec3 to{8 * next() - 4, 6 * next() - 3, 10 * next() - 1};
        const vec3 d = vsub(to, from);
        const float length = std::sqrt(vdot(d, d));
        rays.push_back(ray{from, unit(d), 0, length * (k % 3 == 0 ? 0.5f : 1.0f), 1});
    }
    // Along a sphere's outline, from inside it, along and on a plane.
    for (int a = 0; a < 16; a++) {
        const vec3 from{0.5f + 1.5f * std::cos(a * 0.4f), -1 + 1.5f * std::sin(a * 0.4f), -3};
        rays.push_back(ray{from, vec3{0, 0, 1}, 0, 20, 1});
    }
    rays.push_back(ray{vec3{0.5f, -1, 6}, unit(vec3{1, 2, 3}), 0, 10, 1});
    rays.push_back(ray{vec3{0, -0.5f, 0}, vec3{1, 0, 0}, 0, 10, 1});
    rays.push_back(ray{vec3{0, -0.5f, 0}, vec3{0, -1, 0}, 0, 10, 1});
    rays.push_back(ray{vec3{0, -0.49995f, 0}, vec3{0, -1, 0}, 0, 10, 1});  // nearer than 0.0001
    int met = 0;
    for (const int k : objects) {
        const scene_object *obj = &object_pool[k];
        ASSERT_NE(obj->kind->packet_occludes, nullptr);
        // Rays that reach exactly to where they meet the object, and a
        // float further.
        const size_t scattered = rays.size();
        for (size_t i = 0; i < 40; i++) {
            ray r = rays[i];
            r.tmax = INFINITY;
            hit_record hit;
            if (!obj->kind->intersect(&r, obj, &hit)) continue;
            r.tmax = hit.t;
            rays.push_back(r);
            r.tmax = std::nextafter(hit.t, INFINITY);
            rays.push_back(r);
        }
        for (size_t first = 0; first < rays.size(); first += 4) {
            shadow_rays four;
            for (int n = 0; n < 4; n++) {
                const ray &r = rays[std::min(first + n, rays.size() - 1)];
                four.ox[n] = r.origin.x;
                four.oy[n] = r.origin.y;
                four.oz[n] = r.origin.z;
                four.dx[n] = r.direction.x;
                four.dy[n] = r.direction.y;
                four.dz[n] = r.direction.z;
                four.tmax[n] = r.tmax;
            }
            const int bits_met = obj->kind->packet_occludes(&four, obj);
            for (int n = 0; n < 4; n++) {
                const ray &r = rays[std::min(first + n, rays.size() - 1)];
                hit_record hit;
                const int alone = obj->kind->intersect(&r, obj, &hit);
                EXPECT_EQ(bits_met >> n & 1, alone) << "object " << k << " ray " << first + n;
                met += alone;
            }
        }
        rays.resize(scattered);
    }
    EXPECT_GT(met, 100);
}

// The pixels of a cell traced as a packet, their plain hits lit four at a
// time, show bit for bit what each pixel's ray traced alone shows (its
// sample's colour, fog, texture and texture coordinates): over balls on a
// floor in fog (a mirror ball and a textured one traced ray by ray), a
// wall seen from behind, a cube and a triangle (kinds tested ray by ray) and indexed balls casting
// shadows; under four lights, one out of reach of most of the scene and
// one below the floor; with the block's occluder lists and without, with
// the cell's corners agreeing on an object and some of its lights, and
// in cells whose pixels do not fill the last four lanes.
TEST_F(primary_rays, packet_pixels_show_what_rays_traced_alone_show)
{
    static uint8_t texels[texel_block_bytes];
    for (int i = 0; i < texel_block_bytes; i++) texels[i] = static_cast<uint8_t>(i * 7);
    material *red = balls_on_a_floor(&view, texels);
    add_sphere(vec3{-0.9f, -0.6f, -1.3f}, 0.5f, red);
    add_plane(vec3{0, 0, 1}, 6, red);  // a wall behind the balls, facing away from the eye
    const int cube = add_cube(vec3{-0.5f, 0.4f, -2}, 0.5f, red);
    const int triangle =
        add_triangle(vec3{1, 1, -2}, vec3{2, 1, -2}, vec3{1.5f, -0.5f, -2.5f}, vec3{0, 0, -1}, red);
    for (int i = 0; i < 5; i++) {
        for (int j = 0; j < 4; j++)
            add_sphere(vec3{-3 + 1.3f * i, -2.5f, -1 + 1.2f * j}, 0.3f, red, 1);
    }
    build_index_quietly();
    set_light(2, vec3{0, 3, 0}, vec3{20, 20, 20});  // below the floor: every point faces away
    set_light(3, vec3{-2, -2.5f, -1.5f}, vec3{5, 5, 5});
    light_slots[3]->maxdist = 9;
    const int red_ball = 1;

    struct {
        float x0, y0;
        int columns, rows;
    } cells[64];
    int cell_count = 0;
    for (int cy = 0; cy < 8; cy++) {
        for (int cx = 0; cx < 8; cx++) {
            const int columns = 1 + (cx + cy) % 5, rows = 1 + (cx * 3 + cy) % 4;
            cells[cell_count++] = {40.0f + 22.3f * cx, 60.0f + 19.7f * cy, columns, rows};
        }
    }
    for (int variant = 0; variant < 6; variant++) {
        SCOPED_TRACE(::testing::Message() << "variant " << variant);
        reset_block_candidates(block);
        // Variants 0-2: the block's list too long to test (each ray
        // searches alone); 3-5: the balls, the floor and 12 indexed balls,
        // a list tested over the packet, every kind in it four rays at a
        // time.
        if (variant >= 3) {
            ASSERT_FALSE(tests_block_list(block));
            block->object_count = 0;
            for (int k = 0; k < object_count; k++) {
                if (k != cube && k != triangle) block->storage[block->object_count++] = k;
            }
            for (int k = aux_base; k < aux_base + 12; k++)
                block->storage[block->object_count++] = k;
            ASSERT_TRUE(tests_block_list(block));
        }
        // 0: no lists; 1: the block's occluders gathered (every direct
        // object, for each light); 2: as 0, the corners agreeing on the red
        // ball, unlit by light 0, lit by light 3, unsure of light 1.
        if (variant % 3 == 1) {
            block->occluders_gathered = 1;
            for (int i = 0; i < shading_lights; i++) {
                block->occluder_count[i] = object_count;
                for (int k = 0; k < object_count; k++) block->occluders[i][k] = k;
            }
        }
        int shown = 0, alone_lanes = 0, summed = 0;
        for (int c = 0; c < cell_count; c++) {
            float x[max_packet_rays], y[max_packet_rays];
            for (int i = 0; i < cells[c].columns; i++) x[i] = cells[c].x0 + i * 0.3125f;
            for (int j = 0; j < cells[c].rows; j++) y[j] = cells[c].y0 + j * 0.4267f;
            vec3 edge[4];
            for (int k = 0; k < 4; k++) {
                edge[k] = primary_ray_direction_at(&view, cells[c].x0 + (k & 1) * 2.0f,
                                                   cells[c].y0 + (k >> 1) * 2.0f);
            }
            cell_shadows cell;
            begin_cell_shadows(&cell, view.eye, edge, view.index_shadows, &block->shadow_lists);
            if (variant % 3 == 2) {
                cell.known_object = red_ball;
                cell.known_occluder[0] = cube;
                cell.known_occluder[1] = unknown_occluder;
                cell.known_occluder[2] = -1;
                cell.known_occluder[3] = -1;
            }
            block->cell = &cell;
            block->last_u = 17.5f;
            block->last_v = 3.25f;
            static ray_packet packet;
            begin_ray_packet(&packet, view.eye);
            add_view_rays(&packet, &view, x, cells[c].columns, y, cells[c].rows);
            find_packet_hits(&packet, block);
            for (int first = 0; first < packet.count; first += 4) {
                lane_colours lit;
                trace_packet_pixels(&view, &packet, first, block, &lit);
                for (int n = first; n < first + 4 && n < packet.count; n++) {
                    SCOPED_TRACE(::testing::Message() << "cell " << c << " ray " << n);
                    EXPECT_EQ(block->last_u, 17.5f);
                    EXPECT_EQ(block->last_v, 3.25f);
                    const vec3 d{packet.dx[n], packet.dy[n], packet.dz[n]};
                    const ray primary = unbounded_ray(view.eye, d);
                    hit_record hit;
                    const int found = find_nearest_hit(&primary, -1, block, &hit);
                    sample alone;
                    trace_found_hit(&view, d, found, &hit, block, &alone);
                    block->last_u = 17.5f;
                    block->last_v = 3.25f;
                    shown += found;
                    alone_lanes += found && object_pool[hit.object].shade != plain_shade;
                    const int lane = n - first;
                    if (lit.summed >> lane & 1) {
                        ASSERT_EQ(alone.texels, nullptr);
                        EXPECT_EQ(bits(lit.red[lane]), bits(alone.color.x + alone.fog.x));
                        EXPECT_EQ(bits(lit.green[lane]), bits(alone.color.y + alone.fog.y));
                        EXPECT_EQ(bits(lit.blue[lane]), bits(alone.color.z + alone.fog.z));
                        summed++;
                        continue;
                    }
                    const sample &s = lit.s[lane];
                    ASSERT_EQ(s.texels, alone.texels);
                    EXPECT_EQ(bits(s.color.x), bits(alone.color.x));
                    EXPECT_EQ(bits(s.color.y), bits(alone.color.y));
                    EXPECT_EQ(bits(s.color.z), bits(alone.color.z));
                    EXPECT_EQ(bits(s.fog.x), bits(alone.fog.x));
                    EXPECT_EQ(bits(s.fog.y), bits(alone.fog.y));
                    EXPECT_EQ(bits(s.fog.z), bits(alone.fog.z));
                    if (alone.texels) {
                        EXPECT_EQ(bits(s.u), bits(alone.u));
                        EXPECT_EQ(bits(s.v), bits(alone.v));
                    }
                }
            }
            block->cell = nullptr;
        }
        // The cells see the scene, and some of it is traced ray by ray.
        EXPECT_GT(shown, 200);
        EXPECT_GT(alone_lanes, 10);
        EXPECT_GT(summed, 100);
    }
}

}  // namespace
