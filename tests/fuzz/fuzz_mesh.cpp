// Fuzz target: the model readers (OBJ and PLY, ASCII and binary) on
// arbitrary file contents; each input is the whole file, read as PLY when
// it starts with the line "ply".  Besides memory errors and undefined
// behaviour it stops on answers that contradict each other: a failure
// without a reason naming the file, or a model whose corners are not in
// threes or index past its positions, normals or texture coordinates.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/mesh_model.h"
#include "scene/obj_reader.h"
#include "scene/ply_reader.h"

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
    return 0;
}
