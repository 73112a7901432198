// The candidate sets of a block.

#include "trace/block_candidates.h"

#include "trace/check.h"

// Only slots that hold objects may become candidates: a miss contributes
// index 0, which is no object in a scene without direct objects.
static int is_live_object(int k)
{
    return (k >= 0 && k < object_count) || (k >= aux_base && k < aux_object_count);
}

void add_block_object(block_candidates *block, int index)
{
    if (!is_live_object(index) || block->object_stamp[index] == block->generation) return;
    CHECK_LT(block->object_count, max_objects);
    block->object_stamp[index] = block->generation;
    block->objects[block->object_count++] = index;
}

void add_block_occluder(block_candidates *block, int index)
{
    if (!is_live_object(index) || block->occluder_stamp[index] == block->generation) return;
    CHECK_LT(block->occluder_count, max_objects);
    block->occluder_stamp[index] = block->generation;
    block->occluders[block->occluder_count++] = index;
}

void reset_block_candidates(block_candidates *block)
{
    block->object_count = 0;
    block->occluder_count = 0;
    block->candidate_mode = 0;
    if (++block->generation == 0) {
        for (int k = 0; k < max_objects; k++) block->object_stamp[k] = block->occluder_stamp[k] = 0;
        block->generation = 1;
    }
}
