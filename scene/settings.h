// Run-time controls set by rayctl.
#pragma once

#include <string>

// Largest block edge a script may ask for, and so the largest reach of the
// walk past a 256 grid: corners run up to 256 rounded up to the block edge.
constexpr int max_trace_quality = 256;

extern int trace_quality;  // edge of the top-level blocks, in grid units
extern int lensflares;     // 0 switches the lens-flare pass off
extern int force_fps;      // target frame rate; 0 or less: none
extern int index_shadows;  // 0: indexed objects shadow only through a block's occluders
// 1: a one-cell block whose corners see different things is traced again
// at the window's pixels; 0: it is blended between its corners.
extern int pixel_edges;
extern std::string frame_command;  // evaluated before every frame; empty: none
// Rays a pixel each way along edges (and for every pixel of a frame traced
// pixel by pixel): 1 traces each pixel's centre, n > 1 averages n x n rays
// spread over it.  Set at start-up (--antialias); a reset keeps it.
extern int edge_samples;
// Who fills the picture, as a script asked (rayctl -fill): a fill_path
// (display/fill_path.h), fill_unset (0) for the path chosen at start-up.
extern int fill_asked;

void reset_settings();
