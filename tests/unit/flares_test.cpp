// Lens flares: when light 0 makes flares and where it lies on screen
// (without GL), and the rayflare command with a real GL context.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/interpreter.h"
#include "display/textures.h"
#include "flares/flares.h"
#include "scene/vec.h"
#include "tests/support/gl_context.h"
#include "tests/support/run_program.h"
#include "tests/support/script_test.h"
#include "tests/support/trace_scenes.h"
#include "trace/primary.h"

namespace {

// SetUp starts each test from an empty trace scene and makes the black material that occluders
// use. TearDown resets program state so that lights and objects set here do not reach other tests.
class flare_visibility_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_trace_scene();
        black = scene_material("black", vec3{0, 0, 0});
    }
    void TearDown() override { reset_program_state(); }

    // Aims the camera and rebuilds the frame's view transform, as the
    // frame composition does before the pass; the pass runs on the
    // 256 x 256 overlay grid.
    void look(vec3 eye, vec3 target)
    {
        aim_camera(eye, target);
        frame_view view;
        make_frame_view(&view);
        update_view_transform(&view, view_transform);
        // After this call the checks read half_width, view_half_height, view_right, view_up and
        // current_camera->dir, so any case that reads them must call look first.
        set_grid_values(256, 256);
    }

    // Only the 0 or 1 result matters here; the screen offsets and brightness are discarded.
    int visible()
    {
        float sx, sy, k;
        return flare_visibility(&sx, &sy, &k);
    }

    const material *black = nullptr;
};

// Returns the point at parameter t along direction from `from`. With a normalised direction, t is
// a distance, and a negative t lies behind `from`.
vec3 along(vec3 from, vec3 direction, float t)
{
    return vec3{from.x + t * direction.x, from.y + t * direction.y, from.z + t * direction.z};
}

TEST_F(flare_visibility_test, light_lands_where_the_traced_picture_shows_it)
{
    // The grid point (128 + 128 sx, 128 - 128 sy) must look at the light
    // through the primary-ray model: dir + offsets along view_right and
    // view_up, rows below the centre along +view_up.  Cameras turned
    // every way catch a swapped axis or sign.
    const struct {
        vec3 eye, target, light;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 7}},          {{0, 0, 0}, {0, 0, 1}, {1, 0.5f, 5}},
        {{0, -3.5f, -11}, {0, -1, 0}, {2, -3, -3}}, {{2, -1, 3}, {-4, -2, 1}, {-6, 0.5f, 4}},
        {{1, 1, 1}, {1, 1, -9}, {-1.5f, 0, -6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "light " << c.light.x << "," << c.light.y << "," << c.light.z);
        look(c.eye, c.target);
        set_light(0, c.light, vec3{1, 1, 1});
        float sx = 9, sy = 9, k = 0;
        // sx and sy start at 9, outside the screen range, so a call that returned 1 without
        // writing them would fail the direction check below.
        ASSERT_EQ(flare_visibility(&sx, &sy, &k), 1);

        // This maps the offsets back onto the grid, with sy growing upward: for example, sx 0.5
        // and sy -0.25 give the grid point (192, 160).
        float gx = 128 + 128 * sx, gy = 128 - 128 * sy;
        // Grid offsets from the centre are scaled to distances on the view plane at distance 1: gx
        // 192 gives ox = 64 * half_width / 128, which is half of half_width.
        float ox = (gx - 128) * half_width / 128, oy = (gy - 128) * view_half_height / 128;
        vec3 d = current_camera->dir;
        vec3 seen =
            vec3{d.x + ox * view_right.x + oy * view_up.x, d.y + ox * view_right.y + oy * view_up.y,
                 d.z + ox * view_right.z + oy * view_up.z};
        vec3 to_light = vsub(c.light, c.eye);
        // Both vectors are normalised because seen is dir plus offsets, not a unit vector, and
        // only the directions are compared.
        vnormalise(&seen);
        vnormalise(&to_light);
        EXPECT_NEAR(seen.x, to_light.x, 1e-5);
        EXPECT_NEAR(seen.y, to_light.y, 1e-5);
        EXPECT_NEAR(seen.z, to_light.z, 1e-5);
        vec3 v = vsub(c.eye, c.light);
        // k is the inverse squared distance from eye to light. For the first case, with the eye at
        // the origin and the light at (0, 0, 7), k is 1/49.
        EXPECT_FLOAT_EQ(k, 1 / vdot(v, v));
    }
}

TEST_F(flare_visibility_test, offsets_and_brightness_by_hand)
{
    // Eye at the origin looking along +z, right +x, up +y.  A light at
    // (1, 0.5, 5) sits at x/z = 0.2, y/z = 0.1: sx = 0.2 / 1.4 / tan 22.5
    // = 0.344878, sy = -0.1 / tan 22.5 = -0.241421.  At distance 2 the
    // brightness is 1/4, at distance 4 it is 1/16, whatever the colour.
    look(vec3{0, 0, 0}, vec3{0, 0, 1});
    set_light(0, vec3{1, 0.5f, 5}, vec3{60, 60, 60});
    float sx, sy, k;
    ASSERT_EQ(flare_visibility(&sx, &sy, &k), 1);
    EXPECT_NEAR(sx, 0.344878, 1e-5);
    EXPECT_NEAR(sy, -0.241421, 1e-5);
    // The squared distance is 1 + 0.25 + 25 = 26.25. The colour of 60 does not scale k.
    EXPECT_FLOAT_EQ(k, 1 / 26.25f);

    const struct {
        float distance, brightness;
    } cases[] = {{2, 0.25f}, {4, 0.0625f}, {0.5f, 4}};
    for (const auto &c : cases) {
        set_light(0, vec3{0, 0, c.distance}, vec3{4, 4, 4});
        ASSERT_EQ(flare_visibility(&sx, &sy, &k), 1) << c.distance;
        EXPECT_FLOAT_EQ(k, c.brightness) << c.distance;
        // A light on the view axis gives offsets of exactly zero, so an exact comparison is used.
        EXPECT_EQ(sx, 0);
        EXPECT_EQ(sy, 0);
    }
}

TEST_F(flare_visibility_test, where_the_light_makes_no_flares)
{
    // Eye at the origin looking along +z; half_width 0.579899 and
    // half_height 0.41421357 are the screen edges at distance 1.
    look(vec3{0, 0, 0}, vec3{0, 0, 1});
    // At z = 10 the right edge lies at x = 5.799 and the vertical edges at y = ±4.142. So x = 5.7
    // is inside and 5.9 beyond, and since +y shows below the centre, y = 4.2 is beyond the bottom
    // while -4.1 is inside the top.
    const struct {
        const char *what;
        vec3 light;
        int expected;
    } cases[] = {
        {"straight ahead", {0, 0, 10}, 1},
        {"behind the eye", {0, 0, -10}, 0},
        {"exactly behind, off the axis", {1, 2, -3}, 0},
        {"in the eye's plane", {5, 0, 0}, 0},
        {"at the eye", {0, 0, 0}, 0},
        {"just inside the right edge", {5.7f, 0, 10}, 1},
        {"just beyond the right edge", {5.9f, 0, 10}, 0},
        {"just inside the left edge", {-5.7f, 0, 10}, 1},
        {"just beyond the bottom edge", {0, 4.2f, 10}, 0},
        {"just inside the top edge", {0, -4.1f, 10}, 1},
    };
    for (const auto &c : cases) {
        set_light(0, c.light, vec3{1, 1, 1});
        EXPECT_EQ(visible(), c.expected) << c.what;
    }

    // Only light 0 counts, and its reach plays no part.
    delete light_slots[0];
    // The slot is emptied after the delete, so flare_visibility finds no light 0 instead of a
    // freed pointer.
    light_slots[0] = nullptr;
    EXPECT_EQ(visible(), 0) << "no light 0";
    set_light(1, vec3{0, 0, 10}, vec3{1, 1, 1});
    EXPECT_EQ(visible(), 0) << "light 1 alone";
    set_light(0, vec3{0, 0, 10}, vec3{1, 1, 1});
    // With a reach far shorter than the distance of 10, the flare still shows.
    light_slots[0]->maxdist = 0.001f;
    EXPECT_EQ(visible(), 1) << "light too far away to light anything";
}

TEST_F(flare_visibility_test, direct_objects_between_light_and_eye_hide_it)
{
    vec3 eye = vec3{0, -2, -4};
    vec3 light = vec3{3, -4, 8};
    look(eye, vec3{0, -2, 0});
    set_light(0, light, vec3{100, 100, 100});
    vec3 toward = vsub(light, eye);
    vnormalise(&toward);
    // The eye-to-light vector is (3, -2, 12), so d = sqrt(157), which is about 12.53.
    float d = std::sqrt(vdot(vsub(light, eye), vsub(light, eye)));

    // Each case starts from an empty scene; only direct objects on the
    // stretch between light and eye hide it.
    const struct {
        const char *what;
        // Each builder adds its objects to the scene; the int it returns is not used.
        int (*build)(vec3 eye, vec3 toward, float d, const material *m);
        int expected;
    } cases[] = {
        {"sphere half way",
         [](vec3 e, vec3 w, float dist, const material *m) {
             return add_sphere(along(e, w, dist / 2), 0.5f, m);
         },
         0},
        {"same sphere in the index",
         [](vec3 e, vec3 w, float dist, const material *m) {
             // The same sphere as the first case is added with the extra argument 1 and then
             // indexed. The expected 1 shows that it no longer hides the light.
             add_sphere(along(e, w, dist / 2), 0.5f, m, 1);
             build_index_quietly();
             return 0;
         },
         1},
        {"sphere behind the eye on the same line",
         [](vec3 e, vec3 w, float, const material *m) { return add_sphere(along(e, w, -3), 1, m); },
         1},
        {"sphere beyond the light",
         [](vec3 e, vec3 w, float dist, const material *m) {
             // The sphere lies three units past the light, on the same line but not between light
             // and eye.
             return add_sphere(along(e, w, dist + 3), 1, m);
         },
         1},
        {"sphere beside the line",
         [](vec3 e, vec3 w, float dist, const material *m) {
             vec3 c = along(e, w, dist / 2);
             // The sphere is moved two units off the line; with a radius of 0.5 it stays clear of
             // it.
             c.y -= 2;
             return add_sphere(c, 0.5f, m);
         },
         1},
        {"floor between them (y = -3)",
         [](vec3, vec3, float, const material *m) {
             // A normal of (0, -1, 0) with offset 3 is the plane y = -3. It lies between the eye
             // at y = -2 and the light at y = -4, so it crosses the stretch.
             return add_plane(vec3{0, -1, 0}, 3, m);
         },
         0},
        {"triangle across the line, after a harmless sphere",
         [](vec3 e, vec3 w, float dist, const material *m) {
             // A sphere far from the line comes first, so the triangle that hides the light is not
             // the first object in the scene.
             add_sphere(vec3{-20, 0, 0}, 1, m);
             vec3 c = along(e, w, dist / 3);
             return add_triangle(vec3{c.x - 2, c.y - 2, c.z}, vec3{c.x + 3, c.y - 2, c.z},
                                 vec3{c.x - 2, c.y + 3, c.z}, vec3{0, 0, -1}, m);
         },
         0},
    };
    for (const auto &c : cases) {
        // Clearing the counts empties the scene between cases, so only the builder's objects are
        // present when visible() runs.
        object_count = 0;
        aux_object_count = aux_base;
        node_count = 0;
        c.build(eye, toward, d, black);
        EXPECT_EQ(visible(), c.expected) << c.what;
    }
}

// rayflare with a fresh GL context of its own, so that texture names
// start at 1 in every test.
class rayflare_test : public script_test {
protected:
    // gl is a member, so each test has its own context, already built when SetUp checks it.
    void SetUp() override
    {
        script_test::SetUp();
        ASSERT_TRUE(gl.ok()) << gl.error();
    }

    static const std::string &flare_dir()
    {
        // A function-local static makes one temporary folder per process, shared by every test
        // here.
        static const std::string dir = make_temp_dir("rayflare");
        return dir;
    }

    // A P6 file, width x height, of one colour with a different first
    // pixel, so that the texture's origin shows.
    static std::string flare_ppm(const std::string &name, int width, int height)
    {
        // Three bytes per pixel in P6 order, red, green, blue: (10, 20, 30) for the first pixel
        // and (200, 150, 100) for every other.
        std::string raster;
        for (int k = 0; k < width * height; k++) {
            raster += static_cast<char>(k == 0 ? 10 : 200);
            raster += static_cast<char>(k == 0 ? 20 : 150);
            raster += static_cast<char>(k == 0 ? 30 : 100);
        }
        std::string file = flare_dir() + "/" + name;
        // The P6 header gives the magic, the width and height, and a maximum of 255, followed by
        // the raw bytes.
        write_file(file, "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
                             raster);
        return file;
    }

    // Runs a script, keeping the reader's "Picture:" lines off the log.
    std::string run(const std::string &script, int *code)
    {
        ::testing::internal::CaptureStderr();
        // eval_output returns what the script printed; the captured stderr is then read and
        // dropped.
        std::string out = eval_output(script, code);
        ::testing::internal::GetCapturedStderr();
        return out;
    }

    // The console text of a successful load that got texture name.
    static std::string load_lines(const std::string &path, int flare, int mul, int name)
    {
        // The expected console text echoes the path, the flare number and the -mul value as given,
        // then the texture name after "Glget", then three lines of error 0.
        return ">" + path + " -> " + std::to_string(flare) + " -> " + std::to_string(mul) +
               "lensflareload(" + std::to_string(flare) + ") " + path + "  - " +
               std::to_string(mul) + "Glget" + std::to_string(name) +
               " error 0\nGlget error 0\nGlget error 0\n";
    }

    headless_gl_context gl;
};

TEST_F(rayflare_test, usage)
{
    // A call with no arguments fails and leaves the usage text as the result.
    EXPECT_EQ(eval("rayflare"), TCL_ERROR);
    EXPECT_EQ(result(), "Usage: Flareload name.ppm -flare nr -mul nr ");
}

TEST_F(rayflare_test, load_prints_uploads_and_fills_the_slot)
{
    std::string file = flare_ppm("glow.ppm", 256, 256);
    int code;
    // The values map as -mul 128 to 128/256 = 0.5 and -res 40 to a half size of 20.
    std::string out = run("rayflare " + file + " -flare 3 -mul 128 -res 40", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    EXPECT_EQ(result(), "");
    EXPECT_EQ(out, load_lines(file, 3, 128, 1));
    // The texture name is 1 because the context is fresh.
    EXPECT_EQ(flare_texture[3], 1);
    EXPECT_EQ(flare_mul[3], 0.5f);
    EXPECT_EQ(flare_half_size[3], 20);
    // Every other slot keeps its half size of 0.
    for (int i = 0; i < max_flares; i++) {
        if (i != 3) {
            EXPECT_EQ(flare_half_size[i], 0) << i;
        }
    }

    // The GL holds the image's red, green and blue with linear filters.
    std::vector<uint8_t> texels(texel_block_bytes);
    glBindTexture(GL_TEXTURE_2D, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The whole level is read back as RGBA, so a pixel starts every four bytes: the first, the
    // second and the last are checked.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const uint8_t first[] = {10, 20, 30}, rest[] = {200, 150, 100};
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(texels[c], first[c]);
        EXPECT_EQ(texels[4 + c], rest[c]);
        EXPECT_EQ(texels[texel_block_bytes - 4 + c], rest[c]);
    }
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
}

TEST_F(rayflare_test, option_values_become_slot_values)
{
    std::string file = flare_ppm("glow.ppm", 256, 256);
    // mul is the -mul value over 256, and half_size is -res over 2, cut toward zero: -8 gives -4,
    // 5 gives 2, 1 gives 0 and -3 gives -1. A missing -mul or -res gives 0, and the options may
    // come in any order.
    const struct {
        std::string words;
        int flare;
        float mul;
        int half_size;
    } cases[] = {
        {"-flare 4 -mul -128 -res -8", 4, -0.5f, -4},
        {"-flare 5 -res 5", 5, 0, 2},
        {"-flare 6 -mul 64", 6, 0.25f, 0},
        {"-flare 7 -res 1 -mul 3", 7, 3 / 256.0f, 0},
        {"-flare 8 -res 3 -mul -0", 8, 0, 1},
        {"-res 6 -flare 1", 1, 0, 3},
        {"-flare 19 -mul 512 -res 256", 19, 2, 128},
        {"-flare 9 -res -3", 9, 0, -1},
    };
    // Each case loads a different slot, so each takes the next texture name: 1, 2, 3 and so on.
    int name = 1;
    for (const auto &c : cases) {
        int code;
        std::string out = run("rayflare " + file + " " + c.words, &code);
        ASSERT_EQ(code, TCL_OK) << c.words << ": " << result();
        // Only the tail from "Glget" is compared, since the head echoes each case's own words.
        EXPECT_EQ(out.substr(out.find("Glget")),
                  "Glget" + std::to_string(name) + " error 0\nGlget error 0\nGlget error 0\n")
            << c.words;
        EXPECT_EQ(flare_texture[c.flare], name) << c.words;
        EXPECT_EQ(flare_mul[c.flare], c.mul) << c.words;
        EXPECT_EQ(flare_half_size[c.flare], c.half_size) << c.words;
        name++;
    }
}

TEST_F(rayflare_test, reload_replaces_the_slot_and_its_texture)
{
    std::string file = flare_ppm("glow.ppm", 256, 256);
    std::string other = flare_dir() + "/blue.ppm";
    // The second image is 300 x 260, larger than 256 x 256, and all zero bytes, so its texels read
    // back as 0.
    write_file(other, "P6\n300 260\n255\n" + std::string(300 * 260 * 3, '\0'));
    int code;
    // -flare comes before the file name here, and with no -mul the expected text shows 0.
    std::string out = run("rayflare -flare 2 " + file + " -res 10", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    EXPECT_EQ(out, load_lines(file, 2, 0, 1));

    // Loading the slot again, many times over, overwrites its texture
    // instead of making one more each time.
    for (int k = 0; k < 20; k++) {
        out = run("rayflare " + other + " -flare 2 -mul -64 -res 30", &code);
        ASSERT_EQ(code, TCL_OK) << result();
        EXPECT_EQ(out, load_lines(other, 2, -64, 1));
    }
    EXPECT_EQ(flare_texture[2], 1);
    EXPECT_EQ(flare_mul[2], -0.25f);
    // The last reload sets -mul -64 to -0.25 and -res 30 to 15.
    EXPECT_EQ(flare_half_size[2], 15);
    // No name from 2 to 29 exists, so the twenty reloads created no new texture.
    for (GLuint name = 2; name < 30; name++) EXPECT_FALSE(glIsTexture(name)) << name;
    std::vector<uint8_t> texels(texel_block_bytes);
    glBindTexture(GL_TEXTURE_2D, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Zero texels show that the texture now holds the black image rather than the first one.
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(texels[texel_block_bytes - 4], 0);

    // Another slot gets a texture of its own.
    out = run("rayflare " + file + " -flare 3 -res 8", &code);
    // A second slot gets name 2, the next one free.
    EXPECT_EQ(out, load_lines(file, 3, 0, 2));
}

TEST_F(rayflare_test, refused_calls_change_nothing)
{
    std::string file = flare_ppm("glow.ppm", 256, 256);
    std::string small = flare_ppm("small.ppm", 256, 128);
    std::string text = flare_dir() + "/text.ppm";
    write_file(text, "not a picture\n");
    int code;
    // Slot 2 is loaded first, with -mul 32 giving 0.125 and -res 12 giving 6. Each refused call
    // below must leave exactly these values.
    run("rayflare " + file + " -flare 2 -mul 32 -res 12", &code);
    ASSERT_EQ(code, TCL_OK) << result();

    const struct {
        std::string script;
        std::string message;
    } cases[] = {
        {"rayflare " + file + " -flare 20 -res 8", "rayflare: flare number 20 is outside 1..19"},
        {"rayflare " + file + " -flare -1 -res 8", "rayflare: flare number -1 is outside 1..19"},
        {"rayflare " + file + " -flare 0 -res 8", "rayflare: flare number 0 is outside 1..19"},
        {"rayflare -flare 2 -res 8", "rayflare: no image file given for flare 2"},
        {"rayflare /nonexistent/glow.ppm -flare 2 -res 8",
         "rayflare: cannot load flare 2 from \"/nonexistent/glow.ppm\": cannot open it: No such "
         "file or directory"},
        {"rayflare " + small + " -flare 2 -res 8",
         "rayflare: cannot load flare 2 from \"" + small +
             "\": it is 256 x 128 pixels, smaller than the 256 x 256 of a texture"},
        {"rayflare " + text + " -flare 2 -res 8",
         "rayflare: cannot load flare 2 from \"" + text +
             "\": it does not begin with \"P6\" (only binary PPM images are read)"},
    };
    for (const auto &c : cases) {
        std::string out = run(c.script, &code);
        EXPECT_EQ(code, TCL_ERROR) << c.script;
        EXPECT_EQ(result(), c.message) << c.script;
        // A refused call prints nothing to the console; the message goes only into the result.
        EXPECT_EQ(out, "") << c.script;
        EXPECT_EQ(flare_texture[2], 1) << c.script;
        EXPECT_EQ(flare_mul[2], 0.125f) << c.script;
        EXPECT_EQ(flare_half_size[2], 6) << c.script;
    }
    // No GL name was used up.
    EXPECT_EQ(run("rayflare " + file + " -flare 1", &code), load_lines(file, 1, 0, 2));
}

TEST_F(rayflare_test, image_path_of_any_length)
{
    // Nested folders give a path far beyond any fixed text buffer.
    std::string path = make_temp_dir("rayflare-long");
    for (int i = 0; i < 4; i++) {
        // Four levels of 100 characters each add more than 400 characters to the path.
        path += "/" + std::string(100, static_cast<char>('a' + i));
        ASSERT_EQ(Tcl_Eval(tcl, ("file mkdir " + path).c_str()), TCL_OK) << result();
    }
    std::string file = path + "/glow.ppm";
    write_file(file, "P6\n256 256\n255\n" + std::string(256 * 256 * 3, '\x7f'));
    ASSERT_GT(file.size(), 400u);
    int code;
    std::string out = run("rayflare " + file + " -flare 1 -res 8", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    EXPECT_EQ(out, load_lines(file, 1, 0, 1));
    // -res 8 gives a half size of 4.
    EXPECT_EQ(flare_half_size[1], 4);
}

// Without a GL context there is no texture name to give.
class rayflare_without_gl : public script_test {};

TEST_F(rayflare_without_gl, is_refused)
{
    // The refusal depends on no context being current, so the test is skipped if one is.
    if (gl_context_current()) GTEST_SKIP() << "another test left a GL context current";
    std::string dir = make_temp_dir("rayflare-nogl");
    write_file(dir + "/glow.ppm", "P6\n256 256\n255\n" + std::string(256 * 256 * 3, '\x7f'));
    int code;
    std::string out = eval_output("rayflare " + dir + "/glow.ppm -flare 1 -res 8", &code);
    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_EQ(result(), "rayflare: no GL context");
    EXPECT_EQ(out, "");
    // Slot 1 keeps its half size of 0, so the refused load filled nothing.
    EXPECT_EQ(flare_half_size[1], 0);
}

}  // namespace
