// Fuzz target: the model readers (OBJ and PLY, ASCII and binary) on
// arbitrary file contents; each input is the whole file, read as PLY when
// it starts with the line "ply".  Besides memory errors and undefined
// behaviour it stops on answers that contradict each other: a failure
// without a reason naming the file, or a model whose corners are not in
// threes or index past its positions, normals or texture coordinates.
// A model read is then made a mesh (shared vertices, normals, the
// hierarchy), which must hold every triangle once and answer a ray
// through its box's centre as testing every triangle does.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/mesh_model.h"
#include "scene/obj_reader.h"
#include "scene/ply_reader.h"
#include "trace/mesh.h"
#include "trace/watertight.h"

static void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_mesh: %s\n", what);
    std::abort();
}

static int in_range(int index, size_t count, int may_be_absent)
{
    if (index < 0) return may_be_absent && index == -1;
    return static_cast<size_t>(index) < count;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    mesh_model model;
    std::string error;
    const int ply = text.compare(0, 4, "ply\n") == 0 || text.compare(0, 5, "ply\r\n") == 0;
    const int ok = ply ? read_ply_text(text, "input", &model, &error)
                       : read_obj_text(text, "input", &model, &error);
    if (!ok) {
        if (error.compare(0, 5, "input") != 0) fail("a failure without the file's name");
        return 0;
    }
    if (model.corners.empty() || model.corners.size() % 3 != 0) fail("corners not in threes");
    for (const mesh_corner &c : model.corners) {
        if (!in_range(c.position, model.positions.size(), 0)) fail("a position out of range");
        if (!in_range(c.normal, model.normals.size(), 1)) fail("a normal out of range");
        if (!in_range(c.texcoord, model.texcoords.size(), 1)) fail("a texcoord out of range");
    }

    auto mesh = make_mesh_shape(model, size % 2);
    const size_t triangles = model.corners.size() / 3;
    std::vector<int> held(triangles, 0);
    for (uint32_t t : mesh->model_order) {
        if (t >= triangles || held[t]++)
            fail("a triangle missing from the hierarchy or twice in it");
    }
    const mesh_node &root = mesh->nodes[0];
    const vec3 centre{0.5f * (root.lo[0] + root.hi[0]), 0.5f * (root.lo[1] + root.hi[1]),
                      0.5f * (root.lo[2] + root.hi[2])};
    const vec3 from{centre.x - 1e3f, centre.y - 7e2f, centre.z - 3e2f};
    const ray r = unbounded_ray(from, vsub(centre, from));
    sheared_ray s = shear_ray(&r);
    int nearest = 0;
    float t = 0, u, v;
    for (size_t i = 0; i < triangles; i++) {
        const uint32_t *k = &mesh->triangles[3 * i];
        if (sheared_triangle_hit(&s, mesh->positions[k[0]], mesh->positions[k[1]],
                                 mesh->positions[k[2]], &t, &u, &v)) {
            s.tmax = t;
            nearest = 1;
        }
    }
    hit_record hit{};
    if (mesh_nearest_hit(mesh.get(), &r, &hit) != nearest || (nearest && hit.t != t)) {
        fail("the hierarchy's walk and every triangle's test disagree");
    }
    return 0;
}
