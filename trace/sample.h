// What tracing one point gives: the sample the block walk stores for a
// grid corner and the shading fills, and the colour it shows.
#pragma once

#include <cstdint>

#include "scene/scene.h"

constexpr int max_occluders = 7;

struct sample {
    vec3 fog;               // additive colour: fog, reflections; the fog colour for a miss
    vec3 color;             // lit surface colour after fog; a texture modulates it
    float u, v;             // texture coordinates in texels; meaningful only with texels
    const uint8_t *texels;  // the hit material's texture block, or null
    int32_t texture_id;     // GL name of that texture: chooses the batch
    uint32_t identity;      // object index | shadow signature << 24
    int32_t occluder_count;
    int32_t occluders[max_occluders];
};

constexpr uint32_t miss_identity = 0x42000000;
constexpr uint32_t identity_index_mask = 0x00FFFFFF;

// Adds to the sample's occluders unless present or full (7).
void add_sample_occluder(sample *s, int index);

// The colour a sample shows: its colour modulated by the nearest texel
// (white without a texture) plus its fog term, not clamped.
vec3 resolve_sample_color(const sample *s);
