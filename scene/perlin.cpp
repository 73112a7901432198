// Value-noise textures.  A lattice point's value is an integer hash of its
// coordinates and the octave; values between lattice points are cosine
// blends; octaves halve wavelength and amplitude.  Each octave's lattice
// wraps at the texture's edge, so a surface that repeats the texture shows
// no seam.
//
// The bytes of a texture depend on where results are rounded to 32-bit
// floats.  Between those points the arithmetic is carried in long double
// (the x87's 64-bit significand on x86), and every rounding is an explicit
// cast, so the compiler can neither keep a wider value nor fuse a multiply
// with an add across a rounding point: the same parameters give the same
// bytes whatever the optimisation level or -ffp-contract setting.

#include "scene/perlin.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "scene/console.h"
#include "scene/scene.h"

// The octave being summed; part of the hash, so each octave has its own
// noise.  Keeps the last octave's number after a texture is made.
int32_t noise_octave = 0;

typedef long double wide;

// Hash of a lattice point, in (0, 1].  All integer arithmetic wraps modulo
// 2^32.  The final expression is exact in double; only the return rounds.
float perlin_noise(int32_t x, int32_t y)
{
    uint32_t n = static_cast<uint32_t>(x) + 256u * static_cast<uint32_t>(noise_octave) +
                 134775813u * static_cast<uint32_t>(y);
    uint32_t m = n * n;
    uint32_t h = (m * (m * m * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return static_cast<float>(0.5 * (2.0 - static_cast<double>(h) / 1073741824.0));
}

// Blends a (t = 0) into b (t = 1) along half a cosine wave.  Three results
// are rounded to float on the way: the angle, its cosine and the weight d.
float cosine_blend(float a, float b, float t)
{
    const double pi = 3.1415927;
    float angle = static_cast<float>(static_cast<wide>(pi) * t);
    float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    float d = static_cast<float>(static_cast<wide>(0.5) * (1 - static_cast<wide>(c)));
    return static_cast<float>((1 - static_cast<wide>(d)) * a + static_cast<wide>(d) * b);
}

// Noise at fractions fx, fy of the cell whose corners are lattice columns
// x0, x1 and rows y0, y1: blended along x, then along y.
static float cell_noise(int32_t x0, int32_t x1, int32_t y0, int32_t y1, float fx, float fy)
{
    float top = cosine_blend(perlin_noise(x0, y0), perlin_noise(x1, y0), fx);
    float bottom = cosine_blend(perlin_noise(x0, y1), perlin_noise(x1, y1), fx);
    return cosine_blend(top, bottom, fy);
}

// Noise at a point inside the lattice cell (ix, iy), at fractions fx, fy
// of the cell.
float lattice_noise(int32_t ix, int32_t iy, float fx, float fy)
{
    return cell_noise(ix, ix + 1, iy, iy + 1, fx, fy);
}

// How many lattice cells span the texture for cells about w texels wide:
// 256 / |w| to the nearest whole number, at least 1 and at most 2^30.  A
// whole number of cells lets the lattice wrap where the texture repeats.
int32_t cells_across(float w)
{
    wide cells = std::floor(texture_size / std::fabs(static_cast<wide>(w)) + 0.5L);
    if (!(cells >= 1)) return 1;  // also a wavelength that is not a number
    if (cells > (1 << 30)) return 1 << 30;
    return static_cast<int32_t>(cells);
}

// Noise of texel column i, row j (0 .. 255) with `cells` lattice cells
// across the texture.  The lattice wraps after `cells` columns and rows,
// so the last texel blends towards the first and a repeated texture shows
// no seam.  i * cells / 256 is exact in the wide type.
float perlin_sample(int32_t i, int32_t j, int32_t cells)
{
    wide u = static_cast<wide>(i) * cells / texture_size;
    wide v = static_cast<wide>(j) * cells / texture_size;
    int32_t iu = static_cast<int32_t>(u);
    int32_t iv = static_cast<int32_t>(v);
    float fu = static_cast<float>(u - iu);
    float fv = static_cast<float>(v - iv);
    int32_t next_u = iu + 1 < cells ? iu + 1 : 0;
    int32_t next_v = iv + 1 < cells ? iv + 1 : 0;
    return cell_noise(iu, next_u, iv, next_v, fu, fv);
}

// One channel byte: the noise value (0 .. 255) times the channel's scale,
// truncated toward zero and held to 0 .. 255.  The product of an 8-bit
// integer and a float is exact in the wide type, so it is not rounded
// before the truncation.
static uint8_t channel_byte(int value, float scale)
{
    wide product = static_cast<wide>(value) * scale;
    if (product >= 255) return 255;
    if (product <= 0) return 0;
    return static_cast<uint8_t>(product);
}

// Normalised sum of the octaves at texel (i, j), as 0 .. 255.  The first
// octave already uses half the wavelength; each further octave halves the
// wavelength and the amplitude.  With no octaves the value is 0.
static int texel_value(int32_t i, int32_t j, int octaves, float wavelength)
{
    float w = wavelength;
    float sum = 0;
    float amplitude = 1;
    float total = 0;
    for (int k = 0; k < octaves; k++) {
        w = static_cast<float>(static_cast<wide>(w) / 2);
        noise_octave = k;
        sum = static_cast<float>(sum + static_cast<wide>(perlin_sample(i, j, cells_across(w))) *
                                           amplitude);
        total = static_cast<float>(static_cast<wide>(total) + amplitude);
        amplitude = static_cast<float>(static_cast<wide>(amplitude) / 2);
    }
    if (total == 0) return 0;
    float value = static_cast<float>(256 * (static_cast<wide>(sum) / total));
    if (!(value >= 0)) return 0;
    if (value >= 255) return 255;
    return static_cast<int>(value);
}

// Makes a new texel block (new[], owned by the caller) of the summed noise
// tinted with red/256, green/256 and blue/256: 256 keeps the noise value
// in full, 255 takes a shade less.  Components past 256 saturate; negative
// ones give 0 in that channel.  The fourth byte of each texel is 0.
// Prints the "perlin" line; its sixth number is always 0.
uint8_t *make_perlin_texture(int octaves, float wavelength, int blue, int green, int red)
{
    chatter("perlin %d %f %d %d %d %d\n", octaves, wavelength, blue, green, red, 0);

    float red_scale = static_cast<float>(static_cast<wide>(red) / 256);
    float green_scale = static_cast<float>(static_cast<wide>(green) / 256);
    float blue_scale = static_cast<float>(static_cast<wide>(blue) / 256);

    uint8_t *texels = new uint8_t[texel_block_bytes]();
    for (int32_t i = 0; i < texture_size; i++) {
        for (int32_t j = 0; j < texture_size; j++) {
            int value = texel_value(i, j, octaves, wavelength);
            uint8_t *texel = texels + 4 * (i + texture_size * j);
            texel[0] = channel_byte(value, red_scale);
            texel[1] = channel_byte(value, green_scale);
            texel[2] = channel_byte(value, blue_scale);
        }
    }
    return texels;
}
