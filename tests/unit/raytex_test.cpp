/*
 * Tests the raytex script command, which builds a 256 x 256 RGBA texture either from Perlin
 * parameters or from a P6 file. Each texture is stored in texture_table from first_script_texture
 * onward, uploaded to GL, and its GL name is printed. Each test in the main fixture gets its own
 * headless GL context, so the first texture made is always name 1. TearDown frees the texel blocks
 * the script made. The tests check stdout, stderr, the result message, the table entries and the
 * uploaded GL state, and confirm that every refusal leaves the table and the GL names as they
 * were.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/textures.h"
#include "scene/perlin.h"
#include "scene/scene.h"
#include "tests/support/gl_context.h"
#include "tests/support/run_program.h"
#include "tests/support/script_test.h"

namespace {

// Expected line the program prints between a Perlin texture's parameter line and its GL name. It
// ends in a space and no newline, so the name follows on the same line, as in the t_line + "1\n"
// of the tests.
const char t_line[] = "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT ";

// Script tests with a fresh GL context of their own, so that texture
// names start at 1 in every test.
class raytex_test : public script_test {
protected:
    void SetUp() override
    {
        script_test::SetUp();
        // Stops the test here if no context could be made, showing the context's error, so later
        // GL calls never run without one.
        ASSERT_TRUE(gl.ok()) << gl.error();
    }

    // The program keeps texel blocks for its whole life; a test gives
    // back those it made.
    void TearDown() override
    {
        // Only entries from first_script_texture up to texture_count were made by the script.
        // Entries before that range are left alone, and each freed pointer is nulled so the table
        // keeps no dangling block.
        for (int i = first_script_texture; i < texture_count; i++) {
            delete[] texture_table[i].pixels;
            texture_table[i].pixels = nullptr;
        }
        script_test::TearDown();
    }

    // A P6 file of one colour, width x height.
    static std::string solid_ppm(const std::string &name, int width, int height, uint8_t r,
                                 uint8_t g, uint8_t b)
    {
        // Static, so every call in the process writes into one temporary directory, and a second
        // call with the same name overwrites the file.
        static const std::string dir = make_temp_dir("raytex");
        std::string raster;
        // One RGB triplet per pixel with no padding, so a 256 x 256 image has a 196608-byte raster
        // after the "255" maxval header.
        for (int k = 0; k < width * height; k++) {
            raster += static_cast<char>(r);
            raster += static_cast<char>(g);
            raster += static_cast<char>(b);
        }
        std::string file = dir + "/" + name;
        write_file(file, "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
                             raster);
        return file;
    }

    headless_gl_context gl;
};

// What the GL holds for a texture name: 256 x 256 RGBA bytes.
std::vector<uint8_t> texture_contents(int name)
{
    std::vector<uint8_t> bytes(texel_block_bytes);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    // Packing with alignment 1 makes the read-back rows contiguous, whatever alignment earlier GL
    // calls left set.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// Compares only the first three bytes of each 4-byte texel, so alpha plays no part in the result.
bool same_rgb(const uint8_t *a, const uint8_t *b)
{
    for (int k = 0; k < texture_size * texture_size; k++) {
        if (std::memcmp(a + 4 * k, b + 4 * k, 3) != 0) return false;
    }
    return true;
}

}  // namespace

TEST_F(raytex_test, perlin_texture_is_made_uploaded_and_named)
{
    int code;
    std::string out = eval_output("raytex marble -perlin 255 128 0 64 4", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    EXPECT_EQ(result(), "");
    // Texture name 1 because the fixture's context is fresh and this is its first texture.
    EXPECT_EQ(out, "perlin 4 64.000000 0 128 255 0\n" + std::string(t_line) + "1\n");

    ASSERT_EQ(texture_count, first_script_texture + 1);
    const texture_entry &entry = texture_table[first_script_texture];
    EXPECT_STREQ(entry.name, "marble");
    EXPECT_EQ(entry.texture_id, 1);
    EXPECT_EQ(find_texture("marble"), first_script_texture);

    // r g b reach the generator as blue, green, red: the red byte carries
    // the 255 tint.
    ::testing::internal::CaptureStdout();
    // The generator prints its own output, so it is captured and thrown away to keep it apart from
    // the script's output checked above. Its arguments are the expected ones: octaves 4,
    // wavelength 64, then the colours in b g r order.
    std::unique_ptr<uint8_t[]> expected(make_perlin_texture(4, 64, 0, 128, 255));
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(entry.pixels, nullptr);
    EXPECT_EQ(std::memcmp(entry.pixels, expected.get(), texel_block_bytes), 0);

    std::vector<uint8_t> uploaded = texture_contents(entry.texture_id);
    EXPECT_TRUE(same_rgb(uploaded.data(), entry.pixels));
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
}

TEST_F(raytex_test, ppm_texture_and_names_in_creation_order)
{
    // A 256 x 256 file, the smallest size the refusals test accepts, with every pixel 200 100 50.
    std::string file = solid_ppm("brick.ppm", 256, 256, 200, 100, 50);
    int code;
    ::testing::internal::CaptureStderr();
    std::string out = eval_output(
        "raytex noise -perlin 256 256 256 32 2\n"
        "raytex brick -ppm " +
            file +
            "\n"
            "raytex both -ppm " +
            file + " -perlin 0 0 256 16 1\n",
        &code);
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(code, TCL_OK) << result();
    // The image is read once: "both" does not look at it.
    EXPECT_EQ(err, "Picture: " + file + "(256 x 256) (maxval=255)\n");
    // Only the two Perlin textures print anything. "brick" is silent yet still takes name 2
    // between them, and the second Perlin call's 0 0 256 is printed reversed as 256 0 0.
    EXPECT_EQ(out, "perlin 2 32.000000 256 256 256 0\n" + std::string(t_line) + "1\n" +
                       "perlin 1 16.000000 256 0 0 0\n" + t_line + "3\n");
    ASSERT_EQ(texture_count, first_script_texture + 3);
    const texture_entry *brick = &texture_table[first_script_texture + 1];
    EXPECT_STREQ(brick->name, "brick");
    EXPECT_EQ(brick->texture_id, 2);
    // The file's RGB with an alpha of 255 for the first texel.
    const uint8_t first_pixel[] = {200, 100, 50, 255};
    EXPECT_EQ(std::memcmp(brick->pixels, first_pixel, 4), 0);
    EXPECT_EQ(texture_contents(2)[0], 200);

    // With both options the texture is a Perlin one: no red, no green.
    const texture_entry *both = &texture_table[first_script_texture + 2];
    EXPECT_EQ(both->texture_id, 3);
    // The -perlin tint had red and green of 0, so these bytes being 0 shows that -perlin wins over
    // -ppm.
    EXPECT_EQ(both->pixels[0], 0);
    EXPECT_EQ(both->pixels[1], 0);
}

TEST_F(raytex_test, refused_calls_change_nothing)
{
    std::string small = solid_ppm("small.ppm", 128, 128, 1, 2, 3);
    // Each case pairs a script with the exact result message its refusal must give.
    const struct {
        std::string script;
        std::string message;
    } cases[] = {
        {"raytex", "Usage: raytex texturename -perlin r g b freq oktaves"},
        {"raytex plain", "raytex: texture \"plain\" needs -perlin r g b freq oktaves or -ppm file"},
        {"raytex -perlin 1 2 3 64 4", "raytex: no texture name given"},
        {"raytex " + std::string(32, 'n') + " -perlin 1 2 3 64 4",
         "raytex: texture name \"" + std::string(32, 'n') + "\" is longer than 31 characters"},
        {"raytex t -perlin 1 2 3", "raytex: -perlin expects 5 integers, got 3"},
        {"raytex t -perlin 1 2 3 64 -ppm x.ppm",
         "raytex: -perlin expects 5 integers, got 4 before \"-ppm\""},
        {"raytex t -perlin 1 2 3 0 4",
         "raytex: wavelength 0 of texture \"t\" is not a positive number of texels"},
        {"raytex t -perlin 1 2 3 -8 4",
         "raytex: wavelength -8 of texture \"t\" is not a positive number of texels"},
        {"raytex t -perlin 1 -2 3 64 4",
         "raytex: green component -2 of texture \"t\" is negative (0 .. 256, 256 for full "
         "strength)"},
        {"raytex t -perlin 1 2 3 64 -1",
         "raytex: octave count -1 of texture \"t\" is outside 0..23"},
        {"raytex t -perlin 1 2 3 64 24",
         "raytex: octave count 24 of texture \"t\" is outside 0..23"},
        {"raytex t -ppm", "raytex: -ppm expects a value"},
        {"raytex t -ppm {}", "raytex: -ppm of texture \"t\" needs a file name"},
        {"raytex t -ppm /nonexistent/wood.ppm",
         "raytex: cannot make texture \"t\" from \"/nonexistent/wood.ppm\": cannot open it: No "
         "such file or directory"},
        {"raytex t -ppm " + small,
         "raytex: cannot make texture \"t\" from \"" + small +
             "\": it is 128 x 128 pixels, smaller than the 256 x 256 of a texture"},
    };
    // Stderr is captured only to keep loader messages quiet. Every case must fail with no stdout
    // and no new table entry.
    for (const auto &c : cases) {
        int code;
        ::testing::internal::CaptureStderr();
        std::string out = eval_output(c.script, &code);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, TCL_ERROR) << c.script;
        EXPECT_EQ(result(), c.message) << c.script;
        EXPECT_EQ(out, "") << c.script;
        EXPECT_EQ(texture_count, first_script_texture) << c.script;
    }
    // No GL name was used up.
    ASSERT_EQ(eval_output("raytex t -perlin 1 2 3 64 0"),
              "perlin 0 64.000000 3 2 1 0\n" + std::string(t_line) + "1\n");
}

TEST_F(raytex_test, a_truncated_image_is_refused_naming_the_file)
{
    // Used only for its path; the next write replaces the file. The header then claims 256 x 256
    // pixels, needing 196608 raster bytes, but only 98304 follow, exactly half.
    std::string half = solid_ppm("half.ppm", 256, 128, 9, 9, 9);
    std::string text = "P6\n256 256\n255\n" + std::string(98304, '\x09');
    write_file(half, text);
    int code;
    ::testing::internal::CaptureStderr();
    std::string out = eval_output("raytex t -ppm " + half, &code);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_EQ(result(), "raytex: cannot make texture \"t\" from \"" + half +
                            "\": its raster ends after 98304 of the 196608 bytes that 256 x 256 "
                            "pixels need");
    // The loader's own complaint goes to stdout, while the command's message goes to the result.
    EXPECT_EQ(out, "BAD PPM:short file!\n");
    EXPECT_EQ(texture_count, first_script_texture);
}

TEST_F(raytex_test, accepted_extremes)
{
    // No octaves gives black; the most octaves, a one-texel wavelength,
    // components past 256 and a 31-character name are all fine.
    std::string name(31, 'x');
    // The cases are: 0 octaves, wavelength 1 with 23 octaves (the largest count the refusals
    // allow), and a name of exactly 31 characters with components of 100000 and 300 and a
    // wavelength of INT_MAX.
    std::string script =
        "raytex dark -perlin 256 256 256 64 0\n"
        "raytex fine -perlin 256 256 256 1 23\n"
        "raytex " +
        name + " -perlin 100000 300 0 2147483647 1\n";
    int code;
    eval_output(script, &code);
    ASSERT_EQ(code, TCL_OK) << result();
    ASSERT_EQ(texture_count, first_script_texture + 3);
    const uint8_t *dark = texture_table[first_script_texture].pixels;
    // Every byte, alpha included, is zero for a texture made with no octaves.
    EXPECT_TRUE(std::all_of(dark, dark + texel_block_bytes, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(find_texture(name.c_str()), first_script_texture + 2);
}

TEST_F(raytex_test, full_table_is_refused)
{
    // One slot is left. The first call fills it and prints, and the same call repeated must then
    // be refused because the table is full.
    texture_count = max_textures - 1;
    ASSERT_EQ(eval_output("raytex last -perlin 1 1 1 8 1").empty(), false);
    ASSERT_EQ(eval("raytex last -perlin 1 1 1 8 1"), TCL_ERROR);
    EXPECT_EQ(result(), "raytex: the texture table is full (246 textures)");
    EXPECT_EQ(texture_count, max_textures);
    // The refused call leaves the entry the first call wrote in the last slot.
    EXPECT_STREQ(texture_table[max_textures - 1].name, "last");
}

// Without a GL context there is no texture name to give, so nothing is
// made.
class raytex_without_gl : public script_test {};

TEST_F(raytex_without_gl, is_refused)
{
    // A context left current by another fixture would give raytex a GL name, so the refusal could
    // not be checked.
    if (gl_context_current()) GTEST_SKIP() << "another test left a GL context current";
    int code;
    std::string out = eval_output("raytex marble -perlin 255 128 0 64 4", &code);
    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_EQ(result(), "raytex: no GL context");
    EXPECT_EQ(out, "");
    EXPECT_EQ(texture_count, first_script_texture);
}
