// The raymat command through the real interpreter.

#include <gtest/gtest.h>

#include <string>

#include "scene/scene.h"
#include "tests/support/script_test.h"

namespace {

class raymat_test : public script_test {
protected:
    // Registers two textures by name so -texture and -envtexture have something to find.
    void SetUp() override
    {
        script_test::SetUp();
        // wood and sky get texture ids 3 and 4; these ids are what texture_id is compared against
        // below.
        add_texture("wood", wood_pixels, 3);
        add_texture("sky", sky_pixels, 4);
    }
    void add_texture(const char *name, uint8_t *pixels, int slot)
    {
        // Appends at texture_count; snprintf copies the name and truncates it to the field size.
        texture_entry *entry = &texture_table[texture_count++];
        entry->pixels = pixels;
        entry->texture_id = slot;
        snprintf(entry->name, sizeof entry->name, "%s", name);
    }
    void TearDown() override
    {
        // Clears every entry added since first_script_texture, including any a test added, so the
        // next test starts with only the start-up textures.
        for (int i = first_script_texture; i < texture_count; i++) texture_table[i] = {};
        script_test::TearDown();
    }
    // The material the last call appended.
    const material &last() const { return material_table[material_count - 1]; }
    std::string eval_errors(const std::string &script, int *code)
    {
        ::testing::internal::CaptureStderr();
        *code = eval(script);
        return ::testing::internal::GetCapturedStderr();
    }

    // The pixel arrays only need distinct addresses, since the tests compare material pointers
    // against them.
    uint8_t wood_pixels[4] = {};
    uint8_t sky_pixels[4] = {};
};

}  // namespace

TEST_F(raymat_test, no_words_gives_the_usage_line)
{
    EXPECT_EQ(eval("raymat"), TCL_ERROR);
    EXPECT_EQ(result(),
              "Usage: raymat materialname -color r g b -radbright 1 -selfilum factor -reflect "
              "factor -texture name -radial nr -envtexture name -badshadows");
}

TEST_F(raymat_test, a_bare_name_is_white_unlit_untextured)
{
    int code;
    // eval_output returns what the command prints: the name, the colour with reflect and self
    // values, then a third line.
    std::string out = eval_output("raymat chalk", &code);
    ASSERT_EQ(code, TCL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(out,
              "material chalk\n"
              "color 1.000000 1.000000 1.000000 ref 0.000000 self 0.000000 \n"
              "0 0\n");
    // material_count was 1 before, so chalk lands at index 1, which find_material returns.
    ASSERT_EQ(material_count, 2);
    const material &mat = last();
    EXPECT_STREQ(mat.name, "chalk");
    EXPECT_FLOAT_EQ(mat.color.x, 1);
    EXPECT_FLOAT_EQ(mat.color.y, 1);
    EXPECT_FLOAT_EQ(mat.color.z, 1);
    EXPECT_FLOAT_EQ(mat.self_ilum, 0);
    EXPECT_FLOAT_EQ(mat.reflect, 0);
    EXPECT_EQ(mat.texture, nullptr);
    EXPECT_EQ(mat.envtexture, nullptr);
    EXPECT_EQ(mat.texture_id, 0);
    // shadow_ids stays 1 unless -badshadows is given.
    EXPECT_EQ(mat.shadow_ids, 1);
    EXPECT_EQ(find_material("chalk"), 1);
}

TEST_F(raymat_test, every_option_reaches_its_field)
{
    int code;
    std::string out = eval_output(
        "raymat shiny -color 0.5 0.25 2 -radial 2.9 -radbright 3 -self_ilum 0.75 -reflect 0.5 "
        "-texture wood -badshadows",
        &code);
    ASSERT_EQ(code, TCL_OK);
    EXPECT_EQ(out,
              "material shiny\n"
              "color 0.500000 0.250000 2.000000 ref 0.500000 self 0.750000 \n"
              "10 1\n");
    const material &mat = last();
    EXPECT_FLOAT_EQ(mat.color.x, 0.5f);
    EXPECT_FLOAT_EQ(mat.color.y, 0.25f);
    EXPECT_FLOAT_EQ(mat.color.z, 2);
    // -radial 2.9 is stored as 2; -texture wood points at wood_pixels with its id 3.
    EXPECT_EQ(mat.radial, 2);
    EXPECT_FLOAT_EQ(mat.radbright, 3);
    EXPECT_FLOAT_EQ(mat.self_ilum, 0.75f);
    EXPECT_FLOAT_EQ(mat.reflect, 0.5f);
    EXPECT_EQ(mat.texture, wood_pixels);
    EXPECT_EQ(mat.texture_id, 3);
    EXPECT_EQ(mat.shadow_ids, 0);
}

TEST_F(raymat_test, radial_is_truncated_toward_zero)
{
    const struct {
        const char *value;
        int radial;
    } cases[] = {{"2.9", 2}, {"-2.9", -2}, {"0.99", 0}, {"1e20", 2147483647}};
    for (const auto &c : cases) {
        int code;
        eval_output(std::string("raymat r -radial ") + c.value, &code);
        ASSERT_EQ(code, TCL_OK);
        EXPECT_EQ(last().radial, c.radial) << c.value;
    }
}

TEST_F(raymat_test, texture_choice_follows_the_option_order)
{
    const struct {
        const char *options;
        const char *line;  // the third console line
        const uint8_t *texture, *envtexture;
        int texture_id;
    } cases[] = {
        {"-envtexture sky -texture wood", "10 1\n", wood_pixels, nullptr, 3},
        {"-texture wood -envtexture sky", "10 3\n", wood_pixels, sky_pixels, 3},
        {"-envtexture sky", "0 2\n", nullptr, sky_pixels, 0},
        {"-envtexture sky -envtexture sky", "0 4\n", nullptr, nullptr, 0},
        // Neither texture is used, so neither is its slot.
        {"-texture wood -envtexture sky -envtexture sky", "10 5\n", nullptr, nullptr, 0},
        {"-texture sky -texture wood", "10 1\n", wood_pixels, nullptr, 3},
    };
    // A later -texture drops an earlier -envtexture; a second -envtexture drops the environment
    // texture and, after a -texture, that texture and its id too; of two -texture options the
    // later wins.
    for (const auto &c : cases) {
        int code;
        std::string out = eval_output(std::string("raymat t ") + c.options, &code);
        ASSERT_EQ(code, TCL_OK) << c.options;
        // rfind starts before the final newline, so it finds the one ending the second line; the
        // substring is the last line with its newline.
        EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), c.line) << c.options;
        EXPECT_EQ(last().texture, c.texture) << c.options;
        EXPECT_EQ(last().envtexture, c.envtexture) << c.options;
        EXPECT_EQ(last().texture_id, c.texture_id) << c.options;
    }
}

TEST_F(raymat_test, the_usage_lines_spelling_and_a_flag_before_values)
{
    int code;
    // -selfilum, spelled as in the usage line, also reaches self_ilum.
    eval_output("raymat m -selfilum 0.5", &code);
    ASSERT_EQ(code, TCL_OK);
    EXPECT_STREQ(last().name, "m");
    EXPECT_FLOAT_EQ(last().self_ilum, 0.5f);

    // -badshadows takes no value, so -color after it is still read as an option.
    eval_output("raymat m -badshadows -color 1 0 0", &code);
    EXPECT_EQ(last().shadow_ids, 0);
    EXPECT_FLOAT_EQ(last().color.x, 1);
    EXPECT_FLOAT_EQ(last().color.y, 0);
    EXPECT_STREQ(last().name, "m");
}

TEST_F(raymat_test, unknown_texture_leaves_the_material_untextured_with_a_warning)
{
    ::testing::internal::CaptureStderr();
    int code;
    // Unknown texture names are warned on stderr, one line per option, while the call still
    // succeeds and appends the material.
    std::string out = eval_output("raymat m -texture oak -envtexture fog", &code);
    std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(code, TCL_OK);
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "-1 3\n");
    EXPECT_EQ(errors,
              "raymat: no texture named \"oak\" (-texture); the material goes without it\n"
              "raymat: no texture named \"fog\" (-envtexture); the material goes without it\n");
    EXPECT_EQ(last().texture, nullptr);
    EXPECT_EQ(last().envtexture, nullptr);
    EXPECT_EQ(last().texture_id, 0);
}

TEST_F(raymat_test, long_texture_names_are_found)
{
    // A 27-character name, within the 31-character limit raymat applies, is still found.
    add_texture("marble_with_long_grey_veins", wood_pixels, 5);
    int code;
    eval_output("raymat m -texture marble_with_long_grey_veins", &code);
    ASSERT_EQ(code, TCL_OK);
    EXPECT_EQ(last().texture_id, 5);
}

TEST_F(raymat_test, refused_calls_print_and_append_nothing)
{
    // 32 characters is one over the limit for both material and texture names, and each line is
    // refused before anything is printed or appended.
    const std::string long_name(32, 'x');
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {"raymat " + long_name,
         "raymat: material name \"" + long_name + "\" is longer than 31 characters"},
        {"raymat m -texture " + long_name,
         "raymat: texture name \"" + long_name + "\" is longer than 31 characters"},
        {"raymat m -envtexture " + long_name,
         "raymat: texture name \"" + long_name + "\" is longer than 31 characters"},
    };
    for (const auto &c : cases) {
        int code;
        std::string out = eval_output(c.line, &code);
        EXPECT_EQ(code, TCL_ERROR) << c.line;
        EXPECT_EQ(result(), c.message);
        EXPECT_EQ(out, "");
        EXPECT_EQ(material_count, 1);
    }
    int code;
    // 31 characters, the limit itself, is accepted.
    eval_output("raymat " + std::string(31, 'x'), &code);
    EXPECT_EQ(code, TCL_OK);

    // The count is set to the table size directly; the next raymat is refused, prints nothing and
    // leaves the count at max_materials, 256 per the message.
    material_count = max_materials;
    std::string out = eval_output("raymat extra", &code);
    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_EQ(result(), "raymat: the material table is full (256 materials)");
    EXPECT_EQ(out, "");
    EXPECT_EQ(material_count, max_materials);
}
