// A vector movie as read from a SWF file: its stage, its dictionary of
// shapes and sprites, and the timelines of control tags that place them.
// Made by read_swf_movie (swf_reader.cpp), played by the vector player.
// Coordinates are twips (1/20 of a stage pixel), integers as in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a movie may hold. The limits keep a hostile file's memory and
// drawing time bounded; real movies stay far below them.
// Decompressed movie bytes: real vector movies are a few MiB at most.
constexpr uint32_t max_swf_bytes = 64u << 20;
// Edges of all shapes together: about 40 bytes each once linked into paths.
constexpr size_t max_swf_edges = 2000000;
// Edges of one shape.
constexpr size_t max_shape_edges = 500000;
// Control tags (places, removals) of all timelines together.
constexpr size_t max_swf_controls = 1000000;
// Frames of all timelines together.
constexpr size_t max_swf_frames = 200000;

struct swf_rgba {
	uint8_t r, g, b, a;
};

// x' = a x + c y + tx, y' = b x + d y + ty (the file's ScaleX, RotateSkew0,
// RotateSkew1, ScaleY, TranslateX, TranslateY).
struct swf_matrix {
	double a, b, c, d, tx, ty;
};

// Colour transform: channel' = channel * mult / 256 + add, clamped to 0..255.
struct swf_cxform {
	int16_t mult[4]; // r, g, b, a
	int16_t add[4];
};

enum swf_fill_kind : uint8_t { fill_solid, fill_linear, fill_radial, fill_focal, fill_unsupported };

struct swf_gradient_stop {
	uint8_t ratio; // 0..255 along the gradient
	swf_rgba color;
};

// A fill style. Gradients are defined on the square -16384..16384 twips,
// placed into the shape by matrix; a linear one runs along x, a radial one
// out from the centre (from the focal point (focal * 16384, 0) when focal).
struct swf_fill {
	swf_fill_kind kind;
	uint8_t spread;    // 0 pad, 1 reflect, 2 repeat
	swf_rgba color;    // solid fills
	swf_matrix matrix; // gradients
	double focal;      // -1..1, focal gradients
	std::vector<swf_gradient_stop> stops;
};

enum swf_cap : uint8_t { cap_round, cap_none, cap_square };
enum swf_join : uint8_t { join_round, join_bevel, join_miter };

struct swf_line {
	uint16_t width; // twips; 0 is a hairline
	swf_rgba color;
	swf_cap cap;
	swf_join join;
	double miter_limit;
	bool has_fill; // stroked with fill instead of color
	swf_fill fill;
};

enum swf_path_op : uint8_t { path_move, path_line, path_curve };

// One step of a path: move or line to (x, y), or a quadratic curve to
// (x, y) through control point (cx, cy).
struct swf_path_step {
	swf_path_op op;
	int32_t cx, cy, x, y;
};

// One style of a shape with the outline drawn in it. Fill outlines are
// closed contours, filled even-odd; line outlines are open polylines.
struct swf_styled_path {
	bool is_line;
	uint32_t style; // index into swf_shape::fills or ::lines
	std::vector<swf_path_step> steps;
};

struct swf_shape {
	std::vector<swf_fill> fills;
	std::vector<swf_line> lines;
	// In drawing order: for each style group of the shape its fills, then
	// its lines.
	std::vector<swf_styled_path> paths;
};

enum swf_control_kind : uint8_t { control_place, control_remove };

// A PlaceObject (any version) or RemoveObject (either version).
struct swf_control {
	swf_control_kind kind;
	bool move; // modifies (or replaces) the object at depth
	bool has_character, has_matrix, has_cxform, is_mask;
	uint16_t depth;
	uint16_t character;
	swf_matrix matrix;
	swf_cxform cxform;
};

// A timeline: frame f applies controls [frame_starts[f], frame_starts[f + 1]).
struct swf_timeline {
	std::vector<uint32_t> frame_starts; // frame count + 1 entries
	std::vector<swf_control> controls;
};

enum swf_character_kind : uint8_t { character_none, character_shape, character_sprite, character_other };

struct swf_character {
	swf_character_kind kind;
	uint32_t index; // into shapes or sprites
};

struct swf_movie {
	uint8_t version;
	int32_t xmin, xmax, ymin, ymax; // stage, twips
	double frame_rate;              // frames per second, 0 when the file says 0
	uint16_t declared_frames;
	swf_rgba background;
	swf_timeline root;
	std::vector<swf_shape> shapes;
	std::vector<swf_timeline> sprites;
	std::vector<swf_character> characters; // indexed by character id, 65,536 entries
	bool has_video;                        // defines a video stream
	bool draws_vectors;                    // has a shape with a colour or gradient fill or a line
	bool cut_short;                        // the tags end before the End tag
	size_t bitmap_fills;                   // fill styles that are bitmaps, drawn as nothing
	size_t edge_count;                     // of all shapes, against max_swf_edges
	size_t control_total;                  // of all timelines, against max_swf_controls
	size_t frame_total;                    // of all timelines, against max_swf_frames
	// Tags read over and left out, by code, for one notice.
	std::vector<uint32_t> skipped_tags; // 1,024 counters
};

// Reads a whole SWF file held in memory (FWS, CWS or ZWS). Returns false
// with *error set (a sentence naming the fault and where it is) when the
// bytes are no SWF movie or are malformed; nothing of movie is then valid.
bool read_swf_movie(const uint8_t *bytes, size_t size, swf_movie *movie, std::string *error);

// Whether the first bytes are a SWF signature.
bool is_swf_signature(const uint8_t *bytes, size_t size);

// The name of a tag code, for messages ("DefineShape3"), or "tag <n>".
std::string swf_tag_name(uint32_t code);
