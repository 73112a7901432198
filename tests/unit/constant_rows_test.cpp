// One-colour quads joined into rows before a batch is drawn: which quads
// join, which stay, and that the real software GL draws the same pixels
// from the rewritten batch as from the block walk's.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "display/constant_rows.h"
#include "tests/support/gl_context.h"
#include "tests/support/trace_scenes.h"

namespace {

// A quad by its corners in grid units and its corners' colours, top-left,
// bottom-left, bottom-right, top-right (the block walk's vertex order).
struct quad {
    float x0, y0, x1, y1;
    std::array<vec3, 4> colors;
    bool operator<(const quad &o) const
    {
        auto key = [](const quad &q) {
            return std::array<float, 16>{
                q.x0,          q.y0,          q.x1,          q.y1,
                q.colors[0].x, q.colors[0].y, q.colors[0].z, q.colors[1].x,
                q.colors[1].y, q.colors[1].z, q.colors[2].x, q.colors[2].y,
                q.colors[2].z, q.colors[3].x, q.colors[3].y, q.colors[3].z};
        };
        return key(*this) < key(o);
    }
    bool operator==(const quad &o) const { return !(*this < o) && !(o < *this); }
};

quad plain(float x0, float y0, float x1, float y1, vec3 c)
{
    return {x0, y0, x1, y1, {c, c, c, c}};
}

// A batch of its own (the size of the untextured batch) holding quads.
struct test_batch {
    std::vector<float> positions = std::vector<float>(3 * batch_vertices);
    std::vector<float> colors = std::vector<float>(3 * batch_vertices);
    int vertices = 0;

    // Merges in place as the display does, on a 256 x 256 grid unless told.
    int merge(int grid_w = 256, int grid_h = 256)
    {
        vertex_batch vb{colors.data(), nullptr, positions.data(), batch_vertices};
        return merge_constant_rows(&vb, vertices, grid_w, grid_h);
    }

    void add(const quad &q)
    {
        const float x[4] = {q.x0, q.x0, q.x1, q.x1}, y[4] = {q.y0, q.y1, q.y1, q.y0};
        for (int k = 0; k < 4; k++, vertices++) {
            float *p = &positions[3 * vertices], *c = &colors[3 * vertices];
            p[0] = x[k], p[1] = y[k], p[2] = 0;
            c[0] = q.colors[k].x, c[1] = q.colors[k].y, c[2] = q.colors[k].z;
        }
    }
    // The first `count` vertices read back as quads, sorted.
    std::vector<quad> quads(int count) const
    {
        std::vector<quad> out;
        for (int v = 0; v < count; v += 4) {
            const float *p = &positions[3 * v], *c = &colors[3 * v];
            quad q{p[0], p[1], p[6], p[7], {}};
            for (int k = 0; k < 4; k++) q.colors[k] = vec3{c[3 * k], c[3 * k + 1], c[3 * k + 2]};
            out.push_back(q);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

const vec3 sky{0.5f, 0.6f, 0.9f}, grass{0.2f, 0.7f, 0.1f}, black{0, 0, 0};
const quad shaded{4, 0, 5, 1, {sky, grass, sky, black}};

TEST(constant_rows, which_quads_join_and_which_stay)
{
    const struct {
        const char *what;
        int grid_w, grid_h;
        std::vector<quad> given, drawn;
    } cases[] = {
        {"a row of one colour becomes one quad",
         256,
         256,
         {plain(0, 0, 1, 1, sky), plain(1, 0, 2, 1, sky), plain(2, 0, 3, 1, sky)},
         {plain(0, 0, 3, 1, sky)}},
        {"rows of two sizes, in walk order",
         256,
         256,
         {plain(0, 0, 8, 8, sky), plain(8, 0, 16, 8, sky), plain(16, 0, 20, 4, sky),
          plain(20, 0, 24, 4, sky), plain(16, 4, 20, 8, sky)},
         {plain(0, 0, 16, 8, sky), plain(16, 0, 24, 4, sky), plain(16, 4, 20, 8, sky)}},
        {"another colour, height or a gap ends a row",
         256,
         256,
         {plain(0, 0, 1, 1, sky), plain(1, 0, 2, 1, grass), plain(2, 0, 4, 2, grass),
          plain(5, 0, 6, 2, grass)},
         {plain(0, 0, 1, 1, sky), plain(1, 0, 2, 1, grass), plain(2, 0, 4, 2, grass),
          plain(5, 0, 6, 2, grass)}},
        {"a shaded quad stays as it is and ends a row",
         256,
         256,
         {plain(3, 0, 4, 1, sky), shaded, plain(5, 0, 6, 1, sky)},
         {plain(3, 0, 4, 1, sky), shaded, plain(5, 0, 6, 1, sky)}},
        {"one-colour black quads are left out, shaded ones with black corners are not",
         256,
         256,
         {plain(0, 0, 1, 1, black), plain(1, 0, 2, 1, black), shaded},
         {shaded}},
        {"a quad reaching past the grid leaves the batch as it is",
         256,
         256,
         {plain(0, 0, 1, 1, sky), plain(1, 0, 2, 1, sky), plain(255, 0, 258, 3, black)},
         {plain(0, 0, 1, 1, sky), plain(1, 0, 2, 1, sky), plain(255, 0, 258, 3, black)}},
        {"a grid that is no power of two leaves the batch as it is",
         200,
         256,
         {plain(0, 0, 1, 1, sky), plain(1, 0, 2, 1, sky)},
         {plain(0, 0, 1, 1, sky), plain(1, 0, 2, 1, sky)}},
        {"quads off whole grid units stay as they are",
         256,
         256,
         {plain(0, 0, 1, 1, sky), plain(1, 0, 1.5f, 1, sky)},
         {plain(0, 0, 1, 1, sky), plain(1, 0, 1.5f, 1, sky)}},
    };
    for (const auto &c : cases) {
        test_batch b;
        for (const quad &q : c.given) b.add(q);
        int left = b.merge(c.grid_w, c.grid_h);
        std::vector<quad> drawn = c.drawn;
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(left, 4 * int(drawn.size())) << c.what;
        EXPECT_TRUE(b.quads(left) == drawn) << c.what;
    }
}

// The untextured batch of a scene traced by the real block walk at grid
// 256, block edge 8.
test_batch traced_batch(void (*build)(frame_view *))
{
    reset_trace_scene();
    frame_view view = start_view();
    build(&view);
    trace_frame_blocks(&view, &batches_output);
    test_batch b;
    b.vertices = test_batches.count[untextured_slot];
    std::copy(test_batches.untextured.vertices, test_batches.untextured.vertices + 3 * b.vertices,
              b.positions.begin());
    std::copy(test_batches.untextured.colors, test_batches.untextured.colors + 3 * b.vertices,
              b.colors.begin());
    return b;
}

// A sky of one colour behind spheres on a floor, and a black sky behind a
// lattice of spheres: rows of sky to join in the first, black to leave out
// in the second.
void spheres_under_a_sky(frame_view *view)
{
    aim_view(view, vec3{0, -4, -12}, vec3{0, -1, 0});
    view->fog_color = sky;
    view->fog_start = 1000;
    add_plane(vec3{0, -1, 0}, 0, scene_material("floor", vec3{0.85f, 0.82f, 0.75f}, 1));
    material *ball = scene_material("ball", vec3{1, 0.25f, 0.2f}, 1);
    for (int i = 0; i < 3; i++) add_sphere(vec3{2.6f * (i - 1), -0.8f, 0}, 0.8f, ball);
    set_light(0, vec3{5, -7, -3}, vec3{50, 45, 40});
}

void lattice_in_the_dark(frame_view *view)
{
    aim_view(view, vec3{0, 0, -25}, vec3{0, 0, 0});
    material *ball = scene_material("ball", vec3{0.8f, 0.8f, 0.8f}, 1);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) add_sphere(vec3{-9 + 6.0f * i, -9 + 6.0f * j, 0}, 1, ball);
    }
    set_light(0, vec3{-20, -30, -30}, vec3{2000, 2000, 2000});
}

// Draws `vertices` of a batch as the display does (arrays, GL_QUADS, no
// blending, grid 256 over 800 x 600) onto black and reads the pixels back.
std::vector<unsigned char> draw(const test_batch &b, int vertices)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glVertexPointer(3, GL_FLOAT, 0, b.positions.data());
    glColorPointer(3, GL_FLOAT, 0, b.colors.data());
    glDrawArrays(GL_QUADS, 0, vertices);
    std::vector<unsigned char> rgb(800 * 600 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// The software GL draws exactly the same pixels from the rewritten batch
// as from the walk's own, for scenes where rows form and where black sky
// is left out; and the rewrite leaves nothing behind that would change the
// next batch's rows (a hand-made row after each scene).
TEST(constant_rows, the_software_gl_draws_the_same_pixels)
{
    headless_gl_context gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    offscreen_target window(800, 600, GL_RGBA8);
    ASSERT_TRUE(window.complete());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 256, 256, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    const struct {
        const char *name;
        void (*build)(frame_view *);
    } scenes[] = {{"spheres under a sky", spheres_under_a_sky},
                  {"lattice in the dark", lattice_in_the_dark}};
    for (const auto &scene : scenes) {
        test_batch b = traced_batch(scene.build);
        std::vector<unsigned char> walked = draw(b, b.vertices);
        int left = b.merge();
        EXPECT_LT(left, b.vertices) << scene.name << ": no quad joined or left out";
        EXPECT_TRUE(draw(b, left) == walked) << scene.name;

        test_batch row;
        row.add(plain(0, 0, 1, 1, sky));
        row.add(plain(1, 0, 2, 1, sky));
        EXPECT_EQ(row.merge(), 4) << scene.name;
    }
}

// Non-planar quads inside the grid (bright only at the top-right corner,
// so the diagonal shows) and, last, one black quad reaching past the grid
// (it changes no pixel).  Drawn in one call, the software GL sends the
// quads through its clipper for the one past the grid and splits the
// others along the other diagonal; after quads_inside_first, drawn in two
// calls, the quads inside give exactly the pixels they give alone.
TEST(constant_rows, quads_past_the_grid_are_drawn_apart_and_change_no_other_quad)
{
    headless_gl_context gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    offscreen_target window(800, 600, GL_RGBA8);
    ASSERT_TRUE(window.complete());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 256, 256, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    test_batch b;
    const vec3 dark{0, 0, 0}, bright{1, 1, 1};
    const int inside_quads = 300;
    for (int i = 0; i < inside_quads; i++) {
        const float x = 8.0f * (i % 30), y = 8.0f * (i / 30);
        b.add({x, y, x + 8, y + 8, {dark, dark, dark, bright}});
    }
    b.add(plain(250, 250, 258, 258, dark));
    std::vector<unsigned char> alone = draw(b, 4 * inside_quads);
    std::vector<unsigned char> together = draw(b, b.vertices);
    EXPECT_FALSE(together == alone) << "the GL no longer splits quads by their draw's clipping";

    vertex_batch vb{b.colors.data(), nullptr, b.positions.data(), batch_vertices};
    // The quad past the grid goes last wherever it was: put it first.
    std::swap_ranges(b.positions.begin(), b.positions.begin() + 12,
                     b.positions.begin() + 12 * inside_quads);
    std::swap_ranges(b.colors.begin(), b.colors.begin() + 12, b.colors.begin() + 12 * inside_quads);
    const int inside = quads_inside_first(&vb, b.vertices, 256, 256);
    ASSERT_EQ(inside, 4 * inside_quads);
    EXPECT_EQ(b.positions[3 * inside], 250);
    glClear(GL_COLOR_BUFFER_BIT);
    glVertexPointer(3, GL_FLOAT, 0, b.positions.data());
    glColorPointer(3, GL_FLOAT, 0, b.colors.data());
    glDrawArrays(GL_QUADS, 0, inside);
    glDrawArrays(GL_QUADS, inside, b.vertices - inside);
    std::vector<unsigned char> apart(800 * 600 * 3);
    glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, apart.data());
    EXPECT_TRUE(apart == alone);
}

}  // namespace
