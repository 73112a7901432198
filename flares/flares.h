// Lens flares: sprites strung along the line from the screen centre
// through light 0.
#pragma once

#include <cstdint>

constexpr int max_flares = 20;

extern int32_t flare_texture[max_flares];
extern float flare_mul[max_flares];
extern int32_t flare_half_size[max_flares];
// The slot's sprite as loaded (a texel block, new[]), kept so that it can
// be uploaded again into a new GL context; null: none.
extern uint8_t *flare_texels[max_flares];

void reset_flares();
// Uploads every loaded sprite again under its texture name, into a GL
// context that has just been made.
void reload_flare_textures();
// The per-frame pass; runs with the 256 x 256 overlay grid set.
void draw_lens_flares();

// Where the pass would draw: 0 when nothing is drawn (no light 0, hidden,
// behind the eye, off screen); otherwise 1 with the light's screen
// offsets and brightness.  Free of GL, for tests.
int flare_visibility(float *sx, float *sy, float *brightness);
