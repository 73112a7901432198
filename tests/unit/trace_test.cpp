// Primary rays, the view transform and the nearest-hit search.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/trace_scenes.h"
#include "trace/nearest_hit.h"
#include "trace/object_pool.h"
#include "trace/primary.h"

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

}  // namespace
