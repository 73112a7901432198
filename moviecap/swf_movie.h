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
// Frame actions that are run, of all timelines together.
constexpr size_t max_swf_actions = 1000000;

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

enum swf_fill_kind : uint8_t {
	fill_solid,
	fill_linear,
	fill_radial,
	fill_focal,
	fill_bitmap,
	fill_unsupported
};

struct swf_gradient_stop {
	uint8_t ratio; // 0..255 along the gradient
	swf_rgba color;
};

// A fill style. Gradients are defined on the square -16384..16384 twips,
// placed into the shape by matrix; a linear one runs along x, a radial one
// out from the centre (from the focal point (focal * 16384, 0) when focal).
// A bitmap's pixels are placed by matrix, one unit to a pixel.
struct swf_fill {
	swf_fill_kind kind;
	uint8_t spread;    // 0 pad, 1 reflect, 2 repeat
	swf_rgba color;    // solid fills
	swf_matrix matrix; // gradients and bitmaps
	double focal;      // -1..1, focal gradients
	std::vector<swf_gradient_stop> stops;
	uint16_t bitmap; // the bitmap's character id
	bool repeated;   // a bitmap repeats beyond its edges (else its edge pixels go on)
	bool smoothed;   // a bitmap is interpolated (else its pixels show as squares)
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

// An edge of a shape's records: a line, or a quadratic curve through
// (cx, cy), from (x0, y0) to (x1, y1), twips.
struct swf_edge {
	int32_t x0, y0, cx, cy, x1, y1;
	bool curved;
	uint32_t fill0, fill1, line; // 1-based indices into the shape's styles, 0 for none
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
	bool has_character, has_matrix, has_cxform, is_mask, has_ratio;
	uint16_t depth;
	uint16_t character;
	uint16_t ratio; // a morph shape's place between its start (0) and end (65535)
	swf_matrix matrix;
	swf_cxform cxform;
};

// The frame actions that are run: the timeline's play state and frame.
// Every other action is skipped (and counted in swf_movie::skipped_actions).
enum swf_action_kind : uint8_t {
	action_stop,
	action_play,
	action_next_frame,     // one frame on, then stop
	action_previous_frame, // one frame back, then stop
	action_goto,           // to frame, then play or stop
	action_none,           // a jump that cannot be made (a label the timeline lacks)
};

struct swf_action {
	swf_action_kind kind;
	bool play;      // action_goto: plays on from the frame
	uint32_t frame; // action_goto: from 0, at most the last frame
};

// A timeline: frame f applies controls [frame_starts[f], frame_starts[f + 1])
// and then runs actions [action_starts[f], action_starts[f + 1]).
struct swf_timeline {
	std::vector<uint32_t> frame_starts; // frame count + 1 entries
	std::vector<swf_control> controls;
	std::vector<uint32_t> action_starts; // frame count + 1 entries
	std::vector<swf_action> actions;
};

// A morph shape: styles and edges at its start (ratio 0) and at its end
// (ratio 65535), edge by edge in the same order; the end edges carry no
// styles (the start edges' apply).
struct swf_morph {
	std::vector<swf_fill> start_fills, end_fills;
	std::vector<swf_line> start_lines, end_lines;
	std::vector<swf_edge> start_edges, end_edges;
};

// Pixels beyond which a bitmap is not decoded (its side, and all bitmaps
// of a movie together: 4 bytes each).
constexpr uint32_t max_bitmap_side = 8192;
constexpr size_t max_bitmap_pixels = size_t{32} << 20;

// A decoded bitmap: rows of 32-bit pixels with premultiplied alpha, as
// Cairo's ARGB32 images hold them (0xAARRGGBB words).
struct swf_bitmap {
	uint32_t width, height;
	std::vector<uint32_t> pixels;
};

// A font's glyphs, in font units (units_per_em to the em square; y down,
// the baseline at 0). Each glyph is closed contours, filled even-odd.
struct swf_font {
	double units_per_em; // 1,024, or 20,480 for DefineFont3
	std::vector<std::vector<swf_path_step>> glyphs;
	std::vector<uint16_t> codes;   // the character of each glyph, when the font says
	bool has_layout;               // ascent, descent and advances are known
	int32_t ascent, descent;       // font units
	std::vector<int16_t> advances; // font units, one per glyph, with the layout
	std::vector<uint32_t> by_code; // glyph indices sorted by code, for text lookup
};

// Glyphs of one font, size and colour on one line of text.
struct swf_glyph_run {
	uint32_t font;   // index into swf_movie::fonts
	uint16_t height; // twips: the em square's size
	swf_rgba color;
	int32_t x, y;                  // twips, where the first glyph's origin lies on the baseline
	std::vector<uint32_t> glyphs;  // indices into the font's glyphs
	std::vector<int32_t> advances; // twips from each glyph's origin to the next
	std::string device_text;       // UTF-8 drawn with a fallback font (font unused)
};

// DefineText 1 and 2 and DefineEditText, laid out: glyph runs under a
// matrix, and for an edit text with a border a box behind them.
struct swf_text {
	swf_matrix matrix;
	std::vector<swf_glyph_run> runs;
	bool has_box; // a white box with a black frame over bounds
	int32_t xmin, xmax, ymin, ymax;
};

enum swf_character_kind : uint8_t {
	character_none,
	character_shape,
	character_sprite, // also a button: its up state
	character_text,
	character_font,   // not placed
	character_bitmap, // used by fills, not placed
	character_morph,
	character_other,
};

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
	std::vector<swf_font> fonts;
	std::vector<swf_text> texts;
	std::vector<swf_bitmap> bitmaps;
	std::vector<swf_morph> morphs;
	std::vector<uint8_t> jpeg_tables;      // of DefineBits bitmaps
	size_t bitmap_pixels;                  // of all bitmaps, against max_bitmap_pixels
	std::vector<swf_character> characters; // indexed by character id, 65,536 entries
	bool has_video;                        // defines a video stream
	bool frees_characters;                 // has FreeCharacter tags, as FFmpeg's bitmap movies do
	bool has_abc;                          // holds ActionScript 3 (DoABC), which is not run
	bool draws_vectors;                    // has a shape with a colour or gradient fill or a line
	bool cut_short;                        // the tags end before the End tag
	size_t bitmap_fills;                   // fill styles of bitmaps the movie lacks, drawn as nothing
	size_t undecoded_bitmaps;              // bitmaps not decoded (GIF, damaged, too large)
	std::string bitmap_problem;            // why the first of them was not
	size_t edge_count;                     // of all shapes, against max_swf_edges
	size_t control_total;                  // of all timelines, against max_swf_controls
	size_t frame_total;                    // of all timelines, against max_swf_frames
	size_t action_total;                   // of all timelines, against max_swf_actions
	size_t device_texts;                   // edit texts in device fonts, drawn with a fallback font
	size_t missing_glyphs;                 // characters of edit texts the font has no glyph for
	size_t filters;                        // PlaceObject3 and button filters, not applied
	size_t blend_modes;                    // PlaceObject3 and button blend modes other than normal
	// Tags read over and left out, by code, for one notice.
	std::vector<uint32_t> skipped_tags; // 1,024 counters
	// Frame actions not run, by action code, for the same notice.
	std::vector<uint32_t> skipped_actions; // 256 counters
};

// Reads a whole SWF file held in memory (FWS, CWS or ZWS). Returns false
// with *error set (a sentence naming the fault and where it is) when the
// bytes are no SWF movie or are malformed; nothing of movie is then valid.
// Without decode_bitmaps the bitmaps are defined but hold no pixels (a
// look at what a movie holds, not one to draw).
bool read_swf_movie(const uint8_t *bytes, size_t size, swf_movie *movie, std::string *error,
                    bool decode_bitmaps = true);

// Whether the first bytes are a SWF signature.
bool is_swf_signature(const uint8_t *bytes, size_t size);

// The name of a tag code, for messages ("DefineShape3"), or "tag <n>".
std::string swf_tag_name(uint32_t code);
// The name of an action code ("GetURL"), or "action 0x<nn>".
std::string swf_action_name(uint32_t code);
