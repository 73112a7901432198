// Lighting, shadows and their signature, fog and reflections.

#include <gtest/gtest.h>

#include <cmath>

#include "scene/settings.h"
#include "tests/support/trace_scenes.h"
#include "trace/object_pool.h"
#include "trace/primary.h"

namespace {

class shading : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_trace_scene();
        reset_sample_cache(&view);
        reset_block_candidates(block);
        view.fog_start = 1000;  // no fog unless a test asks for it
        surface = scene_material("surface", vec3{0.5f, 0.25f, 1}, 1);
        // The shaded point: the origin of a floor y = 0 facing +y.
        floor = add_plane(vec3{0, 1, 0}, 0, surface);
    }
    void TearDown() override { reset_scene_state(); }

    // Shades the floor's point (0, 0, 0) with the given normal, reached by a
    // ray along incident.
    sample shade_floor(vec3 normal = vec3{0, 1, 0}, float t = 1, vec3 incident = vec3{0, -1, 0})
    {
        sample s{};
        hit_record hit{};
        hit.object = floor;
        hit.t = t;
        hit.point = vec3{0, 0, 0};
        hit.normal = normal;
        hit.mat = object_pool[floor].material;
        hit.u = 3;
        hit.v = 4;
        object_pool[floor].shade(&view, &hit, &incident, block, &s);
        return s;
    }

    frame_view view = start_view();
    material *surface = nullptr;
    int floor = 0;
    block_candidates *const block = &walk_candidates;
};

// Traces grid point (128, 128), the screen centre, with every object of
// the scene as the block's candidates, into the frame's first sample.
void trace_centre(const frame_view *view)
{
    reset_block_candidates(&walk_candidates);
    trace_point(view, 128, 128, &walk_candidates, allocate_sample(128, 128));
}

// The tracing thread's reflection depth, read as a value: a reference to
// a thread_local defined in another file is reached through its access
// function, which the undefined-behaviour sanitizer takes for a null
// reference.
int depth_now()
{
    const int depth = reflection_depth;
    return depth;
}

void expect_color(const vec3 &c, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(c.x, r);
    EXPECT_FLOAT_EQ(c.y, g);
    EXPECT_FLOAT_EQ(c.z, b);
}

TEST_F(shading, received_light_weighted_by_self_ilum)
{
    set_light(0, vec3{0, 10, 0}, vec3{100, 100, 100});
    // Fully lit: colour (100) * cos 1 / d^2 100 = 1 times the material colour.
    expect_color(shade_floor().color, 0.5f, 0.25f, 1);
    // The normal is used as given: twice as long, twice the light.
    expect_color(shade_floor(vec3{0, 2, 0}).color, 1, 0.5f, 2);
    // Light 2 at distance 5 adds 4 more (slot 4 and up never light).
    set_light(2, vec3{0, 5, 0}, vec3{100, 100, 100});
    set_light(4, vec3{0, 5, 0}, vec3{100, 100, 100});
    expect_color(shade_floor().color, 2.5f, 1.25f, 5);
    // Unlit materials show their colour whatever the lights.
    surface->self_ilum = 0;
    expect_color(shade_floor().color, 0.5f, 0.25f, 1);
    // Half and half.
    surface->self_ilum = 0.5f;
    light_slots[2]->color = vec3{0, 0, 0};
    expect_color(shade_floor().color, 0.5f, 0.25f, 1);

    sample s = shade_floor();
    EXPECT_EQ(s.identity, static_cast<uint32_t>(floor));
    EXPECT_EQ(s.u, 3.0f);
    EXPECT_EQ(s.v, 4.0f);
    expect_color(s.fog, 0, 0, 0);
    EXPECT_EQ(s.occluder_count, 0);
}

// A light at the shaded point itself has no direction from it: it neither
// lights nor shadows the point, in plain and in reflective shading, and
// leaves no non-number in the sample; the other lights shade as before.
TEST_F(shading, a_light_at_the_shaded_point_is_skipped)
{
    set_light(0, vec3{0, 0, 0}, vec3{100, 100, 100});
    set_light(1, vec3{0, 10, 0}, vec3{100, 100, 100});
    expect_color(shade_floor().color, 0.5f, 0.25f, 1);

    surface->reflect = 0.5f;
    object_pool[floor].shade = reflective_shade;
    sample s = shade_floor(vec3{0, 1, 0}, 1, vec3{0, -1, 1});
    expect_color(s.color, 0.5f, 0.25f, 1);
    expect_color(s.fog, 0, 0, 0);
    EXPECT_EQ(s.identity, static_cast<uint32_t>(floor));
}

// Indexed objects between the point and the light shadow it, found through
// the spatial index, and are recorded as direct occluders are; reflective
// shading counts each of them once in its signature.  With index_shadows
// off they shadow only through a block's occluders.
TEST_F(shading, indexed_objects_cast_shadows)
{
    set_light(0, vec3{0, 10, 0}, vec3{100, 100, 100});
    int upper = add_sphere(vec3{0, 7, 0}, 1, surface, 1);
    int lower = add_sphere(vec3{0, 4, 0}, 1, surface, 1);
    add_sphere(vec3{0, 4, 5}, 1, surface, 1);  // off the shadow and mirror rays
    for (int i = 0; i < 30; i++) add_sphere(vec3{-20.0f - i, 4, 0}, 1, surface, 1);
    build_index_quietly();
    ASSERT_GT(node_count, 1);

    sample s = shade_floor();
    EXPECT_FLOAT_EQ(s.color.x, 0);
    ASSERT_EQ(s.occluder_count, 1);
    EXPECT_TRUE(s.occluders[0] == upper || s.occluders[0] == lower);
    EXPECT_EQ(s.identity >> 24, static_cast<uint32_t>(s.occluders[0] & 0xFF));

    surface->reflect = 1;
    object_pool[floor].shade = reflective_shade;
    s = shade_floor(vec3{0, 1, 0}, 1, vec3{0.70710678f, -0.70710678f, 0});
    EXPECT_EQ(s.occluder_count, 2);
    EXPECT_EQ(s.identity, static_cast<uint32_t>(floor) | ((upper + lower) & 0xFF) << 24);

    surface->reflect = 0;
    object_pool[floor].shade = plain_shade;
    view.index_shadows = 0;
    reset_block_candidates(block);
    s = shade_floor();
    EXPECT_FLOAT_EQ(s.color.x, 0.5f);
    EXPECT_EQ(s.occluder_count, 0);
}

// A light is blocked only by an object strictly nearer than the light; a
// light whose squared distance is maxdist or more is skipped whole, without
// a shadow test.
TEST_F(shading, what_blocks_a_light)
{
    set_light(0, vec3{0, 10, 0}, vec3{100, 100, 100});
    const struct {
        const char *what;
        vec3 center;
        float maxdist;
        int lit;
        int occluded;
    } cases[] = {
        {"between", {0, 5, 0}, default_maxdist, 0, 1},
        {"beyond the light", {0, 15, 0}, default_maxdist, 1, 0},
        {"surface at the light's distance", {0, 11, 0}, default_maxdist, 1, 0},
        {"maxdist equal to d^2", {0, 5, 0}, 100, 0, 0},
        {"maxdist above d^2", {0, 5, 0}, 100.0001f, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene_state();
        surface = scene_material("surface", vec3{0.5f, 0.25f, 1}, 1);
        floor = add_plane(vec3{0, 1, 0}, 0, surface);
        int ball = add_sphere(c.center, 1, surface);
        set_light(0, vec3{0, 10, 0}, vec3{100, 100, 100});
        light_slots[0]->maxdist = c.maxdist;
        reset_block_candidates(block);

        sample s = shade_floor();
        EXPECT_FLOAT_EQ(s.color.x, c.lit ? 0.5f : 0);
        EXPECT_EQ(s.occluder_count, c.occluded);
        EXPECT_EQ(s.identity, static_cast<uint32_t>(floor) | (c.occluded ? ball << 24 : 0));
    }
}

// A shadow ray does not meet the surface it leaves where that surface goes
// on in another object, such as a mesh's next triangle, which the shaded
// point (rounded a ten-millionth behind it) sees that near; but an object
// a hundredth above the point shadows it.  The light stands low, so the
// shadow ray runs at a slant of 17 degrees along the surface.
TEST_F(shading, a_shadow_ray_leaves_its_surface_but_meets_what_lies_above)
{
    const struct {
        const char *what;
        float height;  // of the triangle over the shaded point
        int lit;
    } cases[] = {
        {"the surface's next triangle", 1e-7f, 1},
        {"a triangle just above", 0.01f, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene_state();
        surface = scene_material("surface", vec3{0.5f, 0.25f, 1}, 1);
        floor = add_plane(vec3{0, 1, 0}, 0, surface);
        add_triangle(vec3{-1, c.height, -1}, vec3{5, c.height, 0}, vec3{-1, c.height, 1},
                     vec3{0, 1, 0}, surface);
        set_light(0, vec3{10, 3, 0}, vec3{100, 100, 100});
        reset_block_candidates(block);
        sample s = shade_floor();
        EXPECT_EQ(s.color.x > 0, c.lit != 0);
        EXPECT_EQ(s.occluder_count, c.lit ? 0 : 1);
    }
}

// Behind the surface a light adds nothing, but its occluder is still
// recorded and marks the identity.  With shadow_ids 0 the identity stays
// bare; the shadow and the records are the same.
TEST_F(shading, occluders_are_recorded_also_for_lights_behind_and_badshadows)
{
    int ball = add_sphere(vec3{0, -5, 0}, 1, surface);
    set_light(0, vec3{0, -10, 0}, vec3{100, 100, 100});
    for (int shadow_ids : {1, 0}) {
        SCOPED_TRACE(shadow_ids);
        surface->shadow_ids = shadow_ids;
        reset_block_candidates(block);
        sample s = shade_floor();
        EXPECT_FLOAT_EQ(s.color.x, 0);
        ASSERT_EQ(s.occluder_count, 1);
        EXPECT_EQ(s.occluders[0], ball);
        EXPECT_EQ(s.identity, static_cast<uint32_t>(floor) | (shadow_ids ? ball << 24 : 0));
    }

    // Lit from above and shadowed from below: the blocked light marks the
    // identity all the same.
    surface->shadow_ids = 1;
    set_light(1, vec3{0, 10, 0}, vec3{100, 100, 100});
    sample s = shade_floor();
    EXPECT_FLOAT_EQ(s.color.x, 0.5f);
    EXPECT_EQ(s.identity, static_cast<uint32_t>(floor) | ball << 24);
}

// Plain shading stops at a light's first occluder (the lowest direct
// slot); reflective shading counts every occluder in its signature.
TEST_F(shading, occluder_signatures)
{
    int upper = add_sphere(vec3{0, 7, 0}, 1, surface);
    int lower = add_sphere(vec3{0, 4, 0}, 1, surface);
    set_light(0, vec3{0, 10, 0}, vec3{100, 100, 100});

    sample s = shade_floor();
    ASSERT_EQ(s.occluder_count, 1);
    EXPECT_EQ(s.occluders[0], upper);
    EXPECT_EQ(s.identity >> 24, static_cast<uint32_t>(upper));

    material *mirror = scene_material("mirror", vec3{0.5f, 0.25f, 1}, 1, 1);
    set_object_material(&object_pool[floor], mirror);
    reset_block_candidates(block);
    // Seen at 45 degrees, so the mirror ray passes the spheres.
    s = shade_floor(vec3{0, 1, 0}, 1, vec3{0.70710678f, -0.70710678f, 0});
    EXPECT_EQ(s.occluder_count, 2);
    EXPECT_EQ(s.identity, static_cast<uint32_t>(floor) | (upper + lower) << 24);
    EXPECT_FLOAT_EQ(s.color.x, 0);
}

TEST_F(shading, fog_by_distance)
{
    surface->self_ilum = 0;
    view.fog_start = 10;
    view.fog_scale = 0.01f;
    view.fog_color = vec3{0.2f, 0.4f, 0.8f};
    const struct {
        float t;
        float keep;  // 1 - f
    } cases[] = {{5, 1}, {10, 1}, {60, 0.5f}, {110, 0}, {200, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        sample s = shade_floor(vec3{0, 1, 0}, c.t);
        expect_color(s.color, 0.5f * c.keep, 0.25f * c.keep, c.keep);
        float f = 1 - c.keep;
        expect_color(s.fog, 0.2f * f, 0.4f * f, 0.8f * f);
    }
    // A fog depth of 0: at fog_start the weight is 0 * infinity, not a
    // number, and counts as full fog.
    view.fog_scale = INFINITY;
    sample s = shade_floor(vec3{0, 1, 0}, 10);
    expect_color(s.color, 0, 0, 0);
    expect_color(s.fog, 0.2f, 0.4f, 0.8f);
}

// A mirror ball straight ahead at the screen centre: weight 0.4 head-on; the
// mirror ray leaves the scene and brings back the fog colour, which adds
// nothing to the signature.
TEST_F(shading, a_mirror_seen_head_on_reflects_the_fog_color)
{
    object_count = 0;
    view.fog_color = vec3{0.2f, 0.4f, 0.6f};
    material *mirror = scene_material("mirror", vec3{1, 1, 1}, 0, 0.5f);
    int ball = add_sphere(vec3{0, 0, 10}, 1, mirror);
    trace_centre(&view);
    const sample &s = sample_table[0];
    EXPECT_EQ(s.identity, static_cast<uint32_t>(ball));
    expect_color(s.color, 1, 1, 1);
    expect_color(s.fog, 0.5f * 0.4f * 0.2f, 0.5f * 0.4f * 0.4f, 0.5f * 0.4f * 0.6f);
    EXPECT_EQ(depth_now(), 0);
}

// A reflective triangle made without a normal has no mirror direction: it
// reflects nothing, and no non-number reaches the sample.
TEST_F(shading, a_mirror_without_a_normal_reflects_nothing)
{
    object_count = 0;
    view.fog_color = vec3{0.2f, 0.4f, 0.6f};
    material *mirror = scene_material("mirror", vec3{1, 1, 1}, 0, 0.5f);
    int panel =
        add_triangle(vec3{-5, -5, 10}, vec3{5, -5, 10}, vec3{0, 5, 10}, vec3{0, 0, 0}, mirror);
    trace_centre(&view);
    const sample &s = sample_table[0];
    EXPECT_EQ(s.identity, static_cast<uint32_t>(panel));
    expect_color(s.color, 1, 1, 1);
    expect_color(s.fog, 0, 0, 0);
    EXPECT_EQ(depth_now(), 0);
}

// Two parallel mirrors facing each other, A (red) at z = 10 straight ahead
// and B (green) at z = -10 behind the camera: the ray seen head-on goes to
// A, back to B, to A again and to B, where the fourth surface of the chain
// reflects black.  Each surface is met head-on (weight 0.4) and its
// reflection is divided by its depth.  A mirror shaded with the primary
// ray's direction instead of the ray that reached it would send B's ray
// away from A, and B would reflect the fog colour.
TEST_F(shading, facing_mirrors_show_the_chain_to_the_fourth_surface)
{
    object_count = 0;
    view.fog_color = vec3{0, 0, 1};
    material *red = scene_material("red", vec3{1, 0, 0}, 0, 1);
    material *green = scene_material("green", vec3{0, 1, 0}, 0, 1);
    int a = add_plane(vec3{0, 0, -1}, -10, red);  // z = 10, facing the camera
    add_plane(vec3{0, 0, 1}, -10, green);         // z = -10, facing A
    trace_centre(&view);
    const sample &s = sample_table[0];
    EXPECT_EQ(s.identity & identity_index_mask, static_cast<uint32_t>(a));
    EXPECT_EQ(depth_now(), 0);

    // Resolved colours from the deepest surface up: B at depth 4 reflects
    // black, A at 3, B at 2, and the sample's own reflection of B.
    const double w = 0.4;
    double b4[3] = {0, 1, 0};
    double a3[3], b2[3], fog1[3];
    for (int i = 0; i < 3; i++) a3[i] = (i == 0) + b4[i] * w / 3;
    for (int i = 0; i < 3; i++) b2[i] = (i == 1) + a3[i] * w / 2;
    for (int i = 0; i < 3; i++) fog1[i] = b2[i] * w;
    EXPECT_NEAR(s.fog.x, fog1[0], 1e-6);
    EXPECT_NEAR(s.fog.y, fog1[1], 1e-6);
    EXPECT_NEAR(s.fog.z, fog1[2], 1e-6);
    expect_color(s.color, 1, 0, 0);
}

}  // namespace
