// The candidate state of one top-level block of the block walk: the
// objects its corners saw and the occluders their shadow rays met.  The
// walk owns a record, empties it for every top-level block and hands it to
// every point it traces there; the tracer reads and fills it.  Each point
// traced at a time needs a record of its own.
#pragma once

#include <cstdint>

#include "scene/scene.h"

struct block_candidates {
    // While on, primary and mirror rays are tested against objects only and
    // shadow rays against occluders only; a ray that misses every candidate
    // switches it off and is searched again against the whole scene.
    int candidate_mode;
    int object_count;
    int occluder_count;
    // Set membership by generation: an index is in a set when its stamp
    // equals generation, so emptying both sets is one increment and a set
    // can hold every object at once.
    uint32_t generation = 1;
    int objects[max_objects];
    int occluders[max_objects];
    uint32_t object_stamp[max_objects];
    uint32_t occluder_stamp[max_objects];
    // Texture coordinates of the last textured primary hit traced with this
    // record: an untextured hit's sample keeps them (they mean nothing
    // there).  Not emptied with the sets.
    float last_u, last_v;
};

// Add an object slot to a set unless it is there already; slots that hold
// no object (a miss contributes index 0) are not added.
void add_block_object(block_candidates *block, int index);
void add_block_occluder(block_candidates *block, int index);
// Empties both sets and switches candidate_mode off.
void reset_block_candidates(block_candidates *block);
