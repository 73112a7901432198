// Shading of hits: lights with hard shadows, reflection, fog.
#pragma once

#include "trace/block_candidates.h"
#include "trace/hit.h"
#include "trace/ray.h"
#include "trace/sample.h"

// The shade slots (see shade_slot in scene/scene.h).
void plain_shade(hit_record *hit, const vec3 *incident, block_candidates *block, sample *s);
void reflective_shade(hit_record *hit, const vec3 *incident, block_candidates *block, sample *s);

// Traces one mirror ray.  *index names the object the ray leaves on entry
// and the object hit (0 for a miss) on return; *signature folds in what the
// ray sees.  A ray that misses the block's candidates switches the block's
// candidate_mode off and is searched again against the whole scene.
void trace_reflection(vec3 *q, const ray *r, int *index, block_candidates *block,
                      uint8_t *signature);

// Number of reflective_shade calls in progress on this thread; 0 between
// traced points.
extern thread_local int reflection_depth;
// Deepest chain: at this depth a mirror reflects black.
constexpr int max_reflection_depth = 4;
