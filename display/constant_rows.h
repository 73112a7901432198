// One-colour quads of a vertex batch handed to the GL as fewer, longer
// quads, to the same pixels.
#pragma once

#include "recon/batches.h"

// Rewrites the first `vertices` vertices of an untextured batch or the fog
// layer, in place, and returns how many are left to draw.  A quad whose
// four corners have the same colour is joined with the quads of that same
// colour and height that follow it to the right, edge to edge, into one
// quad; a one-colour quad of colour 0 is dropped.  Every other quad stays
// as it is; the order of the quads may change.
//
// The picture does not change:
//   - a quad whose corners agree is shaded that colour at every pixel,
//     since the GL's gradients across it are exactly 0; the longer quad
//     has the same corners' colour, so also the same colour everywhere;
//   - the longer quad covers exactly the pixels its parts covered: its
//     edges lie on theirs (the same grid lines, so the same window
//     coordinates), and the inner edges between the parts only ever
//     decided which of the two parts a pixel went to;
//   - the batches drawn through here have their pixels to themselves and
//     are written onto black (the untextured quads) or added (the fog
//     layer), so the order of their quads does not matter, and colour 0
//     leaves a pixel as it was.
//
// Quads are recognised only as the block walk writes them: four vertices
// top-left, bottom-left, bottom-right, top-right, at whole grid units
// inside the largest grid; anything else is kept as it is.
//
// Nothing at all changes (the count given is returned) unless the grid,
// grid_w x grid_h, is a power of two each way and every corner lies inside
// it.  The software GL splits each quad along one diagonal (v0-v2) when
// it hands the quads on as they are, and along the other (v1-v3) for the
// quads it sends through its clipper together with a quad that reaches
// past the view, which it does in chunks of a few hundred; joining quads
// would move quads from one chunk to another.  With a power-of-two grid
// the view's edges are exactly the grid's, so a batch inside the grid
// needs no clipping anywhere.  (The block walk reaches past the grid when
// the block edge does not divide it.)
int merge_constant_rows(vertex_batch *vb, int vertices, int grid_w, int grid_h);

// Moves the quads of a batch that reach past the grid (grid_w x grid_h)
// behind those inside it, in place; the order of the quads may change.
// Returns the vertices of the quads inside, which come first.  Drawn with
// a call of their own, the quads inside never meet the GL's clipper: the
// software GL splits the quads of every chunk it sends through its
// clipper along v1-v3 instead of v0-v2, so a quad's diagonal would depend
// on whether a quad reaching past the view shares its chunk.  Drawn
// apart, every quad inside is split along v0-v2 and every quad past the
// grid along v1-v3, whatever the order of the batch.  Texture
// coordinates move with their quads when the batch has them.
int quads_inside_first(vertex_batch *vb, int vertices, int grid_w, int grid_h);
