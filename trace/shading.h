// Shading of hits: lights with hard shadows, reflection, fog.
#pragma once

#include "recon/sample.h"
#include "trace/ray.h"

void plain_shade(const vec3 *point, vec3 *normal, const material *mat, int index, sample *s,
                 float u, float v, float t, const vec3 *incident);
void reflective_shade(const vec3 *point, vec3 *normal, const material *mat, int index,
                      sample *s, float u, float v, float t, const vec3 *incident);

// Traces one mirror ray.  *index names the object the ray leaves on entry
// and the object hit (0 for a miss) on return; *signature folds in what the
// ray sees.
void trace_reflection(vec3 *q, ray *r, int *index, uint8_t *signature);

// Number of reflective_shade calls in progress; 0 between traced points.
extern int reflection_depth;
// Deepest chain: at this depth a mirror reflects black.
constexpr int max_reflection_depth = 4;
constexpr int reflection_ring_size = 256;
extern sample reflection_ring[reflection_ring_size];
