// What the parts of the SWF reader share: the reading context and the
// record readers. Used by swf_reader.cpp and swf_shape.cpp only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "swf_bits.h"
#include "swf_movie.h"

// A jump to a frame label, made before the label itself may have come.
struct label_jump {
	uint32_t action; // index into the timeline's actions
	std::string label;
};

// What is known of the labels of the timeline being read.
struct timeline_labels {
	std::vector<std::pair<std::string, uint32_t>> frames; // label, frame
	std::vector<label_jump> jumps;
};

struct read_context {
	swf_movie *movie;
	swf_timeline *timeline;  // the root, or the sprite being read
	timeline_labels *labels; // of timeline
	bool in_sprite;
	bool decode_bitmaps; // else bitmaps are defined without pixels
	size_t body_offset;  // file offset of the body of the tag being read
	std::string error;
};

bool read_tags(read_context &ctx, const uint8_t *data, size_t size, size_t base, bool *ended);

// Ends a timeline after its tags: what follows its last frame is never
// shown. One without a ShowFrame tag is one frame of all it holds when
// whole_without_frames (a sprite), an empty frame otherwise. Points jumps
// to labels at their frames (a label the timeline lacks: no jump) and
// keeps every jump within the timeline.
void finish_timeline(swf_timeline *timeline, const timeline_labels &labels, bool whole_without_frames);

// Gives character id the definition; a second definition of an id is
// ignored, as the first one may already be placed. Returns whether it was given.
bool define_character(read_context &ctx, uint16_t id, swf_character_kind kind, uint32_t index);

// Tag handlers of fonts and texts (swf_text.cpp).
bool read_define_font(read_context &ctx, swf_bits &tag);
bool read_define_font_2(read_context &ctx, swf_bits &tag);
bool read_define_font_3(read_context &ctx, swf_bits &tag);
bool read_define_text(read_context &ctx, swf_bits &tag);
bool read_define_text_2(read_context &ctx, swf_bits &tag);
bool read_define_edit_text(read_context &ctx, swf_bits &tag);

// Tag handlers of bitmaps (swf_bitmap.cpp).
bool read_jpeg_tables(read_context &ctx, swf_bits &tag);
bool read_define_bits(read_context &ctx, swf_bits &tag);
bool read_define_bits_jpeg_2(read_context &ctx, swf_bits &tag);
bool read_define_bits_jpeg_3(read_context &ctx, swf_bits &tag);
bool read_define_bits_lossless(read_context &ctx, swf_bits &tag);
bool read_define_bits_lossless_2(read_context &ctx, swf_bits &tag);

// Tag handlers of morph shapes (swf_morph.cpp).
bool read_define_morph_shape(read_context &ctx, swf_bits &tag);
bool read_define_morph_shape_2(read_context &ctx, swf_bits &tag);

// Tag handlers of frame actions (swf_actions.cpp).
bool read_do_action(read_context &ctx, swf_bits &tag);
bool read_do_init_action(read_context &ctx, swf_bits &tag);
bool read_frame_label(read_context &ctx, swf_bits &tag);

// Reads the rest of a DefineShape tag of version 1..4 after its id.
// Returns false with ctx.error for a malformed or oversized shape.
bool read_shape(read_context &ctx, swf_bits &tag, int version, swf_shape *shape);
// Reads shape records (from their index sizes to the end record) into
// shape, whose styles are already read. With all_edges, every edge (with
// a style or not) goes there in the records' order instead, and shape
// gets no paths from them.
bool read_shape_records(read_context &ctx, swf_bits &tag, int version, swf_shape *shape,
                        std::vector<swf_edge> *all_edges);
// Turns edges (style indices into shape's styles) into shape's paths.
void link_edges(const std::vector<swf_edge> &edges, swf_shape *shape);
// A FILLSTYLE record of a shape of the given version.
bool read_fill(read_context &ctx, swf_bits &tag, int version, swf_fill *fill);
// Whether the shape has an outline in a colour, a gradient or a line.
bool shape_draws_something(const swf_shape &shape);

swf_rgba read_rgb(swf_bits &bits);
swf_rgba read_rgba(swf_bits &bits);
swf_matrix read_matrix(swf_bits &bits);
// Reads over a FILTERLIST; returns the number of filters.
size_t skip_filters(swf_bits &bits);
