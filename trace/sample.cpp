// Samples: their occluder lists and the colour they show.

#include "trace/sample.h"

#include <cmath>

void add_sample_occluder(sample *s, int index)
{
    for (int i = 0; i < s->occluder_count; i++) {
        if (s->occluders[i] == index) return;
    }
    if (s->occluder_count < max_occluders) s->occluders[s->occluder_count++] = index;
}

// A texture coordinate's texel column or row: truncated toward zero, then
// wrapped to 0..255 by its low 8 bits.  A coordinate too large for an int
// (or not a number) reads texel 0.
static int texel_index(float coordinate)
{
    if (!(std::fabs(coordinate) < 2147483648.0f)) return 0;
    return static_cast<int>(coordinate) & (texture_size - 1);
}

vec3 resolve_sample_color(const sample *s)
{
    float tr = 255, tg = 255, tb = 255;
    if (s->texels) {
        const uint8_t *texel =
            s->texels + 4 * (texel_index(s->u) + texture_size * texel_index(s->v));
        tr = texel[0];
        tg = texel[1];
        tb = texel[2];
    }
    return vec3{(s->color.x * tr + 255 * s->fog.x) / 255, (s->color.y * tg + 255 * s->fog.y) / 255,
                (s->color.z * tb + 255 * s->fog.z) / 255};
}
