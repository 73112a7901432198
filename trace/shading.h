// Shading of hits: lights with hard shadows, reflection, fog.
#pragma once

#include "trace/block_candidates.h"
#include "trace/hit.h"
#include "trace/ray.h"
#include "trace/sample.h"

// The shade slots (see shade_slot in scene/scene.h).
void plain_shade(const frame_view *view, hit_record *hit, const vec3 *incident,
                 block_candidates *block, sample *s);
void reflective_shade(const frame_view *view, hit_record *hit, const vec3 *incident,
                      block_candidates *block, sample *s);

// Four primary hits, by lane: what plain_shade_cell reads of each hit
// record (the object, t, point, normal and texture coordinates; the
// material is the object's).  lanes: the bits of the lanes that hold one.
struct hit_lanes {
    alignas(16) float px[4];
    alignas(16) float py[4];
    alignas(16) float pz[4];
    alignas(16) float nx[4];
    alignas(16) float ny[4];
    alignas(16) float nz[4];
    alignas(16) float t[4];
    int object[4];
    float u[4], v[4];
    int lanes;
};

// Lane n of hits taken from a hit record.
void set_hit_lane(hit_lanes *hits, int n, const hit_record *hit);

// What the rays of four pixels show.  A lane in `summed` shows one
// colour, given by component: its sample's colour plus its fog (an
// untextured hit, or a miss); any other lane shows its sample, s[n].
struct lane_colours {
    alignas(16) float red[4];
    alignas(16) float green[4];
    alignas(16) float blue[4];
    int summed;
    sample s[4];
};

// plain_shade of the primary hits of up to four pixels of a cell traced at
// the window's pixels (block->cell set), all at once, into the lanes of
// out that hold them (hits->lanes): what plain_shade gives each, bit for
// bit, its colour plus fog when untextured, else its sample's colour,
// fog, texture and texture coordinates with its object as identity (the
// shadow signature, the occluders and the path not recorded: 0).  Each
// hit's object must shade with plain_shade.  With any untextured lane,
// out's red, green and blue are written whole, their other lanes
// meaningless.
void plain_shade_cell(const frame_view *view, const hit_lanes *hits, block_candidates *block,
                      lane_colours *out);

// Shadow rays of a primary hit test the block's occluder lists when it has
// them (they hold every direct object such a ray may meet, in slot order),
// else every direct object; mirror rays and the shadow rays below them
// search the whole scene.  So a point's sample does not depend on the
// block that traced it.

// Traces one mirror ray against the whole scene.  *index names the object
// the ray leaves on entry and the object hit (0 for a miss) on return;
// *signature folds in what the ray sees.  A hit nearer than clearance is
// taken for the surface the ray leaves and passed over.
void trace_reflection(const frame_view *view, vec3 *q, const ray *r, int *index, uint8_t *signature,
                      float clearance = 0);

// While a point is traced (trace_point), its sample's path records what
// each level meets: begin_path starts it with the primary ray's hit
// (object -1: none; point: where), the shading adds the occluders and the
// mirror rays' hits, end_path closes it.
void begin_path(sample *s, int object, const vec3 *point);
void end_path();

// Number of reflective_shade calls in progress on this thread; 0 between
// traced points.
extern thread_local int reflection_depth;
// Deepest chain: at this depth a mirror reflects black.
constexpr int max_reflection_depth = 4;
