// Loading OBJ models with raymesh, and rayedit on a mesh, through the real
// interpreter.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tests/support/run_program.h"
#include "tests/support/script_test.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"

namespace {

class raymesh_test : public script_test {
protected:
    void SetUp() override
    {
        script_test::SetUp();
        dir = make_temp_dir("raymesh");
        ASSERT_EQ(eval("raymat red -color 1 0 0 -self_ilum 1\nraymat blue -color 0 0 1"), TCL_OK);
    }
    // Writes an OBJ file of this text and returns its path.
    std::string model(const std::string &name, const std::string &text)
    {
        std::string path = dir + "/" + name;
        write_file(path, text);
        return path;
    }
    // The objects the last mesh made: the slots from first on.
    std::vector<const scene_object *> made_from(int first)
    {
        std::vector<const scene_object *> objects;
        for (int k = first; k < aux_object_count; k++) objects.push_back(&object_pool[k]);
        return objects;
    }
    std::string dir;
};

void expect_near(const vec3 &got, const vec3 &want, const char *what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

const char cube_obj[] =
    "# a unit cube around the origin, faces wound outward\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
    "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "g cube\ns 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n";

}  // namespace

// Each model's triangles, in file order, with their corners and the
// vertex normals they shade with.
TEST_F(raymesh_test, models_load_to_their_triangles_and_vertex_normals)
{
    const float r = 1 / std::sqrt(2.0f);
    struct triangle {
        vec3 v0, v1, v2, n0, n1, n2;
    };
    struct model_case {
        const char *what;
        const char *text;
        std::vector<triangle> want;
    };
    const vec3 z{0, 0, 1};
    const model_case cases[] = {
        {"one triangle without normals: the face's normal",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, z, z, z}}},
        {"one triangle with normals, given unnormalised and shared",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 2 0 0\nvn 0 0 3\nvt 0 0\n"
         "f 1/1/1 2//2 3/1/1\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, z, {1, 0, 0}}}},
        {"a pentagon in a fan, with negative indices and CRLF lines",
         "v 9 9 9\r\nv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nvn 0 1 1\r\n"
         "f -4//-1 -3//-1 -2//-1 -1//-1 1//-1\r\n",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, r, r}, {0, r, r}, {0, r, r}},
          {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, r, r}, {0, r, r}, {0, r, r}},
          {{0, 0, 0}, {0, 1, 0}, {9, 9, 9}, {0, r, r}, {0, r, r}, {0, r, r}}}},
    };
    for (const model_case &c : cases) {
        ASSERT_EQ(eval("rayobj red -auxcreate sphere -radius 1"), TCL_OK);  // a slot before
        const int first = aux_object_count;
        ASSERT_EQ(eval("raymesh m -file " + model("m.obj", c.text)), TCL_OK) << c.what << result();
        auto made = made_from(first);
        ASSERT_EQ(made.size(), c.want.size()) << c.what;
        for (size_t t = 0; t < made.size(); t++) {
            const triangle &w = c.want[t];
            expect_near(made[t]->v0, w.v0, c.what);
            expect_near(made[t]->v1, w.v1, c.what);
            expect_near(made[t]->v2, w.v2, c.what);
            EXPECT_EQ(made[t]->kind, &smooth_triangle_kind) << c.what;
            EXPECT_EQ(made[t]->material, default_material) << c.what;
            const vec3 *n = mesh_vertex_normals[first + t - aux_base];
            expect_near(n[0], w.n0, c.what);
            expect_near(n[1], w.n1, c.what);
            expect_near(n[2], w.n2, c.what);
        }
    }
}

// Without normals in the file, each vertex gets the faces around it
// weighted by their angle there: every cube corner points straight out
// along its diagonal, although a corner on a quad's split diagonal has two
// triangles of that face around it and the others one.  -flat makes plain
// triangles facing out.
TEST_F(raymesh_test, a_cube_gets_angle_weighted_corner_normals_or_flat_faces)
{
    const std::string path = model("cube.obj", cube_obj);
    ASSERT_EQ(eval("raymesh cube -file " + path + " -material red"), TCL_OK) << result();
    EXPECT_EQ(result(), "mesh1");
    auto smooth = made_from(aux_base);
    ASSERT_EQ(smooth.size(), 12u);
    const float third = 1 / std::sqrt(3.0f);
    for (size_t t = 0; t < smooth.size(); t++) {
        EXPECT_EQ(smooth[t]->material, &material_table[find_material("red")]);
        const vec3 corners[3] = {smooth[t]->v0, smooth[t]->v1, smooth[t]->v2};
        for (int k = 0; k < 3; k++) {
            expect_near(mesh_vertex_normals[t][k], vscale(corners[k], third), "corner");
        }
    }

    const int first = aux_object_count;
    ASSERT_EQ(eval("raymesh cube -file " + path + " -flat"), TCL_OK) << result();
    EXPECT_EQ(result(), "mesh2");
    for (const scene_object *t : made_from(first)) {
        EXPECT_EQ(t->kind, find_object_kind("triangle"));
        vec3 centre = vscale(vadd(t->v0, vadd(t->v1, t->v2)), 1 / 3.0f);
        EXPECT_NEAR(vdot(t->normal, t->normal), 1, 1e-6);
        EXPECT_NEAR(vdot(t->normal, centre), 1, 1e-5) << "out of the cube";
    }
}

// Scale, then turn about x, y and z in that order, then move; the normals
// turn with the model.
TEST_F(raymesh_test, the_model_is_scaled_turned_and_moved)
{
    const std::string path =
        model("t.obj", "v 1 0 0\nv 0 0 1\nv 0 0 0\nvn 1 0 0\nf 1//1 2//1 3//1\n");
    ASSERT_EQ(eval("raymesh t -file " + path + " -scale 2 -rotate 90 0 90 -translate 1 0 5"),
              TCL_OK)
        << result();
    const scene_object &t = object_pool[aux_base];
    // (1 0 0) -> (2 0 0) -> about x: (2 0 0) -> about z: (0 2 0) -> (1 2 5)
    expect_near(t.v0, {1, 2, 5}, "v0");
    // (0 0 1) -> (0 0 2) -> about x: (0 -2 0) -> about z: (2 0 0) -> (3 0 5)
    expect_near(t.v1, {3, 0, 5}, "v1");
    expect_near(mesh_vertex_normals[0][0], {0, 1, 0}, "normal");
}

// The normal at a hit is the vertex normals mixed by the hit's place.
TEST_F(raymesh_test, the_normal_at_a_hit_mixes_the_vertex_normals)
{
    const std::string path = model("n.obj",
                                   "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 1 0 0\nvn 0 1 0\n"
                                   "f 1//1 2//2 3//3\n");
    ASSERT_EQ(eval("raymesh n -file " + path), TCL_OK) << result();
    const scene_object &t = object_pool[aux_base];
    struct probe {
        float x, y;
        vec3 normal;
    };
    const float r = 1 / std::sqrt(2.0f), a = 1 / std::sqrt(0.375f);
    const probe probes[] = {
        {0, 0, {0, 0, 1}},                                 // at v0
        {0, 1, {0, 1, 0}},                                 // at v2
        {0.5f, 0, {r, 0, r}},                              // halfway from v0 to v1
        {0.25f, 0.25f, {0.25f * a, 0.25f * a, 0.5f * a}},  // inside
    };
    for (const probe &p : probes) {
        vec3 origin{p.x, p.y, -1}, direction{0, 0, 1};
        ray shot = unbounded_ray(origin, direction);
        hit_record hit{};
        ASSERT_TRUE(t.kind->intersect(&shot, &t, &hit)) << p.x << " " << p.y;
        hit.object = aux_base;
        t.kind->surface_normal(&t, &hit);
        expect_near(hit.normal, p.normal, "mixed");
    }
}

// A bad file is refused whole: the message names the file, the line and
// the fault, and the pool is as before.
TEST_F(raymesh_test, bad_files_are_refused_whole_with_the_line_and_the_fault)
{
    struct bad_case {
        const char *text;
        const char *message;
    };
    const bad_case cases[] = {
        {"v 0 0 0\nv 1 0\nf 1 1 1\n", "line 2: v expects 3 to 7 numbers, got 2"},
        {"v 0 0 0\nv 1 0 x\n", "line 2: v expects a finite number, got \"x\""},
        {"vn 0 0 nan\n", "line 1: vn expects a finite number, got \"nan\""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 4\n",
         "line 5: face corner \"4\": vertex 4 is not defined (3 vertices so far)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -4\n", "vertex -4 is not defined"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n", "line 4: bad face corner \"0\""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n", "line 4: bad face corner \"x\""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2 3\n", "line 4: face corner \"1//1\": normal 1"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2 3\n", "texture coordinate index is not defined"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: f expects at least 3 corners, got 2"},
        {"v 0 0 0\n# nothing else\n", "no faces"},
    };
    ASSERT_EQ(eval("raymesh cube -file " + model("cube.obj", cube_obj)), TCL_OK) << result();
    const int count = aux_object_count;
    for (const bad_case &c : cases) {
        const std::string path = model("bad.obj", c.text);
        EXPECT_EQ(eval("raymesh b -file " + path), TCL_ERROR) << c.text;
        EXPECT_NE(result().find("raymesh: " + path), std::string::npos) << result();
        EXPECT_NE(result().find(c.message), std::string::npos) << result();
        EXPECT_EQ(aux_object_count, count) << c.text;
    }
    EXPECT_EQ(eval("raymesh b -file " + dir + "/missing.obj"), TCL_ERROR);
    EXPECT_EQ(result(), "raymesh: " + dir + "/missing.obj: cannot open: No such file or directory");
    EXPECT_EQ(eval("raymesh b -material red"), TCL_ERROR);
    EXPECT_EQ(result(), "raymesh: -file model.obj is missing");
    EXPECT_EQ(eval("raymesh b -file x.obj -scale 0"), TCL_ERROR);
    EXPECT_EQ(result(), "raymesh: -scale must be greater than 0, got 0");
    EXPECT_EQ(aux_object_count, count);
    EXPECT_EQ(eval("rayedit mesh2 -delete"), TCL_ERROR) << "no handle for a refused mesh";
}

// A model larger than the pool's room is refused whole, with the numbers.
TEST_F(raymesh_test, a_model_larger_than_the_room_left_is_refused_whole)
{
    ASSERT_EQ(eval("rayobj red -auxcreate sphere -radius 1"), TCL_OK);
    const int room = aux_room();
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int k = 0; k <= room; k++) text += "f 1 2 3\n";
    const std::string path = model("big.obj", text);
    EXPECT_EQ(eval("raymesh big -file " + path), TCL_ERROR);
    EXPECT_EQ(result(), "raymesh: " + path + " has " + std::to_string(room + 1) +
                            " triangles, more than the " + std::to_string(room) +
                            " indexed objects the pool has room for (of 64535)");
    EXPECT_EQ(aux_object_count, aux_base + 1);
}

// rayedit deletes a mesh whole, or gives it another material, and leaves
// alone the objects that took the slots of triangles removed before.
TEST_F(raymesh_test, rayedit_deletes_or_rematerials_a_whole_mesh)
{
    const std::string path = model("cube.obj", cube_obj);
    ASSERT_EQ(eval("set a [raymesh a -file " + path + "]"), TCL_OK);
    ASSERT_EQ(eval("set b [raymesh b -file " + path + " -flat]"), TCL_OK);
    ASSERT_EQ(eval("rayedit obj1000.1 -delete"), TCL_OK) << "one triangle, by its slot";
    ASSERT_EQ(eval("rayobj red -auxcreate sphere -radius 1"), TCL_OK);
    EXPECT_EQ(result(), "obj1000.2");

    ASSERT_EQ(eval("rayedit $b -material blue"), TCL_OK) << result();
    EXPECT_EQ(result(), "mesh2");
    for (int k = aux_base + 12; k < aux_base + 24; k++) {
        EXPECT_EQ(object_pool[k].material, &material_table[find_material("blue")]);
        EXPECT_EQ(object_pool[k].kind, find_object_kind("triangle"));
    }

    ASSERT_EQ(eval("rayedit $a -delete"), TCL_OK) << result();
    EXPECT_FALSE(object_removed(&object_pool[aux_base])) << "the sphere in a freed slot";
    for (int k = aux_base + 1; k < aux_base + 12; k++) EXPECT_TRUE(object_removed(&object_pool[k]));
    for (int k = aux_base + 12; k < aux_base + 24; k++) {
        EXPECT_FALSE(object_removed(&object_pool[k]));
    }

    EXPECT_EQ(eval("rayedit $a -delete"), TCL_ERROR);
    EXPECT_EQ(result(), "rayedit: mesh mesh1 was deleted");
    EXPECT_EQ(eval("rayedit mesh7 -delete"), TCL_ERROR);
    EXPECT_EQ(result(), "rayedit: no mesh mesh7");
    EXPECT_EQ(eval("rayedit mesh99999999999 -delete"), TCL_ERROR);
    EXPECT_NE(result().find("is no object handle"), std::string::npos) << result();
    EXPECT_EQ(eval("rayedit $b -center 1 2 3"), TCL_ERROR);
    EXPECT_NE(result().find("a mesh takes -delete or -material name only"), std::string::npos);
}
