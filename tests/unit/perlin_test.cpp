#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "scene/perlin.h"
#include "scene/scene.h"

namespace {

typedef std::unique_ptr<uint8_t[]> texels_ptr;

// Makes a texture without letting its console line into the test log.
texels_ptr make_texture(int octaves, float wavelength, int blue, int green, int red)
{
    ::testing::internal::CaptureStdout();
    texels_ptr texels(make_perlin_texture(octaves, wavelength, blue, green, red));
    ::testing::internal::GetCapturedStdout();
    return texels;
}

const uint8_t *texel(const texels_ptr &texels, int x, int y)
{
    return texels.get() + 4 * (x + texture_size * y);
}

uint32_t fnv1a(const uint8_t *bytes, int count)
{
    uint32_t hash = 2166136261u;
    for (int i = 0; i < count; i++) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// The noise value 0 .. 255 of a texel worked out in plain double
// arithmetic, with none of the generator's roundings to float.
double reference_noise(int64_t x, int64_t y, int octave)
{
    uint32_t n = static_cast<uint32_t>((x + 256 * octave + 134775813LL * y) & 0xFFFFFFFFLL);
    uint64_t m = (uint64_t(n) * n) & 0xFFFFFFFFu;
    uint64_t inner = (m * m % 4294967296u * 15731u + 789221u) & 0xFFFFFFFFu;
    uint64_t h = ((m * inner + 1376312589u) & 0xFFFFFFFFu) & 0x7FFFFFFFu;
    return 1.0 - h / 2147483648.0;
}

double reference_blend(double a, double b, double t)
{
    double d = 0.5 * (1 - std::cos(M_PI * t));
    return a + d * (b - a);
}

double reference_value(int i, int j, int octaves, double wavelength)
{
    double sum = 0, total = 0, amplitude = 1, w = wavelength;
    for (int k = 0; k < octaves; k++) {
        w /= 2;
        int64_t cells = std::max<int64_t>(1, std::llround(256 / std::fabs(w)));
        double u = i * cells / 256.0, v = j * cells / 256.0;
        int64_t iu = static_cast<int64_t>(u), iv = static_cast<int64_t>(v);
        int64_t nu = (iu + 1) % cells, nv = (iv + 1) % cells;
        double fu = u - iu, fv = v - iv;
        double top = reference_blend(reference_noise(iu, iv, k), reference_noise(nu, iv, k), fu);
        double bottom = reference_blend(reference_noise(iu, nv, k), reference_noise(nu, nv, k), fu);
        sum += reference_blend(top, bottom, fv) * amplitude;
        total += amplitude;
        amplitude /= 2;
    }
    return 256 * sum / total;
}

}  // namespace

TEST(perlin_noise, hash_of_the_origin_and_range)
{
    noise_octave = 0;
    EXPECT_EQ(perlin_noise(0, 0), 0.35910451f);
    // Wrapping arithmetic at the ends of the int range, other octaves:
    // always in (0, 1] and equal to the 64-bit computation.
    const int32_t points[][3] = {
        {1, 0, 0},
        {0, 1, 0},
        {-1, -1, 0},
        {2147483647, 2147483647, 3},
        {-2147483647 - 1, 5, 7},
        {123456, -654321, 22},
    };
    for (const auto &p : points) {
        noise_octave = p[2];
        float value = perlin_noise(p[0], p[1]);
        EXPECT_GT(value, 0.0f);
        EXPECT_LE(value, 1.0f);
        EXPECT_FLOAT_EQ(value, static_cast<float>(reference_noise(p[0], p[1], p[2])))
            << p[0] << " " << p[1] << " octave " << p[2];
    }
    noise_octave = 0;
    float first_octave = perlin_noise(5, 9);
    noise_octave = 1;
    EXPECT_NE(perlin_noise(5, 9), first_octave);
}

TEST(perlin_noise, blends_reach_their_ends_and_lattice_points)
{
    EXPECT_EQ(cosine_blend(0.25f, 0.75f, 0.0f), 0.25f);
    EXPECT_EQ(cosine_blend(0.25f, 0.75f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(cosine_blend(0.25f, 0.75f, 0.5f), 0.5f);
    noise_octave = 2;
    EXPECT_EQ(lattice_noise(7, 11, 0.0f, 0.0f), perlin_noise(7, 11));
    EXPECT_EQ(lattice_noise(7, 11, 1.0f, 1.0f), perlin_noise(8, 12));
    EXPECT_EQ(perlin_sample(64, 96, 8), perlin_noise(2, 3));
    // The lattice wraps: the last texel of 8 cells blends towards column 0.
    EXPECT_EQ(perlin_sample(255, 0, 8),
              cosine_blend(perlin_noise(7, 0), perlin_noise(0, 0), 31 / 32.0f));
}

TEST(perlin_noise, cells_across_the_texture)
{
    const struct {
        float w;
        int32_t cells;
    } cases[] = {{32, 8},     {12, 21},     {85, 3},           {-32, 8}, {300, 1},     {600, 1},
                 {0.5f, 512}, {0, 1 << 30}, {1e-12f, 1 << 30}, {NAN, 1}, {INFINITY, 1}};
    for (const auto &c : cases) EXPECT_EQ(cells_across(c.w), c.cells) << c.w;
}

TEST(make_perlin_texture, whole_textures_match_their_recorded_checksums)
{
    // Recorded once and checked texel by texel against the noise worked out
    // in long double: equal everywhere except a few texels whose value lies
    // within 2e-5 of a byte boundary, where the generator's float roundings
    // decide.
    const struct {
        int octaves;
        float wavelength;
        int red, green, blue;
        uint32_t checksum;
    } cases[] = {
        {4, 64, 255, 128, 0, 0x926d82f6u},    {1, 64, 256, 256, 256, 0x70158b5du},
        {8, 100, 256, 256, 256, 0xf1cb6be7u}, {5, 7, 300, 0, 77, 0x3844935eu},
        {23, 1, 256, 256, 256, 0x22cca185u},  {10, 1000, 256, 256, 256, 0x09fa3062u},
    };
    for (const auto &c : cases) {
        texels_ptr texels = make_texture(c.octaves, c.wavelength, c.blue, c.green, c.red);
        EXPECT_EQ(fnv1a(texels.get(), texel_block_bytes), c.checksum)
            << c.octaves << " octaves, wavelength " << c.wavelength;
    }
    // This texel's value lies just below a byte boundary (187.99998):
    // arithmetic kept in floats between the rounding points gives 188.
    texels_ptr sensitive = make_texture(1, 64, 256, 256, 256);
    EXPECT_EQ(texel(sensitive, 34, 163)[0], 187);

    texels_ptr again = make_texture(4, 64, 0, 128, 255);
    EXPECT_EQ(fnv1a(again.get(), texel_block_bytes), 0x926d82f6u);
    EXPECT_EQ(noise_octave, 3);
}

TEST(make_perlin_texture, texels_follow_the_noise_computed_in_double)
{
    // The generator rounds to float at fixed points; plain double
    // arithmetic may land one step away where a value sits on a byte
    // boundary, hence the tolerance of 1.
    texels_ptr grey = make_texture(6, 80, 256, 256, 256);
    for (int x = 0; x < texture_size; x += 37) {
        for (int y = 0; y < texture_size; y += 29) {
            int expected = static_cast<int>(reference_value(x, y, 6, 80));
            if (expected > 255) expected = 255;
            EXPECT_NEAR(texel(grey, x, y)[0], expected, 1) << x << ", " << y;
        }
    }
}

TEST(make_perlin_texture, channel_scales)
{
    texels_ptr grey = make_texture(3, 50, 256, 256, 256);
    texels_ptr tinted = make_texture(3, 50, 0, 255, 512);
    for (int k = 0; k < texture_size * texture_size; k++) {
        const uint8_t *g = grey.get() + 4 * k;
        const uint8_t *t = tinted.get() + 4 * k;
        ASSERT_EQ(g[0], g[1]);
        ASSERT_EQ(g[0], g[2]);
        ASSERT_EQ(g[3], 0);
        ASSERT_EQ(t[1], g[0] * 255 / 256) << "texel " << k;
        ASSERT_EQ(t[0], g[0] * 2 > 255 ? 255 : g[0] * 2) << "texel " << k;
        ASSERT_EQ(t[2], 0);
    }
    // Wavelength 2 puts every texel on a lattice point, and a few of them
    // reach the value 255, which red 255 turns into 254.
    texels_ptr red = make_texture(1, 2, 0, 0, 255);
    texels_ptr full = make_texture(1, 2, 256, 256, 256);
    int seen = 0;
    for (int k = 0; k < texture_size * texture_size; k++) {
        if (full[4 * k] == 255) {
            EXPECT_EQ(red[4 * k], 254);
            seen++;
        }
    }
    EXPECT_GT(seen, 0);
}

TEST(make_perlin_texture, lattice_points_and_no_octaves)
{
    // One octave of wavelength 64 samples cells 32 texels wide: texels at
    // multiples of 32 sit on lattice points.
    texels_ptr one = make_texture(1, 64, 256, 256, 256);
    noise_octave = 0;
    EXPECT_EQ(texel(one, 0, 0)[0], static_cast<int>(perlin_noise(0, 0) * 256));
    EXPECT_EQ(texel(one, 0, 0)[0], 91);
    EXPECT_EQ(texel(one, 96, 224)[0], static_cast<int>(perlin_noise(3, 7) * 256));

    texels_ptr black = make_texture(0, 64, 256, 256, 256);
    for (int k = 0; k < texel_block_bytes; k++) ASSERT_EQ(black[k], 0) << "byte " << k;
}

TEST(make_perlin_texture, tiles_without_a_seam)
{
    // A floor repeats its texture every 256 texels: stepping from the last
    // column (row) to the first must be no larger a step than between any
    // two neighbours inside the texture, or the floor shows a straight seam.
    const struct {
        int octaves;
        float wavelength;
    } cases[] = {{5, 24}, {4, 170}, {4, 64}, {8, 100}, {1, 600}, {3, -40}};
    for (const auto &c : cases) {
        texels_ptr texels = make_texture(c.octaves, c.wavelength, 256, 256, 256);
        int inside = 0, across = 0;
        for (int a = 0; a < texture_size; a++) {
            for (int b = 0; b + 1 < texture_size; b++) {
                inside =
                    std::max(inside, std::abs(texel(texels, b + 1, a)[0] - texel(texels, b, a)[0]));
                inside =
                    std::max(inside, std::abs(texel(texels, a, b + 1)[0] - texel(texels, a, b)[0]));
            }
            across = std::max(across, std::abs(texel(texels, 0, a)[0] - texel(texels, 255, a)[0]));
            across = std::max(across, std::abs(texel(texels, a, 0)[0] - texel(texels, a, 255)[0]));
        }
        EXPECT_LE(across, inside) << c.octaves << " octaves, wavelength " << c.wavelength;
    }
}

TEST(make_perlin_texture, negative_components_give_black_channels)
{
    texels_ptr texels = make_texture(2, 40, -5, 256, -300);
    for (int k = 0; k < texture_size * texture_size; k++) {
        ASSERT_EQ(texels[4 * k], 0);
        ASSERT_EQ(texels[4 * k + 2], 0);
    }
}

TEST(make_perlin_texture, prints_its_parameters)
{
    ::testing::internal::CaptureStdout();
    texels_ptr texels(make_perlin_texture(3, 64.5f, 7, 8, 9));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "perlin 3 64.500000 7 8 9 0\n");
}
