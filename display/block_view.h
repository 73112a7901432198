// The block view: outlines of the leaf blocks of the last frame, coloured
// by why their parent block was split.
#pragma once

// Empties the record; call before a frame whose blocks are to be shown.
void forget_leaf_blocks();
// The block walk's record_leaf_block while the view is on.
void remember_leaf_block(int x, int y, int size, int reason);
// Draws the recorded outlines in grid units over the frame: red where
// objects meet, cyan where shadows do, yellow where the shading of one
// object changes fast, dim grey for top-level blocks that were not split.
void draw_block_outlines();
