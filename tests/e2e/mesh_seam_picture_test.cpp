// Pictures of triangle meshes through the real program: no line shows
// along the edges that triangles share.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/run_program.h"

namespace {

// Pixels of the picture's middle columns (340..460), below the square's
// far corner (rows 240 on), whose three channels add up to more than 40
// levels less than those of both their neighbours three pixels to the
// left and to the right.  The square changes by a few levels over six
// pixels there; a seam's dots are black, or grey on a light mirror.
int dark_dots(const picture &p)
{
    int dots = 0;
    for (int y = 240; y < p.height; y++) {
        for (int x = 340; x < 460; x++) {
            const uint8_t *c = p.at(x, y), *left = p.at(x - 3, y), *right = p.at(x + 3, y);
            int here = c[0] + c[1] + c[2];
            if (left[0] + left[1] + left[2] - here > 40 &&
                right[0] + right[1] + right[2] - here > 40) {
                dots++;
            }
        }
    }
    return dots;
}

// A square of two triangles sharing its diagonal, flat or folded along it
// a little, seen from a camera standing in the upright plane through the
// diagonal, which the picture shows as its middle column.  Lights on
// either side of that plane, high and low; a mirror square under a light
// sky.  Nothing casts a shadow on the square (folded down, it is a ridge)
// and a mirror sees only the sky, so its picture is smooth across the
// diagonal, at block edge 8 and with every grid point traced.  A triangle
// test that let each triangle reach a little past its edges, or a shadow
// or mirror ray that met the neighbour of the triangle it left, drew the
// diagonal as a dotted dark line, a hundred dots or more.
TEST(mesh_seam_pictures, a_shared_edge_draws_no_line)
{
    const std::string matte = "-color 0.9 0.9 0.9 -self_ilum 1";
    const std::string mirror = "-color 0.3 0.3 0.3 -self_ilum 1 -reflect 3";
    const struct {
        const char *what;
        std::string light;  // position and colour
        const char *fold;   // height of the square's two other corners
        std::string material;
    } scenes[] = {
        {"flat, high light on one side", "2 -6 -3 -color 60 60 60", "0", matte},
        {"flat, low light on the other side", "-4 -3 4 -color 60 60 60", "0", matte},
        {"folded down, low light", "6 -1 -2 -color 200 200 200", "0.3", matte},
        {"folded down, grazing light", "3 -0.5 -3 -color 120 120 120", "0.3", matte},
        {"flat mirror", "2 -6 -3 -color 60 60 60", "0", mirror},
    };
    for (const auto &scene : scenes) {
        for (int edge : {8, 1}) {
            SCOPED_TRACE(std::string(scene.what) + ", block edge " + std::to_string(edge));
            const std::string fold = scene.fold;
            const std::string script =
                "raycam -from -5 -4 -5 -lookat 1 0 1 -fog_start 1000 -fog_color 0.5 0.6 0.9\n"
                "raylight 0 -position " +
                scene.light +
                "\n"
                "raymat tile " +
                scene.material +
                "\n"
                "rayctl -trace_quality " +
                std::to_string(edge) +
                "\n"
                "rayobj a -material tile -create triangle -v0 -3 0 -3 -v1 3 " +
                fold +
                " -3 -v2 3 0 3 -normal 0 -1 0\n"
                "rayobj b -material tile -create triangle -v0 -3 0 -3 -v1 3 0 3 -v2 -3 " +
                fold + " 3 -normal 0 -1 0\n";
            picture p = render_frames(make_scene_dir("mesh_seam", script), 2);
            ASSERT_TRUE(p.ok());
            // The square is lit along the whole diagonal.
            for (int y : {250, 350, 450, 550}) EXPECT_GT(p.at(400, y)[0], 60) << y;
            EXPECT_EQ(dark_dots(p), 0);
        }
    }
}

}  // namespace
