// PLACEHOLDER tables until the lens flares are written.
#include "flares/flares.h"

int32_t flare_texture[max_flares];
float flare_mul[max_flares];
int32_t flare_half_size[max_flares];

void reset_flares()
{
    for (int i = 0; i < max_flares; i++) flare_half_size[i] = 0;
}

void draw_lens_flares() {}

int flare_visibility(float *, float *, float *) { return 0; }
