// Loading OBJ models with raymesh, and rayedit on a mesh, through the real
// interpreter.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tests/support/mesh_triangles.h"
#include "tests/support/run_program.h"
#include "tests/support/script_test.h"
#include "trace/mesh.h"
#include "trace/nearest_hit.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"
#include "trace/spatial_index.h"

namespace {

// Test fixture for the raymesh and rayedit tests. It gives each test a scratch directory for the
// model files it writes, and two named materials that the tests can assign.
class raymesh_test : public script_test {
protected:
    void SetUp() override
    {
        script_test::SetUp();
        dir = make_temp_dir("raymesh");
        // The red material is assigned with -material, and blue is given later through rayedit.
        // Any test that names them depends on this step having succeeded, so the fixture stops
        // here if it fails.
        ASSERT_EQ(eval("raymat red -color 1 0 0 -self_ilum 1\nraymat blue -color 0 0 1"), TCL_OK);
    }
    // Writes an OBJ file of this text and returns its path.
    std::string model(const std::string &name, const std::string &text)
    {
        // Every call with the same name overwrites the same file. Several loops rely on this and
        // reuse "m.obj", "t.obj" or "bad.obj".
        std::string path = dir + "/" + name;
        write_file(path, text);
        return path;
    }
    // The triangles of the mesh made last, which is one object in the
    // slot first.
    std::vector<placed_triangle> made_from(int first)
    {
        // A mesh that took more than one slot, or none, fails here before its triangles are read.
        // So `first` must be the object count taken just before the raymesh call.
        EXPECT_EQ(aux_object_count, first + 1) << "one object a mesh";
        // Whatever the mesh's size, its slot holds one object whose kind table is mesh_kind, not
        // one object per triangle.
        EXPECT_EQ(object_pool[first].kind, &mesh_kind);
        return mesh_triangles(first);
    }
    // Set afresh in SetUp, so files from one test never reach another.
    std::string dir;
};

// Compares component by component with an absolute tolerance of 1e-5. That is tight enough to tell
// 1/sqrt(2) from 0.7 and loose enough for float rotations and normalisation.
void expect_near(const vec3 &got, const vec3 &want, const char *what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

// Eight corners at plus or minus 1, so each corner's distance from the origin is sqrt(3). The six
// quads split into 12 triangles, which is the count the cube tests assert.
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
    // A normal of (0 1 1) made unit has y and z both equal to r, so the pentagon's expected
    // normals use r.
    const float r = 1 / std::sqrt(2.0f);
    struct triangle {
        vec3 v0, v1, v2, n0, n1, n2;
    };
    struct model_case {
        const char *what;
        const char *text;
        std::vector<triangle> want;
    };
    // z is the normal of a face in the z = 0 plane wound counter-clockwise seen from +z. The first
    // case gets this normal from its corners alone.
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
        // The sphere puts a slot ahead of each mesh, so the mesh is not always at aux_base.
        // `first` therefore has to be read after the sphere is made.
        ASSERT_EQ(eval("rayobj red -auxcreate sphere -radius 1"), TCL_OK);  // a slot before
        const int first = aux_object_count;
        // With the fan split, the pentagon's negative indices -4..-1 name vertices 2..5 of the
        // five, and index 1 names the stray (9 9 9) vertex. That is why the last fan triangle ends
        // at (9 9 9).
        ASSERT_EQ(eval("raymesh m -file " + model("m.obj", c.text)), TCL_OK) << c.what << result();
        auto made = made_from(first);
        ASSERT_EQ(made.size(), c.want.size()) << c.what;
        // No -material is given, so the mesh takes default_material and not the material named
        // "m".
        EXPECT_EQ(object_pool[first].material, default_material) << c.what;
        for (size_t t = 0; t < made.size(); t++) {
            const triangle &w = c.want[t];
            expect_near(made[t].v[0], w.v0, c.what);
            expect_near(made[t].v[1], w.v1, c.what);
            expect_near(made[t].v[2], w.v2, c.what);
            const vec3 *n = made[t].n;
            expect_near(n[0], w.n0, c.what);
            expect_near(n[1], w.n1, c.what);
            expect_near(n[2], w.n2, c.what);
        }
    }
}

// Without normals in the file, each vertex gets the faces around it
// weighted by their angle there: every cube corner points straight out
// along its diagonal, although a corner on a quad's split diagonal has two
// triangles of that face around it and the others one.  -flat shades
// each triangle with its face's normal, facing out.
TEST_F(raymesh_test, a_cube_gets_angle_weighted_corner_normals_or_flat_faces)
{
    const std::string path = model("cube.obj", cube_obj);
    ASSERT_EQ(eval("raymesh cube -file " + path + " -material red"), TCL_OK) << result();
    EXPECT_EQ(result(), "mesh1");
    // The first raymesh in a test lands at aux_base, and its handle is mesh1.
    auto smooth = made_from(aux_base);
    ASSERT_EQ(smooth.size(), 12u);
    const float third = 1 / std::sqrt(3.0f);
    EXPECT_EQ(object_pool[aux_base].material, &material_table[find_material("red")]);
    for (const placed_triangle &t : smooth) {
        // A cube corner at (plus or minus 1, plus or minus 1, plus or minus 1) scaled by 1/sqrt(3)
        // is the unit diagonal. For example, (1 1 1) becomes (0.577 0.577 0.577). The angle
        // weighting makes the two-triangle corners match the one-triangle corners.
        for (int k = 0; k < 3; k++) expect_near(t.n[k], vscale(t.v[k], third), "corner");
    }

    // The smooth mesh already holds a slot, so the flat mesh's slot is the current count and not
    // aux_base.
    const int first = aux_object_count;
    ASSERT_EQ(eval("raymesh cube -file " + path + " -flat"), TCL_OK) << result();
    EXPECT_EQ(result(), "mesh2");
    const auto flat = made_from(first);
    ASSERT_EQ(flat.size(), 12u);
    for (const placed_triangle &t : flat) {
        // Every triangle's centre lies on its own face of the cube, so its coordinate along the
        // face normal is exactly plus or minus 1.
        vec3 centre = vscale(vadd(t.v[0], vadd(t.v[1], t.v[2])), 1 / 3.0f);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(vdot(t.n[k], t.n[k]), 1, 1e-6);
            // A unit normal dotted with a point on that face gives 1 only when the normal points
            // away from the origin. A reversed winding would give -1.
            EXPECT_NEAR(vdot(t.n[k], centre), 1, 1e-5) << "out of the cube";
        }
    }
}

// Scale, then turn about x, y and z in that order, then move; the normals
// turn with the model.
TEST_F(raymesh_test, the_model_is_scaled_turned_and_moved)
{
    const std::string path =
        model("t.obj", "v 1 0 0\nv 0 0 1\nv 0 0 0\nvn 1 0 0\nf 1//1 2//1 3//1\n");
    // Rotate takes degrees about x, y and z in that order, and -scale is one uniform factor.
    ASSERT_EQ(eval("raymesh t -file " + path + " -scale 2 -rotate 90 0 90 -translate 1 0 5"),
              TCL_OK)
        << result();
    const placed_triangle t = made_from(aux_base).at(0);
    // (1 0 0) -> (2 0 0) -> about x: (2 0 0) -> about z: (0 2 0) -> (1 2 5)
    expect_near(t.v[0], {1, 2, 5}, "v0");
    // (0 0 1) -> (0 0 2) -> about x: (0 -2 0) -> about z: (2 0 0) -> (3 0 5)
    expect_near(t.v[1], {3, 0, 5}, "v1");
    // The normal is turned but neither scaled nor moved, so it stays unit length.
    expect_near(t.n[0], {0, 1, 0}, "normal");
}

// The normal at a hit is the vertex normals mixed by the hit's place.
TEST_F(raymesh_test, the_normal_at_a_hit_mixes_the_vertex_normals)
{
    const std::string path = model("n.obj",
                                   "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 1 0 0\nvn 0 1 0\n"
                                   "f 1//1 2//2 3//3\n");
    ASSERT_EQ(eval("raymesh n -file " + path), TCL_OK) << result();
    // The reference is taken only after raymesh has run, so the pool entry holds the finished
    // mesh.
    const scene_object &t = object_pool[aux_base];
    struct probe {
        float x, y;
        vec3 normal;
    };
    // At (0.25 0.25) the weights are 0.5 for v0 and 0.25 for each of v1 and v2. That mixes to
    // (0.25 0.25 0.5), whose length is sqrt(0.375), so a makes the expected normal unit.
    const float r = 1 / std::sqrt(2.0f), a = 1 / std::sqrt(0.375f);
    const probe probes[] = {
        {0, 0, {0, 0, 1}},                                 // at v0
        {0, 1, {0, 1, 0}},                                 // at v2
        {0.5f, 0, {r, 0, r}},                              // halfway from v0 to v1
        {0.25f, 0.25f, {0.25f * a, 0.25f * a, 0.5f * a}},  // inside
    };
    for (const probe &p : probes) {
        // Each ray starts below the z = 0 triangle and goes straight up. It strikes the point (x,
        // y, 0), whose barycentric weights are 1-x-y, x and y.
        vec3 origin{p.x, p.y, -1}, direction{0, 0, 1};
        ray shot = unbounded_ray(origin, direction);
        hit_record hit{};
        ASSERT_TRUE(t.kind->intersect(&shot, &t, &hit)) << p.x << " " << p.y;
        // The hit record from intersect does not carry the slot, so surface_normal is given it
        // here before the call.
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
    // Each message is matched as a substring, so a case can give only the part that matters. The
    // fifth case, for example, gives just "vertex -4 is not defined".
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
    // A mesh already in the pool makes the unchanged count mean more: the pool holds a real mesh,
    // and each refusal must add nothing to it.
    ASSERT_EQ(eval("raymesh cube -file " + model("cube.obj", cube_obj)), TCL_OK) << result();
    const int count = aux_object_count;
    for (const bad_case &c : cases) {
        const std::string path = model("bad.obj", c.text);
        EXPECT_EQ(eval("raymesh b -file " + path), TCL_ERROR) << c.text;
        // Every file message starts with the command name and the file's path, before the line and
        // the fault.
        EXPECT_NE(result().find("raymesh: " + path), std::string::npos) << result();
        EXPECT_NE(result().find(c.message), std::string::npos) << result();
        EXPECT_EQ(aux_object_count, count) << c.text;
    }
    EXPECT_EQ(eval("raymesh b -file " + dir + "/missing.obj"), TCL_ERROR);
    // The text after "cannot open:" is the system's error text for a missing file.
    EXPECT_EQ(result(), "raymesh: " + dir + "/missing.obj: cannot open: No such file or directory");
    EXPECT_EQ(eval("raymesh b -material red"), TCL_ERROR);
    EXPECT_EQ(result(), "raymesh: -file model.obj is missing");
    // The -scale check is reported even though x.obj does not exist, so the options are checked
    // before the file is read.
    EXPECT_EQ(eval("raymesh b -file x.obj -scale 0"), TCL_ERROR);
    EXPECT_EQ(result(), "raymesh: -scale must be greater than 0, got 0");
    EXPECT_EQ(aux_object_count, count);
    // The cube made above is mesh1. An accepted mesh after it would have been mesh2, so this
    // checks that no refused call left a handle.
    EXPECT_EQ(eval("rayedit mesh2 -delete"), TCL_ERROR) << "no handle for a refused mesh";
}

// A mesh takes one slot of the pool however many triangles it has (more
// than the pool's slots here); with every slot taken, raymesh is refused
// with nothing made.
TEST_F(raymesh_test, a_mesh_takes_one_slot_whatever_its_size)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n";
    // Each pass adds one triangle in z = 0 and one in y = 0, all on the same four vertices. The
    // result is 70000 triangles, which is more than the pool has slots.
    for (int k = 0; k < 35000; k++) text += "f 1 2 3\nf 1 2 4\n";
    const std::string path = model("big.obj", text);
    ASSERT_EQ(eval("raymesh big -file " + path), TCL_OK) << result();
    EXPECT_EQ(made_from(aux_base).size(), 70000u);
    // The spatial index has to be rebuilt before find_nearest_hit will see the new mesh.
    refresh_index();
    ray r = unbounded_ray(vec3{0.2f, 0.2f, -5}, vec3{0, 0, 1});
    hit_record hit{};
    // The ray at (0.2 0.2) goes up through the z = 0 triangles and misses those in y = 0, so it
    // hits at z = 0. That is 5 from its start.
    ASSERT_TRUE(find_nearest_hit(&r, -1, nullptr, &hit));
    EXPECT_EQ(hit.object, aux_base);
    EXPECT_NEAR(hit.t, 5, 1e-5);

    while (aux_room() > 0) create_aux_object();
    // Once aux_room reports no room, every auxiliary slot is taken. The count is kept to show that
    // the refused raymesh takes none of them.
    const int count = aux_object_count;
    EXPECT_EQ(eval("raymesh full -file " + path), TCL_ERROR);
    EXPECT_EQ(result(), "raymesh: the pool's 64535 indexed objects are all taken");
    EXPECT_EQ(aux_object_count, count);
    EXPECT_EQ(eval("rayedit mesh2 -delete"), TCL_ERROR) << "no handle for a refused mesh";
}

// rayedit deletes a mesh whole, or gives it another material; its
// object's own handle deletes it too, but changes it only through the
// mesh's handle.
TEST_F(raymesh_test, rayedit_deletes_or_rematerials_a_whole_mesh)
{
    const std::string path = model("cube.obj", cube_obj);
    ASSERT_EQ(eval("set a [raymesh a -file " + path + "]"), TCL_OK);
    ASSERT_EQ(eval("set b [raymesh b -file " + path + " -flat]"), TCL_OK);
    ASSERT_EQ(eval("set c [raymesh c -file " + path + "]"), TCL_OK);
    // The three meshes take consecutive slots from aux_base in creation order, and their handles
    // are mesh1 to mesh3.
    const int a = aux_base, b = aux_base + 1, c = aux_base + 2;

    ASSERT_EQ(eval("rayedit $b -material blue"), TCL_OK) << result();
    // rayedit answers with the mesh's handle, not with its object's handle.
    EXPECT_EQ(result(), "mesh2");
    EXPECT_EQ(object_pool[b].material, &material_table[find_material("blue")]);
    EXPECT_EQ(object_pool[b].kind, &mesh_kind);
    // Re-materialing one mesh leaves the others alone. Mesh a still has the default material it
    // was made with.
    EXPECT_EQ(object_pool[a].material, default_material);

    ASSERT_EQ(eval("rayedit $a -delete"), TCL_OK) << result();
    EXPECT_TRUE(object_removed(&object_pool[a]));
    EXPECT_FALSE(object_removed(&object_pool[b]));
    // This sphere goes into the slot that mesh a freed. The delete below must therefore refuse,
    // not remove the sphere.
    ASSERT_EQ(eval("rayobj red -auxcreate sphere -radius 1"), TCL_OK);
    EXPECT_EQ(result(), "obj1000.2") << "the sphere in the freed slot";
    EXPECT_EQ(eval("rayedit $a -delete"), TCL_ERROR);
    EXPECT_EQ(result(), "rayedit: mesh mesh1 was deleted");
    EXPECT_FALSE(object_removed(&object_pool[a])) << "the sphere stays";

    // This is the object handle of mesh c's slot. It may delete the mesh, but it refuses any
    // change of geometry.
    EXPECT_EQ(eval("rayedit obj1002.1 -center 1 2 3"), TCL_ERROR);
    EXPECT_EQ(result(), "rayedit: obj1002.1 is a mesh: change it through its mesh handle");
    ASSERT_EQ(eval("rayedit obj1002.1 -delete"), TCL_OK) << result();
    EXPECT_TRUE(object_removed(&object_pool[c]));
    EXPECT_EQ(eval("rayedit $c -scale 2"), TCL_ERROR);
    // The mesh handle remembers how its mesh was deleted and reports it, unlike the plain "was
    // deleted" message for a.
    EXPECT_EQ(result(), "rayedit: mesh mesh3 was deleted through its object's handle");
    EXPECT_EQ(eval("rayedit $c -delete"), TCL_OK) << "forgets the handle";

    EXPECT_EQ(eval("rayedit mesh7 -delete"), TCL_ERROR);
    EXPECT_EQ(result(), "rayedit: no mesh mesh7");
    // A number too large to be read is refused as a handle, not as a missing mesh.
    EXPECT_EQ(eval("rayedit mesh99999999999 -delete"), TCL_ERROR);
    EXPECT_NE(result().find("is no object handle"), std::string::npos) << result();
    // -center is an option for plain objects. A mesh handle takes only its own options.
    EXPECT_EQ(eval("rayedit $b -center 1 2 3"), TCL_ERROR);
    EXPECT_NE(result().find("unknown option \"-center\""), std::string::npos) << result();
}

namespace {

// Little-endian bytes of a binary PLY body.
struct ply_bytes {
    // Bytes are appended in the order the put functions are called. They must follow the property
    // order declared in the header.
    std::string bytes;
    void u8(int value) { bytes += static_cast<char>(value); }
    // The cast keeps the two's complement bits of a negative value, so -7 writes its low two
    // bytes.
    void i16(int value) { put(static_cast<uint32_t>(value), 2); }
    void i32(int value) { put(static_cast<uint32_t>(value), 4); }
    // The float's bits are copied out with memcpy and written low byte first, matching
    // binary_little_endian.
    void f32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        put(bits, 4);
    }
    // Written with its own loop because put holds only 32 bits, and a double needs eight bytes.
    void f64(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        for (int k = 0; k < 8; k++) u8(static_cast<int>((bits >> (8 * k)) & 0xff));
    }
    void put(uint32_t bits, int size)
    {
        // Writes the lowest byte first; bytes above size are dropped.
        for (int k = 0; k < size; k++) u8(static_cast<int>((bits >> (8 * k)) & 0xff));
    }
};

// A unit square in z = 0 as one quad, with normals and texture
// coordinates, among properties and an element the reader reads past.
const char square_ply_header[] =
    "element vertex 4\n"
    "property float x\nproperty float y\nproperty double z\n"
    "property uchar confidence\n"
    "property float nx\nproperty float ny\nproperty float nz\n"
    "property float s\nproperty float t\n"
    "element face 1\n"
    "property list uchar int vertex_indices\nproperty short flags\n"
    "element edge 1\nproperty int vertex1\nproperty list uint8 int16 others\n"
    "end_header\n";

std::string binary_square_ply()
{
    // Each vertex is written in the header's property order: x, y, a double z, the confidence
    // byte, a normal of (0 0 2), then s and t taken from the corner itself.
    ply_bytes b;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto &c : corners) {
        b.f32(c[0]);
        b.f32(c[1]);
        b.f64(0);
        b.u8(200);
        b.f32(0);
        b.f32(0);
        b.f32(2);
        b.f32(c[0]);
        b.f32(c[1]);
    }
    // The face list has a uchar count of 4 and int indices, then the short flags value. The reader
    // has to step over the flags.
    b.u8(4);
    for (int i : {0, 1, 2, 3}) b.i32(i);
    b.i16(-7);
    // The edge element is written in full so that the reader must skip a whole element, including
    // its uint8-counted list of int16 values.
    b.i32(0);
    b.u8(2);
    b.i16(1);
    b.i16(-1);
    // The comment line in the header is there so that the reader skips comments.
    return "ply\nformat binary_little_endian 1.0\ncomment made by the test\n" +
           std::string(square_ply_header) + b.bytes;
}

// The CRLF lines and the blank line among the vertex rows check that the ASCII reader accepts
// both.
const char ascii_square_ply[] =
    "ply\r\nformat ascii 1.0\r\n"
    "element vertex 4\nproperty float x\nproperty float y\nproperty double z\n"
    "property uchar confidence\nproperty float nx\nproperty float ny\nproperty float nz\n"
    "property float s\nproperty float t\n"
    "element face 1\nproperty list uchar int vertex_indices\nproperty short flags\n"
    "element edge 1\nproperty int vertex1\nproperty list uint8 int16 others\n"
    "end_header\n"
    "0 0 0 200 0 0 2 0 0\n1 0 0 200 0 0 2 1 0\n\n1 1 0 200 0 0 2 1 1\n0 1 0 200 0 0 2 0 1\n"
    "4 0 1 2 3 -7\n0 2 1 -1\n";

}  // namespace

// A PLY file, ASCII or binary, loads to the triangles, normals and texels
// its OBJ twin does: the quad in a fan, the normals made unit, the texture
// coordinates with v up (the picture's top row at t = 1).
TEST_F(raymesh_test, ply_files_load_as_their_obj_twin_does)
{
    const std::string files[] = {
        model("square.obj",
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 2\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
              "f 1/1/1 2/2/1 3/3/1 4/4/1\n"),
        model("ascii.ply", ascii_square_ply),
        model("binary.ply", binary_square_ply()),
    };
    // The quad 1 2 3 4 splits in a fan into (1 2 3) and (1 3 4). Both triangles are expected in
    // that order from every file.
    const vec3 want[2][3] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    // Texels are the coordinate times 256, with v flipped. So vt (1 0) becomes (256 256) and vt (1
    // 1) becomes (256 0).
    const mesh_texel texels[2][3] = {{{0, 256}, {256, 256}, {256, 0}},
                                     {{0, 256}, {256, 0}, {0, 0}}};
    for (const std::string &file : files) {
        const int first = aux_object_count;
        ASSERT_EQ(eval("raymesh m -file " + file), TCL_OK) << file << ": " << result();
        auto made = made_from(first);
        ASSERT_EQ(made.size(), 2u) << file;
        for (int t = 0; t < 2; t++) {
            expect_near(made[t].v[0], want[t][0], file.c_str());
            expect_near(made[t].v[1], want[t][1], file.c_str());
            expect_near(made[t].v[2], want[t][2], file.c_str());
            for (int k = 0; k < 3; k++) {
                // The normal is (0 0 2) in all three files. The OBJ gives it as vn, and each PLY
                // gives it per vertex; either way it comes out unit length.
                expect_near(made[t].n[k], {0, 0, 1}, file.c_str());
                const mesh_texel &got = made[t].texel[k];
                EXPECT_FLOAT_EQ(got.u, texels[t][k].u) << file;
                EXPECT_FLOAT_EQ(got.v, texels[t][k].v) << file;
            }
        }
    }
}

// A textured material reads the texel the corners' coordinates give at
// the hit; a mesh without coordinates keeps rayobj's fixed corners, flat
// or smooth.
TEST_F(raymesh_test, texture_coordinates_from_the_file_reach_the_hit)
{
    struct texel_case {
        const char *what, *text, *options;
        // The hit (0.25, 0.5) has weights 0.25, 0.25 and 0.5 for v0, v1 and v2. With the first
        // case's coordinates this gives u = 0.625 and v = 0.75, which is texel (160, 64) after the
        // flip.
        float u, v;  // at the hit (0.25, 0.5) of the triangle (0 0) (1 0) (0 1)
    };
    // The third case gives u = 2.25 and v = -0.5, so (576, 384). Coordinates outside 0..1 are
    // neither clamped nor wrapped.
    const texel_case cases[] = {
        {"the file's coordinates", "vt 0.5 0.5\nvt 1 0.5\nvt 0.5 1\nf 1/1 2/2 3/3\n", "", 160, 64},
        {"the file's coordinates, flat", "vt 0.5 0.5\nvt 1 0.5\nvt 0.5 1\nf 1/1 2/2 3/3\n", "-flat",
         160, 64},
        {"outside 0..1, as given", "vt 2 0\nvt 3 0\nvt 2 -1\nf 1/1 2/2 3/3\n", "", 576, 384},
        {"none: the fixed corners", "f 1 2 3\n", "", 64, 128},
        {"one corner without: the fixed corners", "vt 0 0\nf 1/1 2 3/1\n", "-flat", 64, 128},
    };
    for (const texel_case &c : cases) {
        const int first = aux_object_count;
        const std::string text = std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n") + c.text;
        ASSERT_EQ(eval("raymesh m -file " + model("t.obj", text) + " " + c.options), TCL_OK)
            << c.what << ": " << result();
        const scene_object &t = object_pool[first];
        ray shot = unbounded_ray(vec3{0.25f, 0.5f, -1}, vec3{0, 0, 1});
        hit_record hit{};
        ASSERT_TRUE(t.kind->intersect(&shot, &t, &hit)) << c.what;
        // As with the normals, the slot is filled in before texture_coords reads the hit.
        hit.object = first;
        t.kind->texture_coords(&t, &hit);
        EXPECT_NEAR(hit.u, c.u, 1e-3) << c.what;
        EXPECT_NEAR(hit.v, c.v, 1e-3) << c.what;
    }
}

// A bad PLY file is refused whole, with the header line, or the body's
// line (ASCII) or element and byte (binary), and the fault.
TEST_F(raymesh_test, bad_ply_files_are_refused_whole_with_the_place_and_the_fault)
{
    // The header has three float vertices and one face list. With its 169-byte binary header,
    // vertex 1 starts at byte 181 and face 0 at byte 205, since each vertex takes 12 bytes.
    const std::string vertex3 =
        "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
    const std::string face1 = "element face 1\nproperty list uchar int vertex_indices\n";
    const std::string ascii = "ply\nformat ascii 1.0\n" + vertex3 + face1 + "end_header\n";
    const std::string points = "0 0 0\n1 0 0\n0 1 0\n";
    ply_bytes good_vertices;
    // Three complete binary vertices, so the truncated cases can fail at a chosen point.
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) good_vertices.f32(f);
    const std::string binary =
        "ply\nformat binary_little_endian 1.0\n" + vertex3 + face1 + "end_header\n";
    struct bad_case {
        std::string text;
        const char *message;
    };
    const bad_case cases[] = {
        {"ply\nformat binary_big_endian 1.0\n" + vertex3 + face1 + "end_header\n",
         "line 2: format \"binary_big_endian\" is not read"},
        {"ply\nformat ascii 1.0\n" + vertex3 + face1, "the header has no end_header line"},
        {"ply\n" + vertex3 + face1 + "end_header\n", "line 8: the header has no format line"},
        {"ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n" + face1 +
             "end_header\n",
         "the vertex element lacks an x, y or z property"},
        {"ply\nformat ascii 1.0\n" + vertex3 + "end_header\n" + points,
         "declares no vertex or no face element"},
        {"ply\nformat ascii 1.0\n" + vertex3 + "property quad w\n",
         "line 7: unknown type \"quad\""},
        {"ply\nformat ascii 1.0\nelement vertex many\n",
         "line 3: element expects a name and a count"},
        {ascii + points + "3 0 1 3\n",
         "line 13: face 0: vertex index 3 is not defined (3 vertices"},
        {ascii + points + "3 0 1 -1\n", "face 0: vertex index -1 is not defined"},
        {ascii + points + "2 0 1\n", "line 13: face 0: has 2 corners; a face needs at least 3"},
        {ascii + "0 0 0\n1 0 x\n", "line 11: vertex 1: expects a number, got \"x\""},
        {ascii + "0 0 0\n1 0 0 4\n", "line 11: vertex 1: more values than its properties (\"4\")"},
        {ascii + "0 0 0\n1 0\n", "line 11: vertex 1: fewer values than its properties"},
        {ascii + "0 0 0\n1 0 nan\n", "vertex 1: a value is not a finite number"},
        {ascii + points + "3 0 1.5 2\n", "face 0: expects an integer (int), got \"1.5\""},
        {ascii + points, "line 13: face 0: the file ends before it"},
        {binary + good_vertices.bytes + std::string("\x03\x00\x00\x00\x00", 5),
         "face 0 (from byte 205): the file ends inside it"},
        {binary + good_vertices.bytes.substr(0, 20), "vertex 1 (from byte 181): the file ends"},
        {binary.substr(0, binary.size() - 1), "vertex 0 (from byte 168): the file ends inside it"},
        {"ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nproperty float y\n"
         "property float z\nelement face 0\nproperty list uchar int vertex_indices\nend_header\n",
         "no faces in the file"},
    };
    ASSERT_EQ(eval("raymesh cube -file " + model("cube.obj", cube_obj)), TCL_OK) << result();
    const int count = aux_object_count;
    for (const bad_case &c : cases) {
        const std::string path = model("bad.ply", c.text);
        EXPECT_EQ(eval("raymesh b -file " + path), TCL_ERROR) << c.message;
        EXPECT_NE(result().find("raymesh: " + path), std::string::npos) << result();
        EXPECT_NE(result().find(c.message), std::string::npos) << result();
        EXPECT_EQ(aux_object_count, count) << c.message;
    }
}

// rayedit places a whole mesh again: the index finds it at its new place
// only, its normals turn with it, its material and the options not given
// stay, and a refused call changes nothing.
TEST_F(raymesh_test, rayedit_moves_turns_and_scales_a_whole_mesh)
{
    const std::string path = model("cube.obj", cube_obj);
    // The cube's bottom face is at z = 9 after the move, so a ray from z = -100 meets it at t =
    // 109.
    ASSERT_EQ(eval("set m [raymesh m -file " + path + " -material red -translate 0 0 10]"), TCL_OK);
    // Which object a ray down the z axis from (x, y, -100) meets first, at
    // what distance; -1 for none.
    auto shoot = [](float x, float y, float *t) {
        // Rebuilt before every shot, so the index reflects the latest rayedit.
        refresh_index();
        ray r = unbounded_ray(vec3{x, y, -100}, vec3{0, 0, 1});
        hit_record hit{};
        // -1 stands for no hit; slot numbers from aux_base upward mean the mesh.
        if (!find_nearest_hit(&r, -1, nullptr, &hit)) return -1;
        *t = hit.t;
        return hit.object;
    };
    float t = 0;
    ASSERT_GE(shoot(0, 0, &t), aux_base);
    EXPECT_NEAR(t, 109, 1e-4);

    ASSERT_EQ(eval("rayedit $m -translate 5 0 20"), TCL_OK) << result();
    EXPECT_EQ(result(), "mesh1");
    EXPECT_EQ(shoot(0, 0, &t), -1) << "nothing left at the old place";
    ASSERT_GE(shoot(5, 0, &t), aux_base);
    // The new centre is 5 0 20, so the bottom face is at z = 19 and t = 119.
    EXPECT_NEAR(t, 119, 1e-4);

    // Scale and rotation are applied about the mesh's centre, and the translation given before is
    // kept. A doubled cube has its bottom at z = 18, so t = 118.
    ASSERT_EQ(eval("rayedit $m -scale 2 -rotate 0 0 45"), TCL_OK) << result();
    ASSERT_GE(shoot(5, 0, &t), aux_base);
    EXPECT_NEAR(t, 118, 1e-4) << "still at 5 0 20, twice as large";
    // Turned 45 degrees about z, the doubled cube reaches 2 times sqrt(2), about 2.83, from its
    // centre along x. So 2.5 out hits and 2.9 out misses.
    ASSERT_GE(shoot(5 + 2.5f, 0, &t), aux_base) << "turned: a corner reaches 2.83 out on x";
    EXPECT_EQ(shoot(5 + 2.9f, 0, &t), -1);
    EXPECT_EQ(object_pool[aux_base].material, &material_table[find_material("red")]);
    for (const placed_triangle &tri : mesh_triangles(aux_base)) {
        for (int c = 0; c < 3; c++) {
            // A corner of the doubled cube is 2 times sqrt(3) from the centre. Dividing its offset
            // by that length gives the unit diagonal that its normal must match.
            vec3 out = vscale(vsub(tri.v[c], vec3{5, 0, 20}), 1 / (2 * std::sqrt(3.0f)));
            expect_near(tri.n[c], out, "normal along the diagonal");
        }
    }

    // The auxiliary slots are copied byte for byte, so each refused call can be checked against
    // exactly this state.
    std::vector<scene_object> before(object_pool + aux_base, object_pool + aux_object_count);
    // Each call is refused for a different reason. The last two pair a valid option with a bad
    // one, and the valid part must not be applied either.
    const std::string refused[] = {
        "rayedit $m -scale -1",
        "rayedit $m -translate 1 2",
        "rayedit $m -file x.obj",
        "rayedit $m -flat",
        "rayedit $m",
        "rayedit $m -rotate 1 2 3 -scale 0",
        "rayedit $m -scale 3 -material " + std::string(40, 'n'),
    };
    for (const std::string &call : refused) {
        EXPECT_EQ(eval(call), TCL_ERROR) << call;
        for (int k = aux_base; k < aux_object_count; k++) {
            // memcmp compares whole slots, so any partial change to geometry, bounds or material
            // is caught.
            EXPECT_EQ(std::memcmp(&object_pool[k], &before[k - aux_base], sizeof before[0]), 0)
                << call;
        }
    }
}
