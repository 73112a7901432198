// Value-noise textures: hashed lattice points, cosine blending, octaves.
// The same parameters give byte-identical textures on every machine.
#pragma once

#include <cstdint>

extern int32_t noise_octave;

float perlin_noise(int32_t x, int32_t y);
float cosine_blend(float a, float b, float t);
float lattice_noise(int32_t ix, int32_t iy, float fx, float fy);
int32_t cells_across(float w);
float perlin_sample(int32_t i, int32_t j, int32_t cells);
// A new 256 x 256 texel block tinted with (red, green, blue) / 256.
uint8_t *make_perlin_texture(int octaves, float wavelength, int blue, int green, int red);
