/*
 * Tests the number scanners directly, then the script commands' option handling through the
 * script_test fixture, which evaluates script text and exposes the result and printed output. The
 * error tests first put the scene in a known state with one successful eval and then take a
 * scene_state snapshot of the globals a command could touch. Each refused call must return
 * TCL_ERROR with an exact or prefix-checked message, print nothing, and leave the snapshot
 * unchanged. The remaining tests check accepted spellings that stored scripts use, the numeric
 * limits that still pass, and how long text and long names are treated.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "commands/option_scanner.h"
#include "flares/flares.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "tests/support/script_test.h"

// scan_number judges the whole word: blanks around it are allowed and hex like "0x10" is read, but
// trailing text, a second word, a comma decimal, NaN, any infinity and a value too large for a
// double such as 1e400 are all refused.
TEST(scan_numbers, whole_words_only)
{
    struct {
        const char *word;
        bool is_number;
        double value;
    } cases[] = {
        {"2.5", true, 2.5},     {"-.5", true, -0.5}, {"1e-1", true, 0.1},  {" 7 ", true, 7},
        {"-0", true, 0},        {"0x10", true, 16},  {"2.5abc", false, 0}, {"abc", false, 0},
        {"", false, 0},         {"1 2", false, 0},   {"-", false, 0},      {"--1", false, 0},
        {"1,5", false, 0},      {"nan", false, 0},   {"-inf", false, 0},   {"1e400", false, 0},
        {"Infinity", false, 0},
    };
    for (const auto &c : cases) {
        // Starting from -99 makes a scanner that reports success without writing the value fail
        // the value check; for refused words the value is not inspected.
        double value = -99;
        EXPECT_EQ(scan_number(c.word, &value), c.is_number) << c.word;
        if (c.is_number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.word;
        }
    }

    // Integers: decimal digits only, in the int range.
    struct {
        const char *word;
        bool is_integer;
        int value;
    } integers[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"+3", true, 3},
        {" 3", true, 3},
        {"3 ", true, 3},
        {"08", true, 8},
        {"-0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999999999999999", false, 0},
        {"3.5", false, 0},
        {"3.0", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"8abc", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"3 4", false, 0},
    };
    // Integers take decimal digits with an optional sign and surrounding blanks. "3.0", "1e3" and
    // "0x10" are refused although scan_number accepts them, and 2147483648 is one past the int
    // range. The table writes the lowest int as -2147483647 - 1 because the literal 2147483648
    // does not fit an int.
    for (const auto &c : integers) {
        int value = -99;
        EXPECT_EQ(scan_integer(c.word, &value), c.is_integer) << c.word;
        if (c.is_integer) {
            EXPECT_EQ(value, c.value) << c.word;
        }
    }
}

// The scanner's rules as scripts meet them, through the real commands.

using option_scanner_script = script_test;

// Everything a command call could change, to show that a refused call
// changed nothing.
struct scene_state {
    int materials, objects, aux_objects, textures;
    // Kept apart from lights because an empty slot is stored as a zeroed light{}, so without this
    // flag an empty slot and a present light with all-zero fields would compare equal.
    int light_present[max_lights];
    light lights[max_lights];
    vec3 from, lookat, fog;
    float fog_begin, fog_weight;
    int quality, flares_on, fps;
    std::string command;
    int32_t flare_tex[max_flares], flare_half[max_flares];
    float flare_position[max_flares];

    // Copies every watched global by value, so later changes to the scene cannot alter a snapshot
    // already taken.
    static scene_state now()
    {
        scene_state s;
        s.materials = material_count;
        s.objects = object_count;
        s.aux_objects = aux_object_count;
        s.textures = texture_count;
        for (int i = 0; i < max_lights; i++) {
            s.light_present[i] = light_slots[i] != nullptr;
            s.lights[i] = light_slots[i] ? *light_slots[i] : light{};
        }
        s.from = camera_from;
        s.lookat = camera_lookat;
        s.fog = fog_color;
        s.fog_begin = fog_start;
        s.fog_weight = fog_scale;
        s.quality = trace_quality;
        s.flares_on = lensflares;
        s.fps = force_fps;
        s.command = frame_command;
        std::memcpy(s.flare_tex, flare_texture, sizeof flare_texture);
        std::memcpy(s.flare_half, flare_half_size, sizeof flare_half_size);
        std::memcpy(s.flare_position, flare_mul, sizeof flare_mul);
        return s;
    }

    // Lights, vectors and flare arrays are compared byte by byte, so 0 and -0 count as different
    // values and padding bytes inside light take part. The scalar floats use ==, where a NaN would
    // never compare equal.
    bool operator==(const scene_state &o) const
    {
        return materials == o.materials && objects == o.objects && aux_objects == o.aux_objects &&
               textures == o.textures &&
               !std::memcmp(light_present, o.light_present, sizeof light_present) &&
               !std::memcmp(lights, o.lights, sizeof lights) &&
               !std::memcmp(&from, &o.from, sizeof from) &&
               !std::memcmp(&lookat, &o.lookat, sizeof lookat) &&
               !std::memcmp(&fog, &o.fog, sizeof fog) && fog_begin == o.fog_begin &&
               fog_weight == o.fog_weight && quality == o.quality && flares_on == o.flares_on &&
               fps == o.fps && command == o.command &&
               !std::memcmp(flare_tex, o.flare_tex, sizeof flare_tex) &&
               !std::memcmp(flare_half, o.flare_half, sizeof flare_half) &&
               !std::memcmp(flare_position, o.flare_position, sizeof flare_position);
    }
};

TEST_F(option_scanner_script, every_mistake_is_an_error_naming_the_bad_word_and_changes_nothing)
{
    // Sets a light, the camera, fog, a material and several rayctl values first, so a refused call
    // that overwrote any of them would differ from the snapshot rather than match an untouched
    // default.
    ASSERT_EQ(eval("raylight 0 -position 1 2 3 -color 4 5 6\n"
                   "raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0.1 0.2 0.3 -fog_start 1\n"
                   "raymat m\n"
                   "rayctl -trace_quality 4 -force_fps 25 -command {set x 1}"),
              TCL_OK);

    // The list of accepted options is quoted verbatim after each unknown-option message, so adding
    // or reordering an option changes these expected strings.
    static const char raymat_options[] =
        "must be -color, -self_ilum, -reflect, -texture, -envtexture, -radial, -radbright, "
        "-badshadows, or -selfilum";
    static const char rayobj_options[] =
        "must be -create, -auxcreate, -material, -center, -radius, -normal, -mov, -v0, -v1, or "
        "-v2";
    // Grouped by kind of mistake: unknown options, non-numbers, too few values, a stray word taken
    // as a second name, and values the command cannot use. For example, "-color 1 0 0 0.5" leaves
    // 0.5 over, and it is reported as an extra name.
    struct {
        std::string call, message;
    } cases[] = {
        // Unknown options, misspelt or not options at all.
        {"raymat blue -colour 0.2 0.2 1 -self_ilum 1",
         std::string("raymat: unknown option \"-colour\": ") + raymat_options},
        {"rayobj x -create sphere -centre 1 2 3",
         std::string("rayobj: unknown option \"-centre\": ") + rayobj_options},
        {"raylight 1 -positon 1 2 3",
         "raylight: unknown option \"-positon\": must be -position, -color, -maxdist, or -remove"},
        {"raycam -form 0 0 -5",
         "raycam: unknown option \"-form\": must be -from, -lookat, -fog_color, -fog_start, "
         "-fog_depth, or -fov"},
        {"rayctl -trace_qualty 4",
         "rayctl: unknown option \"-trace_qualty\": must be -trace_quality, -lensflares, "
         "-force_fps, -command, -index_shadows, -pixel_edges, or -fill"},
        {"rayctl stray -lensflares 0",
         "rayctl: unknown option \"stray\": must be -trace_quality, -lensflares, -force_fps, "
         "-command, -index_shadows, -pixel_edges, or -fill"},
        {"raytex t -ppn pic.ppm", "raytex: unknown option \"-ppn\": must be -perlin or -ppm"},
        {"rayflare f.ppm -flare 3 -size 40",
         "rayflare: unknown option \"-size\": must be -flare, -mul, or -res"},
        // Words that are no number where one is due.
        {"raymat m2 -color abc 1 1", "raymat: -color expects a number, got \"abc\""},
        {"rayobj x -create sphere -radius one", "rayobj: -radius expects a number, got \"one\""},
        {"rayctl -trace_quality 8abc", "rayctl: -trace_quality expects an integer, got \"8abc\""},
        {"rayctl -force_fps inf", "rayctl: -force_fps expects an integer, got \"inf\""},
        {"rayctl -trace_quality 4.7", "rayctl: -trace_quality expects an integer, got \"4.7\""},
        {"raycam -fog_depth far", "raycam: -fog_depth expects a number, got \"far\""},
        {"raytex t -perlin 256 128 64 32 x", "raytex: -perlin expects an integer, got \"x\""},
        {"rayflare f.ppm -flare 3 -mul half", "rayflare: -mul expects an integer, got \"half\""},
        {"raylight one -color 1 1 1", "raylight: light number \"one\" is not an integer"},
        {"rayscreenmode 640 480x 0", "rayscreenmode: height \"480x\" is not an integer"},
        // Too few values before the next option or the end.
        {"raymat m2 -color 0.5 0.5", "raymat: -color expects 3 numbers, got 2"},
        {"raymat m2 -color 0.5 0.5 -self_ilum 1",
         "raymat: -color expects 3 numbers, got 2 before \"-self_ilum\""},
        {"rayctl -force_fps -trace_quality 4",
         "rayctl: -force_fps expects an integer, got \"-trace_quality\""},
        {"raycam -fog_start 2 -from 0 0", "raycam: -from expects 3 numbers, got 2"},
        {"raytex t -perlin 256 128 64 32", "raytex: -perlin expects 5 integers, got 4"},
        {"raylight 0 -maxdist", "raylight: -maxdist expects a number"},
        {"raymat m2 -texture", "raymat: -texture expects a value"},
        {"raymat m2 -texture -color 1 1 1",
         "raymat: -texture expects a value, got the option \"-color\""},
        {"rayobj x -create", "rayobj: -create expects a value"},
        {"rayctl -lensflares 0 -command", "rayctl: -command expects a value"},
        // A second name, as a stray value makes it.
        {"raymat m2 -color 1 0 0 0.5",
         "raymat: extra word \"0.5\": the material is already named \"m2\""},
        {"rayobj x y -create sphere",
         "rayobj: extra word \"y\": the object is already named \"x\""},
        {"raytex a b -perlin 256 128 64 32 4",
         "raytex: extra word \"b\": the texture is already named \"a\""},
        {"rayflare a.ppm b.ppm -flare 3",
         "rayflare: extra word \"b.ppm\": the image is already \"a.ppm\""},
        // Values outside what the command can use.
        {"raymat -color 1 1 1", "raymat: no material name given"},
        {"rayflare f.ppm -flare 0 -res 40", "rayflare: flare number 0 is outside 1..19"},
        {"rayflare f.ppm -res 40", "rayflare: flare number 0 is outside 1..19"},
        {"raylight 0 -remove -color 1 1 1",
         "raylight: -color comes after -remove of light 0: name a light first"},
        {"rayobj x -create cone",
         "rayobj: unknown kind \"cone\" after -create: must be plane, disc, sphere, cube, or "
         "triangle"},
    };
    // One snapshot for all cases: a change left behind by any earlier case also makes every later
    // comparison fail, and the failure is reported on the case that changed the scene.
    const scene_state before = scene_state::now();
    for (const auto &c : cases) {
        int code;
        // The printed output must stay empty, so a refusal is reported only through the
        // interpreter result.
        std::string out = eval_output(c.call, &code);
        EXPECT_EQ(code, TCL_ERROR) << c.call;
        EXPECT_EQ(result(), c.message) << c.call;
        EXPECT_EQ(out, "") << c.call;
        EXPECT_TRUE(scene_state::now() == before) << c.call << " changed the scene";
    }
}

// Crosses each option kind with every hostile word, checking that the number check sits in each
// path the commands use: options, positional values and rayedit.
TEST_F(option_scanner_script, hostile_numbers_are_refused_by_every_option_kind)
{
    ASSERT_EQ(eval("raylight 0 -position 1 2 3 -color 4 5 6\n"
                   "raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0.1 0.2 0.3 -fog_start 1\n"
                   "set ball [rayobj ball -create sphere -radius 1]"),
              TCL_OK)
        << result();
    // %s is the word; the message must name the option (or positional
    // value) and quote the word.
    const struct {
        // The call pattern has one %s, which snprintf replaces; the braces keep a word such as "1
        // 2" a single Tcl word so it reaches the scanner whole.
        const char *call;
        const char *names;
        bool integer;
    } kinds[] = {
        {"raylight 0 -color {%s} 1 1", "raylight: -color", false},
        {"raycam -from {%s} 0 0", "raycam: -from", false},
        {"raycam -fog_color 0 {%s} 0", "raycam: -fog_color", false},
        {"raycam -fog_depth {%s}", "raycam: -fog_depth", false},
        {"raymat m9 -radial {%s}", "raymat: -radial", false},
        {"rayedit $ball -radius {%s}", "rayedit: -radius", false},
        {"rayctl -trace_quality {%s}", "rayctl: -trace_quality", true},
        {"raytex t9 -perlin 1 2 3 {%s} 4", "raytex: -perlin", true},
        {"rayflare f.ppm -flare 3 -res {%s}", "rayflare: -res", true},
        {"raylight {%s} -color 1 1 1", "raylight: light number", true},
        {"rayscreenmode {%s} 480 0", "rayscreenmode: width", true},
    };
    // Refused by float and integer options alike: NaN and infinity in several spellings, and
    // finite values beyond 32-bit float range such as 1e308, 0x1p1000 and -1e39.
    const char *const any_kind[] = {"nan",      "NaN",   "-nan",     "inf",   "-inf",
                                    "Infinity", "1e308", "0x1p1000", "-1e39", "1e400"};
    // Refused only by integer options: fractions even when whole, hex, exponents, one past the int
    // maximum, and two words.
    const char *const not_integers[] = {"3.5", "3.0", "0x10", "1e3", "2147483648", "1 2"};
    const scene_state before = scene_state::now();
    for (const auto &k : kinds) {
        std::vector<const char *> words(std::begin(any_kind), std::end(any_kind));
        if (k.integer) words.insert(words.end(), std::begin(not_integers), std::end(not_integers));
        for (const char *word : words) {
            // The longest pattern plus the longest word stays well under 128 characters, so
            // snprintf never truncates the call.
            char call[128];
            std::snprintf(call, sizeof call, k.call, word);
            int code;
            std::string out = eval_output(call, &code);
            EXPECT_EQ(code, TCL_ERROR) << call;
            std::string message = result();
            // rfind with position 0 only matches at the start, so this tests that the message
            // begins with the command and option name.
            EXPECT_EQ(message.rfind(k.names, 0), 0u) << call << ": " << message;
            EXPECT_NE(message.find(std::string("\"") + word + "\""), std::string::npos)
                << call << ": " << message;
            EXPECT_EQ(out, "") << call;
            EXPECT_TRUE(scene_state::now() == before) << call << " changed the scene";
        }
    }
    // What each refusal says.
    const struct {
        const char *call, *message;
    } messages[] = {
        {"raylight 0 -color nan 1 1", "raylight: -color expects a finite number, got \"nan\""},
        {"raycam -from 1e308 0 0",
         "raycam: -from expects a number within +-3.4e38 (a 32-bit float), got \"1e308\""},
        {"rayctl -force_fps 99999999999",
         "rayctl: -force_fps expects an integer in -2147483648..2147483647, got \"99999999999\""},
        {"rayctl -force_fps 0x10", "rayctl: -force_fps expects an integer, got \"0x10\""},
    };
    // Exact wording for each refusal reason: not finite, outside float range, outside int range,
    // and not an integer.
    for (const auto &m : messages) {
        EXPECT_EQ(eval(m.call), TCL_ERROR) << m.call;
        EXPECT_EQ(result(), m.message);
    }
    // The largest values that fit are taken.
    ASSERT_EQ(eval("raylight 0 -color 3.4e38 -3.4e38 0x1p-149\nrayctl -force_fps -2147483648"),
              TCL_OK)
        << result();
    // 3.4e38 lies just under the largest float, so it is stored instead of refused; 0x1p-149 is
    // the smallest positive float, and -2147483648 is the lowest int.
    EXPECT_FLOAT_EQ(light_slots[0]->color.x, 3.4e38f);
    EXPECT_EQ(force_fps, -2147483647 - 1);
}

TEST_F(option_scanner_script, what_stored_scripts_rely_on_stays_accepted)
{
    int code;
    // The name before, between or after the options.
    eval_output(
        "raymat a -color 1 0 0\n"
        "raymat -color 0 1 0 b -self_ilum 1\n"
        "raymat -color 0 0 1 -self_ilum 1 c",
        &code);
    // The three newest materials are the last three entries, in creation order, which shows that
    // the name may come first, between options or last.
    ASSERT_EQ(code, TCL_OK) << result();
    EXPECT_STREQ(material_table[material_count - 3].name, "a");
    EXPECT_STREQ(material_table[material_count - 2].name, "b");
    EXPECT_STREQ(material_table[material_count - 1].name, "c");
    EXPECT_FLOAT_EQ(material_table[material_count - 1].color.z, 1);

    // "-selfilum", as the usage line spells it, is -self_ilum.
    eval_output("raymat d -selfilum 0.5", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    EXPECT_FLOAT_EQ(material_table[material_count - 1].self_ilum, 0.5f);

    // Negative numbers are values, in every spelling.
    ASSERT_EQ(eval("raycam -from 0 -3 -10 -lookat -1e0 -.5 -0 -fog_depth -50"), TCL_OK) << result();
    EXPECT_FLOAT_EQ(camera_from.z, -10);
    EXPECT_FLOAT_EQ(camera_lookat.x, -1);
    EXPECT_FLOAT_EQ(camera_lookat.y, -0.5f);
    // fog_depth is stored as its reciprocal in fog_scale: -50 gives 1 / -50 = -0.02, so a negative
    // value is read as a number rather than as an option.
    EXPECT_FLOAT_EQ(fog_scale, -0.02f);

    // A flag takes no value; integers may have leading zeros and blanks; a
    // reciprocal of 0 is infinite.
    eval_output("raymat e -badshadows -color 1 0 0", &code);
    ASSERT_EQ(code, TCL_OK) << result();
    // -badshadows takes no value, so -color after it is read as the next option, and shadow_ids is
    // cleared.
    EXPECT_EQ(material_table[material_count - 1].shadow_ids, 0);
    EXPECT_FLOAT_EQ(material_table[material_count - 1].color.x, 1);
    // "030" is read as decimal 30, not octal, and the braces pass " 4" with its leading blank as
    // one word, which scan_integer accepts.
    ASSERT_EQ(eval("rayctl -force_fps 030 -trace_quality { 4} -lensflares 0"), TCL_OK);
    EXPECT_EQ(trace_quality, 4);
    EXPECT_EQ(force_fps, 30);
    EXPECT_EQ(lensflares, 0);
    ASSERT_EQ(eval("raycam -fog_depth 0"), TCL_OK);
    // A fog_depth of 0 is accepted; its reciprocal is infinite, so fog_scale exceeds any finite
    // bound such as 1e30.
    EXPECT_TRUE(fog_scale > 1e30f);

    // Light numbers switch lights; a removed light can be named again.
    ASSERT_EQ(eval("raylight 2 3 -color 1 1 1"), TCL_OK) << result();
    ASSERT_NE(light_slots[2], nullptr);
    EXPECT_FLOAT_EQ(light_slots[2]->color.x, 0);
    EXPECT_FLOAT_EQ(light_slots[3]->color.x, 1);
    // -remove clears only the current light: light 3 is removed, and light 2 is removed and then
    // named again, so the following -color creates it afresh.
    ASSERT_EQ(eval("raylight 2 -remove 3 -remove 2 -color 0 1 0"), TCL_OK) << result();
    EXPECT_EQ(light_slots[3], nullptr);
    ASSERT_NE(light_slots[2], nullptr);
    EXPECT_FLOAT_EQ(light_slots[2]->color.y, 1);
}

TEST_F(option_scanner_script, text_longer_than_a_name_goes_whole_or_is_refused)
{
    // Script text has no size limit.
    std::string script(5000, ';');
    // Script text of 5000 characters is stored whole in frame_command, with no cut at a name's
    // length.
    ASSERT_EQ(eval("rayctl -command {" + script + "}"), TCL_OK);
    EXPECT_EQ(frame_command, script);

    // Names have 31 characters at most.
    int code;
    // A 40-character name is longer than the 31 allowed, so the call fails instead of storing a
    // shortened name, and the material table is expected to still hold one material.
    eval_output("raymat " + std::string(40, 'm'), &code);
    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_EQ(material_count, 1);
}
