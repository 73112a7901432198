// What tracing one point gives: the sample the block walk stores for a
// grid corner and the shading fills, and the colour it shows.
#pragma once

#include <cstdint>

#include "scene/scene.h"

constexpr int max_occluders = 7;
// Levels of a traced point's path: the primary hit and up to three mirror
// rays below it (the fourth mirror in a chain reflects black).
constexpr int max_path_levels = 4;

// What one level of a point's path met: the block walk compares these
// between a block's corners to tell whether anything may differ inside.
struct path_hit {
    int32_t object;  // object hit; -1: the ray left the scene
    vec3 point;      // where, on a hit
    // The first occluder found toward each light slot, -1 for none (lit,
    // or a light that does not reach the point).
    int32_t light_occluder[shading_lights];
};

struct sample {
    vec3 fog;               // additive colour: fog, reflections; the fog colour for a miss
    vec3 color;             // lit surface colour after fog; a texture modulates it
    float u, v;             // texture coordinates in texels; meaningful only with texels
    const uint8_t *texels;  // the hit material's texture block, or null
    int32_t texture_id;     // GL name of that texture: chooses the batch
    uint32_t identity;      // object index | shadow signature << 24
    int32_t occluder_count;
    int32_t occluders[max_occluders];
    // The primary ray's hit and those of the mirror rays below it; levels
    // 0 .. path_length - 1 are filled (0 for a miss of the primary ray).
    int32_t path_length;
    path_hit path[max_path_levels];
};

constexpr uint32_t miss_identity = 0x42000000;
constexpr uint32_t identity_index_mask = 0x00FFFFFF;

// Adds to the sample's occluders unless present or full (7).
void add_sample_occluder(sample *s, int index);

// The colour a sample shows: its colour modulated by the nearest texel
// (white without a texture) plus its fog term, not clamped.
vec3 resolve_sample_color(const sample *s);
