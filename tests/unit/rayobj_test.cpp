// The rayobj command through the real interpreter.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/scene.h"
#include "tests/support/script_test.h"
#include "trace/primitives.h"
#include "trace/shading.h"

namespace {

// Test fixture for the rayobj tests. It adds helpers to read what a call prints to standard error,
// to look up a material by name, and to make materials without their output.
class rayobj_test : public script_test {
protected:
    // Evaluates and returns what went to standard error.
    std::string eval_errors(const std::string &script, int *code)
    {
        ::testing::internal::CaptureStderr();
        *code = eval(script);
        // Any text rayobj prints to standard error during eval is returned. The result code goes
        // out through code.
        return ::testing::internal::GetCapturedStderr();
    }
    // A pointer into material_table, to be compared with the pointer stored in an object.
    const material *named(const char *name) { return &material_table[find_material(name)]; }
    // Makes materials quietly (raymat prints three lines each).
    void materials(const std::string &script)
    {
        int code;
        // What raymat prints is captured and dropped, so test output stays quiet.
        eval_output(script, &code);
        ASSERT_EQ(code, TCL_OK) << result();
    }
};

void expect_vec(vec3 got, vec3 want)
{
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

}  // namespace

TEST_F(rayobj_test, no_words_gives_the_usage_line)
{
    EXPECT_EQ(eval("rayobj"), TCL_ERROR);
    // The usage text is compared exactly, including its trailing spaces.
    EXPECT_EQ(result(),
              "Usage: rayobj objname -create plane -normal x y z -radius nr -material name  ");
}

TEST_F(rayobj_test, sphere_takes_its_name_as_material_and_gets_bounds)
{
    materials("raymat ball -color 1 0 0");
    ASSERT_EQ(eval("rayobj ball -create sphere -center 0 1 0 -radius 2"), TCL_OK) << result();
    // The result is the new object's handle.
    EXPECT_EQ(result(), "obj0.1");
    ASSERT_EQ(object_count, 1);
    const scene_object &obj = object_pool[0];
    // The kind table's function slots are compared by address. This shows that -create sphere
    // wired in the sphere routines.
    EXPECT_EQ(obj.kind->intersect, sphere_intersect);
    EXPECT_EQ(obj.kind->surface_normal, sphere_normal);
    EXPECT_EQ(obj.kind->texture_coords, sphere_coords);
    EXPECT_EQ(obj.shade, plain_shade);
    EXPECT_EQ(obj.material, named("ball"));
    // The radius of 2 is kept as its inverse, 0.5.
    EXPECT_FLOAT_EQ(obj.inverse_radius, 0.5f);
    EXPECT_FLOAT_EQ(obj.min_x, -2);
    EXPECT_FLOAT_EQ(obj.max_x, 2);
    // Centre y is 1 and the radius is 2, so y runs from -1 to 3.
    EXPECT_FLOAT_EQ(obj.min_y, -1);
    EXPECT_FLOAT_EQ(obj.max_y, 3);
    EXPECT_FLOAT_EQ(obj.min_z, -2);
    EXPECT_FLOAT_EQ(obj.max_z, 2);
}

// Bounds hold every point a ray can hit: centre +- radius for spheres and
// cubes, the box around the vertices for triangles, everything for planes
// and discs.
TEST_F(rayobj_test, each_kind_installs_its_slots_and_bounds)
{
    materials("raymat m");
    const float inf = INFINITY;
    struct {
        const char *kind;
        intersect_slot intersect;
        texture_coords_slot coords;
        float min_x, max_x, min_y, max_z;
    } kinds[] = {
        {"plane", plane_intersect, planar_xz_coords, -inf, inf, -inf, inf},
        {"disc", disc_intersect, planar_xz_coords, -inf, inf, -inf, inf},
        {"sphere", sphere_intersect, sphere_coords, -3, 5, -2, 7},
        {"cube", cube_intersect, planar_xz_coords, -3, 5, -2, 7},
        {"triangle", triangle_intersect, triangle_coords, 0, 2, 0, 7},
    };
    for (const auto &k : kinds) {
        // Every kind gets the same options. Each one keeps only what its bounds use, yet stores
        // all of them: every kind then reports the same inverse radius and edges.
        std::string line = std::string("rayobj m -create ") + k.kind +
                           " -center 1 2 3 -radius 4 -v0 1 1 1 -v1 2 3 4 -v2 0 0 7";
        ASSERT_EQ(eval(line), TCL_OK) << k.kind << ": " << result();
        const scene_object &obj = object_pool[object_count - 1];
        EXPECT_EQ(obj.kind->intersect, k.intersect) << k.kind;
        EXPECT_EQ(obj.kind->texture_coords, k.coords) << k.kind;
        // Exact comparison works for the plane and disc bounds, since infinity equals infinity.
        EXPECT_EQ(obj.min_x, k.min_x) << k.kind;
        EXPECT_EQ(obj.max_x, k.max_x) << k.kind;
        EXPECT_EQ(obj.min_y, k.min_y) << k.kind;
        EXPECT_EQ(obj.max_z, k.max_z) << k.kind;
        EXPECT_FLOAT_EQ(obj.inverse_radius, 0.25f) << k.kind;
        // Edges are v1 - v0 = (1 2 3) and v2 - v0 = (-1 -1 6), whatever the kind.
        expect_vec(obj.edge1, vec3{1, 2, 3});
        expect_vec(obj.edge2, vec3{-1, -1, 6});
    }
}

TEST_F(rayobj_test, material_wins_over_the_name_wherever_either_stands)
{
    // Three materials, so every pairing of the object's name and -material can be told apart.
    materials("raymat ball; raymat red; raymat blue");
    const struct {
        const char *line;
        const char *material;
    } cases[] = {
        {"rayobj ball -create sphere -radius 1", "ball"},
        {"rayobj -create sphere -radius 1 ball", "ball"},
        {"rayobj ball -material red -create sphere -radius 1", "red"},
        {"rayobj ball -create sphere -radius 1 -material red", "red"},
        {"rayobj -material red -create sphere -radius 1 ball", "red"},
        {"rayobj -create sphere ball -material red -material blue", "blue"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(eval(c.line), TCL_OK) << c.line << ": " << result();
        EXPECT_EQ(object_pool[object_count - 1].material, named(c.material)) << c.line;
    }
}

TEST_F(rayobj_test, triangles_use_default_unless_given_a_material)
{
    materials("raymat tri -color 0 1 0");
    std::string errors;
    int code;
    errors = eval_errors("rayobj tri -create triangle -v0 0 0 0 -v1 1 0 0 -v2 0 1 0", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    EXPECT_EQ(errors, "");
    const scene_object &plain = object_pool[0];
    EXPECT_EQ(plain.material, default_material);
    // With no -normal, a triangle keeps a zero normal. The edges come from -v0 0 0 0, -v1 1 0 0
    // and -v2 0 1 0.
    expect_vec(plain.normal, vec3{0, 0, 0});
    expect_vec(plain.edge1, vec3{1, 0, 0});
    expect_vec(plain.edge2, vec3{0, 1, 0});

    // Given -material and -normal but no vertices, the material is looked up, and the normal is
    // stored as given.
    ASSERT_EQ(eval("rayobj t2 -create triangle -material tri -normal 0 0 -2"), TCL_OK);
    EXPECT_EQ(object_pool[1].material, named("tri"));
    expect_vec(object_pool[1].normal, vec3{0, 0, -2});

    // A triangle without -material never looks its name up, so an unknown
    // name is no mistake there.
    errors = eval_errors("rayobj nosuchmaterial -create triangle", &code);
    EXPECT_EQ(code, TCL_OK);
    EXPECT_EQ(errors, "");
}

TEST_F(rayobj_test, geometry_is_stored_as_given)
{
    materials("raymat p");
    int code;
    std::string errors =
        eval_errors("rayobj p -create plane -center 1 2 -3 -radius 3 -normal 0 2 0 -mov 5", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    EXPECT_EQ(errors, "");
    const scene_object &obj = object_pool[0];
    expect_vec(obj.center, vec3{1, 2, -3});
    EXPECT_FLOAT_EQ(obj.radius, 3);
    // A plane's normal of (0 2 0) is stored with its length of 2.
    expect_vec(obj.normal, vec3{0, 2, 0});  // not normalised
    EXPECT_FLOAT_EQ(obj.mov, 5);
    EXPECT_EQ(obj.material, named("p"));
}

TEST_F(rayobj_test, reflective_material_chooses_reflective_shading_once_per_object)
{
    materials("raymat mirror -reflect 0.5");
    int code;
    std::string out = eval_output("rayobj mirror -create sphere -radius 1", &code);
    ASSERT_EQ(code, TCL_OK);
    // Standard output is compared exactly. The reflective shading line is printed once for the
    // object.
    EXPECT_EQ(out, "REFLECTIF OBJ !!!");
    EXPECT_EQ(object_pool[0].shade, reflective_shade);

    out = eval_output("rayobj mirror -auxcreate cube -radius 1", &code);
    ASSERT_EQ(code, TCL_OK);
    // -auxcreate prints its own line first, then the reflective line.
    EXPECT_EQ(out, "AUUUUUUUUUUUUUUUX\nREFLECTIF OBJ !!!");
    EXPECT_EQ(object_pool[aux_base].shade, reflective_shade);
}

TEST_F(rayobj_test, direct_and_auxiliary_regions_count_separately)
{
    materials("raymat b");
    int code;
    std::string out = eval_output("rayobj b -auxcreate sphere -radius 1", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    // Only -auxcreate prints; the -create below adds nothing to this output.
    EXPECT_EQ(out, "AUUUUUUUUUUUUUUUX\n");
    ASSERT_EQ(eval("rayobj b -create sphere -radius 1"), TCL_OK);
    EXPECT_EQ(object_count, 1);
    // The two counters count apart: object_count starts at 0 and aux_object_count at aux_base.
    EXPECT_EQ(aux_object_count, aux_base + 1);
    EXPECT_EQ(object_pool[aux_base].kind->intersect, sphere_intersect);
    EXPECT_EQ(object_pool[0].kind->intersect, sphere_intersect);
}

TEST_F(rayobj_test, several_creates_complete_every_object_with_its_own_kind)
{
    materials("raymat pair; raymat other");
    int code;
    // Each -create or -auxcreate starts a new object. The options after it are applied only to
    // that object, until the next create.
    std::string out = eval_output(
        "rayobj pair -create sphere -radius 2 -auxcreate cube -center 5 0 0 -radius 1 "
        "-create plane -normal 0 1 0",
        &code);
    ASSERT_EQ(code, TCL_OK) << result();
    // The auxiliary line is printed once, for the one -auxcreate among the three creates.
    EXPECT_EQ(out, "AUUUUUUUUUUUUUUUX\n");
    ASSERT_EQ(object_count, 2);
    ASSERT_EQ(aux_object_count, aux_base + 1);
    EXPECT_EQ(object_pool[0].kind->intersect, sphere_intersect);
    EXPECT_FLOAT_EQ(object_pool[0].radius, 2);
    EXPECT_EQ(object_pool[aux_base].kind->intersect, cube_intersect);
    // The cube's centre x is 5 and its radius 1, so its max_x is 6.
    EXPECT_FLOAT_EQ(object_pool[aux_base].max_x, 6);
    EXPECT_EQ(object_pool[1].kind->intersect, plane_intersect);
    expect_vec(object_pool[1].normal, vec3{0, 1, 0});
    // The name applies to every object the call makes, whichever region each lands in.
    for (const scene_object *obj : {&object_pool[0], &object_pool[1], &object_pool[aux_base]}) {
        EXPECT_EQ(obj->material, named("pair"));
    }
}

TEST_F(rayobj_test, refused_calls_say_why_and_create_nothing)
{
    materials("raymat ok");
    // 32 characters is one more than the limit, which the end of this test shows is 31.
    const std::string long_name(32, 'n');
    const struct {
        const char *why;
        std::string line;
        std::string message;
    } cases[] = {
        {"number before -create", "rayobj ok -radius 2 -create sphere",
         "rayobj: -radius comes before -create or -auxcreate: there is no object to set"},
        {"no -create at all", "rayobj ok -material ok",
         "rayobj: nothing to create: give -create or -auxcreate and a kind"},
        {"kind missing at the end", "rayobj ok -create sphere -radius 1 -create",
         "rayobj: -create expects a value"},
        {"kind replaced by an option", "rayobj ok -auxcreate -radius 1",
         "rayobj: -auxcreate expects a value, got the option \"-radius\""},
        {"unknown kind", "rayobj ok -create sphere -create Sphere",
         "rayobj: unknown kind \"Sphere\" after -create: must be plane, disc, sphere, cube, or "
         "triangle"},
        {"a value too few", "rayobj ok -create sphere -center 1 2 -radius 3",
         "rayobj: -center expects 3 numbers, got 2 before \"-radius\""},
        {"a value too many", "rayobj ok -create plane -mov 5 6",
         "rayobj: extra word \"6\": the object is already named \"ok\""},
        {"name of 32 characters", "rayobj " + long_name + " -create sphere",
         "rayobj: name \"" + long_name + "\" is longer than 31 characters"},
    };
    for (const auto &c : cases) {
        int code;
        std::string out = eval_output(c.line, &code);
        EXPECT_EQ(code, TCL_ERROR) << c.why;
        EXPECT_EQ(result(), c.message) << c.why;
        // A refused call prints nothing and leaves both counters where they started.
        EXPECT_EQ(out, "") << c.why;
        EXPECT_EQ(object_count, 0) << c.why;
        EXPECT_EQ(aux_object_count, aux_base) << c.why;
    }
    // 31 characters fit.
    materials("raymat " + std::string(31, 'n'));
    // The longest name allowed is 31 characters.
    EXPECT_EQ(eval("rayobj " + std::string(31, 'n') + " -create sphere"), TCL_OK) << result();
}

TEST_F(rayobj_test, unknown_material_draws_black_with_a_warning)
{
    int code;
    std::string errors = eval_errors("rayobj xyz -create sphere -radius 1", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    // The warning goes to standard error and the call still succeeds, using missing_material.
    EXPECT_EQ(errors, "rayobj: no material named \"xyz\"; the object is drawn black\n");
    const scene_object &obj = object_pool[0];
    EXPECT_EQ(obj.material, &missing_material);
    EXPECT_EQ(obj.shade, plain_shade);
    EXPECT_FLOAT_EQ(obj.material->color.x, 0);
    EXPECT_EQ(obj.material->texture, nullptr);

    // One warning per call, however many objects share the name.
    errors = eval_errors("rayobj xyz -create sphere -create cube", &code);
    EXPECT_EQ(errors, "rayobj: no material named \"xyz\"; the object is drawn black\n");
}

TEST_F(rayobj_test, full_pool_refuses_the_whole_call)
{
    materials("raymat b");
    // Leaves room for one more -create. The call below asks for two, so it is refused whole and
    // neither object is made.
    object_count = aux_base - 1;
    EXPECT_EQ(eval("rayobj b -create sphere -create sphere"), TCL_ERROR);
    EXPECT_EQ(result(), "rayobj: the object pool is full (1000 objects made with -create)");
    EXPECT_EQ(object_count, aux_base - 1);
    // A single -create fits the last slot, after which object_count reaches aux_base and the next
    // -create is refused.
    ASSERT_EQ(eval("rayobj b -create sphere"), TCL_OK);
    EXPECT_EQ(object_count, aux_base);
    EXPECT_EQ(eval("rayobj b -create sphere"), TCL_ERROR);

    // Fills the auxiliary region the same way, so -auxcreate is refused with its own message.
    aux_object_count = max_objects;
    EXPECT_EQ(eval("rayobj b -auxcreate sphere"), TCL_ERROR);
    EXPECT_EQ(result(), "rayobj: the object pool is full (64535 objects made with -auxcreate)");
    EXPECT_EQ(aux_object_count, max_objects);
}
