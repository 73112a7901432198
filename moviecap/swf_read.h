// What the parts of the SWF reader share: the reading context and the
// record readers. Used by swf_reader.cpp and swf_shape.cpp only.
#pragma once

#include <string>

#include "swf_bits.h"
#include "swf_movie.h"

struct read_context {
	swf_movie *movie;
	swf_timeline *timeline; // the root, or the sprite being read
	bool in_sprite;
	size_t body_offset; // file offset of the body of the tag being read
	std::string error;
};

bool read_tags(read_context &ctx, const uint8_t *data, size_t size, size_t base, bool *ended);

// Reads the rest of a DefineShape tag of version 1..4 after its id.
// Returns false with ctx.error for a malformed or oversized shape.
bool read_shape(read_context &ctx, swf_bits &tag, int version, swf_shape *shape);
// Whether the shape has an outline in a colour, a gradient or a line.
bool shape_draws_something(const swf_shape &shape);

swf_rgba read_rgb(swf_bits &bits);
swf_rgba read_rgba(swf_bits &bits);
swf_matrix read_matrix(swf_bits &bits);
