// Reading a SWF file into a swf_movie: the header (plain, zlib- or
// LZMA-compressed), then the tag stream, one handler per tag code. Tags
// without a handler are counted in skipped_tags and left out.

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "swf_bits.h"
#include "swf_movie.h"
#include "swf_read.h"

// Tag codes are 10 bits.
constexpr uint32_t tag_code_count = 1024;
constexpr uint32_t tag_define_video_stream = 60;

/*
 * is_swf_signature --
 *	Whether bytes start with "FWS", "CWS" or "ZWS" and a version byte.
 */
bool is_swf_signature(const uint8_t *bytes, size_t size)
{
	return size >= 4 && (bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z') && bytes[1] == 'W'
	       && bytes[2] == 'S';
}

std::string swf_tag_name(uint32_t code)
{
	static const struct {
		uint32_t code;
		const char *name;
	} names[] = {
	    {0, "End"},
	    {1, "ShowFrame"},
	    {2, "DefineShape"},
	    {3, "FreeCharacter"},
	    {4, "PlaceObject"},
	    {5, "RemoveObject"},
	    {6, "DefineBits"},
	    {7, "DefineButton"},
	    {8, "JPEGTables"},
	    {9, "SetBackgroundColor"},
	    {10, "DefineFont"},
	    {11, "DefineText"},
	    {12, "DoAction"},
	    {13, "DefineFontInfo"},
	    {14, "DefineSound"},
	    {15, "StartSound"},
	    {17, "DefineButtonSound"},
	    {18, "SoundStreamHead"},
	    {19, "SoundStreamBlock"},
	    {20, "DefineBitsLossless"},
	    {21, "DefineBitsJPEG2"},
	    {22, "DefineShape2"},
	    {23, "DefineButtonCxform"},
	    {24, "Protect"},
	    {26, "PlaceObject2"},
	    {28, "RemoveObject2"},
	    {32, "DefineShape3"},
	    {33, "DefineText2"},
	    {34, "DefineButton2"},
	    {35, "DefineBitsJPEG3"},
	    {36, "DefineBitsLossless2"},
	    {37, "DefineEditText"},
	    {39, "DefineSprite"},
	    {41, "ProductInfo"},
	    {43, "FrameLabel"},
	    {45, "SoundStreamHead2"},
	    {46, "DefineMorphShape"},
	    {48, "DefineFont2"},
	    {56, "ExportAssets"},
	    {57, "ImportAssets"},
	    {58, "EnableDebugger"},
	    {59, "DoInitAction"},
	    {60, "DefineVideoStream"},
	    {61, "VideoFrame"},
	    {62, "DefineFontInfo2"},
	    {63, "DebugID"},
	    {64, "EnableDebugger2"},
	    {65, "ScriptLimits"},
	    {66, "SetTabIndex"},
	    {69, "FileAttributes"},
	    {70, "PlaceObject3"},
	    {71, "ImportAssets2"},
	    {72, "DoABC"},
	    {73, "DefineFontAlignZones"},
	    {74, "CSMTextSettings"},
	    {75, "DefineFont3"},
	    {76, "SymbolClass"},
	    {77, "Metadata"},
	    {78, "DefineScalingGrid"},
	    {82, "DoABC"},
	    {83, "DefineShape4"},
	    {84, "DefineMorphShape2"},
	    {86, "DefineSceneAndFrameLabelData"},
	    {87, "DefineBinaryData"},
	    {88, "DefineFontName"},
	    {89, "StartSound2"},
	    {90, "DefineBitsJPEG4"},
	    {91, "DefineFont4"},
	    {93, "EnableTelemetry"},
	};
	for (const auto &entry : names)
		if (entry.code == code)
			return entry.name;
	return "tag " + std::to_string(code);
}

// --- Records shared by several tags --------------------------------------

swf_rgba read_rgb(swf_bits &bits)
{
	uint8_t r = bits.u8(), g = bits.u8(), b = bits.u8();
	return swf_rgba{r, g, b, 255};
}

swf_rgba read_rgba(swf_bits &bits)
{
	uint8_t r = bits.u8(), g = bits.u8(), b = bits.u8();
	return swf_rgba{r, g, b, bits.u8()};
}

swf_matrix read_matrix(swf_bits &bits)
{
	swf_matrix m{1, 0, 0, 1, 0, 0};
	bits.align();
	if (bits.ub(1)) {
		int n = static_cast<int>(bits.ub(5));
		m.a = bits.fb(n);
		m.d = bits.fb(n);
	}
	if (bits.ub(1)) {
		int n = static_cast<int>(bits.ub(5));
		m.b = bits.fb(n);
		m.c = bits.fb(n);
	}
	int n = static_cast<int>(bits.ub(5));
	m.tx = bits.sb(n);
	m.ty = bits.sb(n);
	bits.align();
	return m;
}

// A CXFORM (with_alpha false: red, green, blue) or CXFORMWITHALPHA.
static swf_cxform read_cxform(swf_bits &bits, bool with_alpha)
{
	swf_cxform cx{{256, 256, 256, 256}, {0, 0, 0, 0}};
	bits.align();
	bool has_add = bits.ub(1), has_mult = bits.ub(1);
	int n = static_cast<int>(bits.ub(4));
	int channels = with_alpha ? 4 : 3;
	if (has_mult)
		for (int i = 0; i < channels; i++)
			cx.mult[i] = static_cast<int16_t>(bits.sb(n));
	if (has_add)
		for (int i = 0; i < channels; i++)
			cx.add[i] = static_cast<int16_t>(bits.sb(n));
	bits.align();
	return cx;
}

/*
 * skip_filters --
 *	Reads over a FILTERLIST (a count, then filters of 8 kinds, each of
 *	its own length) and returns the number of filters. A filter of an
 *	unknown kind ends the list: what follows cannot be found.
 */
size_t skip_filters(swf_bits &bits)
{
	// The bytes after the kind, for the kinds of a fixed length: drop
	// shadow, blur, glow, bevel; colour matrix is kind 6.
	static const size_t fixed[] = {23, 9, 15, 27};
	uint32_t count = bits.u8();
	for (uint32_t i = 0; i < count && !bits.failed; i++) {
		uint8_t kind = bits.u8();
		size_t length;
		if (kind < 4) {
			length = fixed[kind];
		} else if (kind == 4 || kind == 7) {
			// Gradient glow and gradient bevel: colours and ratios, then 19 bytes.
			length = bits.u8() * 5 + 19;
		} else if (kind == 5) {
			// Convolution: a matrix of x by y floats.
			uint32_t x = bits.u8(), y = bits.u8();
			length = 8 + x * y * 4 + 4 + 1;
		} else if (kind == 6) {
			length = 80;
		} else {
			bits.failed = true;
			return i;
		}
		if (length > bits.bytes_left())
			bits.failed = true;
		else
			bits.pos += length;
	}
	return count;
}

static void read_rect(swf_bits &bits, int32_t *xmin, int32_t *xmax, int32_t *ymin, int32_t *ymax)
{
	bits.align();
	int n = static_cast<int>(bits.ub(5));
	*xmin = bits.sb(n);
	*xmax = bits.sb(n);
	*ymin = bits.sb(n);
	*ymax = bits.sb(n);
	bits.align();
}

// --- Tag handlers --------------------------------------------------------

// Each handler reads one tag's body. It returns false with ctx.error set
// (without the tag's name, which the caller adds) when the tag is malformed.
typedef bool (*tag_handler)(read_context &ctx, swf_bits &tag);

static bool fail_tag(read_context &ctx, const std::string &why)
{
	ctx.error = why;
	return false;
}

static bool read_show_frame(read_context &ctx, swf_bits &)
{
	if (++ctx.movie->frame_total > max_swf_frames)
		return fail_tag(ctx, "the movie has more than " + std::to_string(max_swf_frames) + " frames");
	ctx.timeline->frame_starts.push_back(static_cast<uint32_t>(ctx.timeline->controls.size()));
	ctx.timeline->action_starts.push_back(static_cast<uint32_t>(ctx.timeline->actions.size()));
	return true;
}

static bool read_background(read_context &ctx, swf_bits &tag)
{
	swf_rgba color = read_rgb(tag);
	if (tag.failed)
		return fail_tag(ctx, "the colour is cut short");
	ctx.movie->background = color;
	return true;
}

static bool add_control(read_context &ctx, const swf_control &control)
{
	if (++ctx.movie->control_total > max_swf_controls)
		return fail_tag(
		    ctx, "the movie has more than " + std::to_string(max_swf_controls) + " place and remove tags");
	ctx.timeline->controls.push_back(control);
	return true;
}

static bool read_place_object(read_context &ctx, swf_bits &tag)
{
	swf_control place{};
	place.kind = control_place;
	place.has_character = true;
	place.character = tag.u16();
	place.depth = tag.u16();
	place.has_matrix = true;
	place.matrix = read_matrix(tag);
	if (tag.bytes_left() > 0) {
		place.has_cxform = true;
		place.cxform = read_cxform(tag, false);
	}
	if (tag.failed)
		return fail_tag(ctx, "the placement is cut short");
	return add_control(ctx, place);
}

// PlaceObject2 and PlaceObject3: flags, then the fields they announce.
static bool read_place_object_2_or_3(read_context &ctx, swf_bits &tag, bool version_3)
{
	swf_control place{};
	place.kind = control_place;
	uint8_t flags = tag.u8();
	uint8_t flags_3 = version_3 ? tag.u8() : 0;
	place.move = flags & 0x01;
	place.has_character = flags & 0x02;
	place.has_matrix = flags & 0x04;
	place.has_cxform = flags & 0x08;
	bool has_ratio = flags & 0x10, has_name = flags & 0x20, has_clip_depth = flags & 0x40;
	bool has_image = flags_3 & 0x10, has_class_name = flags_3 & 0x08;
	place.depth = tag.u16();
	if (has_class_name || (has_image && place.has_character))
		tag.skip_string();
	if (place.has_character)
		place.character = tag.u16();
	if (place.has_matrix)
		place.matrix = read_matrix(tag);
	if (place.has_cxform)
		place.cxform = read_cxform(tag, true);
	place.has_ratio = has_ratio;
	if (has_ratio)
		place.ratio = tag.u16();
	if (has_name)
		tag.skip_string();
	if (has_clip_depth) {
		tag.u16();
		place.is_mask = true;
	}
	if (tag.failed)
		return fail_tag(ctx, "the placement is cut short");
	// Filters and blend modes follow, then clip actions; they are counted,
	// not applied. A list that cannot be read is left at that.
	swf_bits rest = tag;
	if (flags_3 & 0x01)
		ctx.movie->filters += skip_filters(rest);
	if ((flags_3 & 0x02) && rest.u8() > 1 && !rest.failed)
		ctx.movie->blend_modes++;
	return add_control(ctx, place);
}

static bool read_place_object_2(read_context &ctx, swf_bits &tag)
{
	return read_place_object_2_or_3(ctx, tag, false);
}

static bool read_place_object_3(read_context &ctx, swf_bits &tag)
{
	return read_place_object_2_or_3(ctx, tag, true);
}

static bool read_remove_object(read_context &ctx, swf_bits &tag)
{
	swf_control remove{};
	remove.kind = control_remove;
	tag.u16(); // the character id: the depth alone names the object
	remove.depth = tag.u16();
	if (tag.failed)
		return fail_tag(ctx, "the removal is cut short");
	return add_control(ctx, remove);
}

static bool read_remove_object_2(read_context &ctx, swf_bits &tag)
{
	swf_control remove{};
	remove.kind = control_remove;
	remove.depth = tag.u16();
	if (tag.failed)
		return fail_tag(ctx, "the removal is cut short");
	return add_control(ctx, remove);
}

bool define_character(read_context &ctx, uint16_t id, swf_character_kind kind, uint32_t index)
{
	swf_character &entry = ctx.movie->characters[id];
	if (entry.kind != character_none)
		return false;
	entry = swf_character{kind, index};
	return true;
}

static bool read_shape_version(read_context &ctx, swf_bits &tag, int version)
{
	uint16_t id = tag.u16();
	swf_shape shape;
	if (!read_shape(ctx, tag, version, &shape))
		return false;
	if (shape_draws_something(shape))
		ctx.movie->draws_vectors = true;
	if (ctx.movie->characters[id].kind != character_none)
		return true;
	ctx.movie->shapes.push_back(std::move(shape));
	define_character(ctx, id, character_shape, static_cast<uint32_t>(ctx.movie->shapes.size() - 1));
	return true;
}

static bool read_define_shape(read_context &ctx, swf_bits &tag)
{
	return read_shape_version(ctx, tag, 1);
}

static bool read_define_shape_2(read_context &ctx, swf_bits &tag)
{
	return read_shape_version(ctx, tag, 2);
}

static bool read_define_shape_3(read_context &ctx, swf_bits &tag)
{
	return read_shape_version(ctx, tag, 3);
}

static bool read_define_shape_4(read_context &ctx, swf_bits &tag)
{
	return read_shape_version(ctx, tag, 4);
}

static bool read_define_sprite(read_context &ctx, swf_bits &tag)
{
	uint16_t id = tag.u16();
	tag.u16(); // the frame count it declares; its ShowFrame tags count
	if (tag.failed)
		return fail_tag(ctx, "the sprite header is cut short");
	swf_timeline sprite;
	sprite.frame_starts.push_back(0);
	sprite.action_starts.push_back(0);
	timeline_labels labels;
	read_context inner = ctx;
	inner.timeline = &sprite;
	inner.labels = &labels;
	inner.in_sprite = true;
	bool ended = false;
	if (!read_tags(inner, tag.data + tag.pos, tag.bytes_left(), ctx.body_offset + tag.pos, &ended)) {
		ctx.error = inner.error;
		return false;
	}
	// A sprite's frame count is its ShowFrame tags, whatever it declares;
	// one without any is one frame of all it places.
	finish_timeline(&sprite, labels, true);
	if (ctx.movie->characters[id].kind != character_none)
		return true;
	ctx.movie->sprites.push_back(std::move(sprite));
	define_character(ctx, id, character_sprite, static_cast<uint32_t>(ctx.movie->sprites.size() - 1));
	return true;
}

/*
 * read_button --
 *	DefineButton (version 1) and DefineButton2 (version 2): the records
 *	of the button's up state become the one frame of a timeline, so a
 *	button plays as a sprite does; the other states and the actions,
 *	which need a pointer, are not used.
 */
static bool read_button(read_context &ctx, swf_bits &tag, int version)
{
	uint16_t id = tag.u16();
	if (version == 2) {
		tag.u8();  // tracked as a menu
		tag.u16(); // where the actions start
	}
	swf_timeline button;
	button.frame_starts.push_back(0);
	button.action_starts.assign(2, 0);
	for (;;) {
		uint8_t flags = tag.u8();
		if (flags == 0 || tag.failed)
			break;
		swf_control place{};
		place.kind = control_place;
		place.has_character = true;
		place.has_matrix = true;
		place.character = tag.u16();
		place.depth = tag.u16();
		place.matrix = read_matrix(tag);
		if (version == 2) {
			place.has_cxform = true;
			place.cxform = read_cxform(tag, true);
			if (flags & 0x10)
				ctx.movie->filters += skip_filters(tag);
			if ((flags & 0x20) && tag.u8() > 1)
				ctx.movie->blend_modes++;
		}
		if (tag.failed)
			return fail_tag(ctx, "the button records are cut short");
		if (!(flags & 0x01))
			continue;
		if (++ctx.movie->control_total > max_swf_controls)
			return fail_tag(ctx, "the movie has more than " + std::to_string(max_swf_controls)
			                         + " place and remove tags");
		button.controls.push_back(place);
	}
	button.frame_starts.push_back(static_cast<uint32_t>(button.controls.size()));
	if (ctx.movie->characters[id].kind != character_none)
		return true;
	ctx.movie->sprites.push_back(std::move(button));
	define_character(ctx, id, character_sprite, static_cast<uint32_t>(ctx.movie->sprites.size() - 1));
	return true;
}

static bool read_define_button(read_context &ctx, swf_bits &tag)
{
	return read_button(ctx, tag, 1);
}

static bool read_define_button_2(read_context &ctx, swf_bits &tag)
{
	return read_button(ctx, tag, 2);
}

// Tags about the file, not its pictures: read over without a notice.
static bool ignore_tag(read_context &, swf_bits &)
{
	return true;
}

static bool note_video(read_context &ctx, swf_bits &)
{
	ctx.movie->has_video = true;
	return true;
}

static bool note_free_character(read_context &ctx, swf_bits &)
{
	ctx.movie->frees_characters = true;
	return true;
}

static bool note_abc(read_context &ctx, swf_bits &)
{
	ctx.movie->has_abc = true;
	return true;
}

// The handlers by tag code; null means skipped.
static std::array<tag_handler, tag_code_count> make_tag_handlers()
{
	std::array<tag_handler, tag_code_count> handlers{};
	handlers[1] = read_show_frame;
	handlers[2] = read_define_shape;
	handlers[4] = read_place_object;
	handlers[5] = read_remove_object;
	handlers[9] = read_background;
	handlers[22] = read_define_shape_2;
	handlers[26] = read_place_object_2;
	handlers[28] = read_remove_object_2;
	handlers[32] = read_define_shape_3;
	handlers[39] = read_define_sprite;
	handlers[tag_define_video_stream] = note_video;
	handlers[70] = read_place_object_3;
	handlers[83] = read_define_shape_4;
	handlers[3] = note_free_character;
	handlers[6] = read_define_bits;
	handlers[8] = read_jpeg_tables;
	handlers[20] = read_define_bits_lossless;
	handlers[21] = read_define_bits_jpeg_2;
	handlers[35] = read_define_bits_jpeg_3;
	handlers[36] = read_define_bits_lossless_2;
	handlers[46] = read_define_morph_shape;
	handlers[84] = read_define_morph_shape_2;
	handlers[7] = read_define_button;
	handlers[10] = read_define_font;
	handlers[11] = read_define_text;
	handlers[33] = read_define_text_2;
	handlers[37] = read_define_edit_text;
	handlers[48] = read_define_font_2;
	handlers[75] = read_define_font_3;
	handlers[34] = read_define_button_2;
	handlers[12] = read_do_action;
	handlers[43] = read_frame_label;
	handlers[59] = read_do_init_action;
	handlers[72] = note_abc;
	handlers[82] = note_abc;
	// Tags about the file or for scripts, none of which changes the
	// picture: Protect, ProductInfo, ExportAssets, EnableDebugger 1 and 2,
	// DebugID, ScriptLimits, SetTabIndex, FileAttributes, SymbolClass,
	// Metadata, DefineSceneAndFrameLabelData, DefineBinaryData,
	// EnableTelemetry, and a font's names and alignment zones
	// (DefineFontInfo 1 and 2, DefineFontAlignZones, CSMTextSettings,
	// DefineFontName).
	for (uint32_t code : {24, 41, 56, 58, 63, 64, 65, 66, 69, 76, 77, 86, 87, 93, 13, 62, 73, 74, 88})
		handlers[code] = ignore_tag;
	return handlers;
}

static const std::array<tag_handler, tag_code_count> tag_handlers = make_tag_handlers();

// Tags a sprite's timeline may hold: frames, places, removals, labels and
// frame actions.
static bool allowed_in_sprite(uint32_t code)
{
	return code == 1 || code == 4 || code == 5 || code == 12 || code == 26 || code == 28 || code == 43
	       || code == 70;
}

/*
 * read_tags --
 *	Reads the tags in data (size bytes, the first at file offset base)
 *	into ctx.timeline until the End tag. Sets *ended when the End tag
 *	came; when the bytes run out first, or a tag's length runs past
 *	them, reading stops there with *ended false and success.
 *	Returns false with ctx.error ("<tag> at byte <n>: <why>") for a
 *	malformed tag.
 */
bool read_tags(read_context &ctx, const uint8_t *data, size_t size, size_t base, bool *ended)
{
	swf_bits stream{data, size};
	*ended = false;
	while (stream.bytes_left() >= 2) {
		size_t offset = base + stream.pos;
		uint16_t header = stream.u16();
		uint32_t code = header >> 6;
		uint32_t length = header & 0x3f;
		if (length == 0x3f) {
			length = stream.u32();
			if (stream.failed)
				return true;
		}
		if (length > stream.bytes_left())
			return true;
		swf_bits tag{data + stream.pos, length};
		stream.pos += length;
		if (code == 0) {
			*ended = true;
			return true;
		}
		tag_handler handler = tag_handlers[code];
		if (handler == nullptr || (ctx.in_sprite && !allowed_in_sprite(code))) {
			ctx.movie->skipped_tags[code]++;
			continue;
		}
		ctx.body_offset = base + (stream.pos - length);
		if (!handler(ctx, tag)) {
			ctx.error = swf_tag_name(code) + " at byte " + std::to_string(offset) + ": " + ctx.error;
			return false;
		}
	}
	return true;
}

// --- The header and the compressed body ----------------------------------

// Output buffers of decompressed bodies grow by doubling from this size,
// so that a body costs the memory it fills, not the length it declares.
constexpr size_t first_body_chunk = 64 * 1024;

// Makes room after the used bytes of out, never past limit bytes in all.
// Returns the free space.
static size_t grow_body(std::vector<uint8_t> *out, size_t used, size_t limit)
{
	if (used == out->size())
		out->resize(std::min(limit, std::max(first_body_chunk, out->size() * 2)));
	return out->size() - used;
}

// Inflates a CWS body of at most limit bytes into out. Returns false with
// *error for damaged data; output shorter than limit (a cut file) is not
// an error.
static bool inflate_body(const uint8_t *in, size_t in_size, size_t limit, std::vector<uint8_t> *out,
                         std::string *error)
{
	z_stream z{};
	if (inflateInit(&z) != Z_OK) {
		*error = "cannot start zlib";
		return false;
	}
	z.next_in = const_cast<uint8_t *>(in);
	z.avail_in = static_cast<uInt>(in_size);
	size_t used = 0;
	int status = Z_OK;
	while (status == Z_OK && used < limit) {
		size_t room = grow_body(out, used, limit);
		z.next_out = out->data() + used;
		z.avail_out = static_cast<uInt>(room);
		status = inflate(&z, Z_NO_FLUSH);
		used += room - z.avail_out;
		if (status == Z_BUF_ERROR && z.avail_in == 0)
			break; // the input ends: a cut file
	}
	inflateEnd(&z);
	out->resize(used);
	if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR
	    || status == Z_STREAM_ERROR) {
		*error = "the zlib-compressed body is damaged after " + std::to_string(used) + " bytes";
		return false;
	}
	return true;
}

// Decodes a ZWS body: 4 bytes of compressed length, 5 bytes of LZMA
// properties, then raw LZMA data, with or without an end marker.
static bool unlzma_body(const uint8_t *in, size_t in_size, size_t limit, std::vector<uint8_t> *out,
                        std::string *error)
{
	if (in_size < 9) {
		*error = "the LZMA header is cut short";
		return false;
	}
	// liblzma reads the .lzma container: the 5 property bytes and an
	// unknown (all ones) uncompressed size, then the data.
	uint8_t head[13];
	std::memcpy(head, in + 4, 5);
	std::memset(head + 5, 0xff, 8);
	// liblzma allocates the dictionary the properties ask for, up to
	// 4 GiB, before it decodes a byte. No match reaches further back than
	// the body's first byte, so a dictionary as long as the body (liblzma's
	// least is 4 KiB) decodes the same data.
	uint32_t dictionary = head[1] | head[2] << 8 | head[3] << 16 | static_cast<uint32_t>(head[4]) << 24;
	uint32_t needed = static_cast<uint32_t>(std::max<size_t>(limit, 4096));
	if (dictionary > needed) {
		for (int i = 0; i < 4; i++)
			head[1 + i] = static_cast<uint8_t>(needed >> 8 * i);
	}
	lzma_stream z = LZMA_STREAM_INIT;
	if (lzma_alone_decoder(&z, UINT64_MAX) != LZMA_OK) {
		*error = "cannot start the LZMA decoder";
		return false;
	}
	size_t used = 0;
	lzma_ret status = LZMA_OK;
	for (int part = 0; part < 2 && status == LZMA_OK; part++) {
		z.next_in = part == 0 ? head : in + 9;
		z.avail_in = part == 0 ? sizeof head : in_size - 9;
		while (status == LZMA_OK && z.avail_in > 0 && used < limit) {
			size_t room = grow_body(out, used, limit);
			z.next_out = out->data() + used;
			z.avail_out = room;
			status = lzma_code(&z, LZMA_RUN);
			used += room - z.avail_out;
		}
	}
	lzma_end(&z);
	out->resize(used);
	if (status != LZMA_OK && status != LZMA_STREAM_END && status != LZMA_BUF_ERROR) {
		*error = "the LZMA-compressed body is damaged after " + std::to_string(used) + " bytes";
		return false;
	}
	return true;
}

// Counts the bitmap fills whose bitmap the movie never defines (id
// 65535 is what writers use for no bitmap at all), for the notice.
static void count_missing_bitmaps(swf_movie *movie)
{
	auto missing = [&](const swf_fill &fill) {
		return fill.kind == fill_bitmap && fill.bitmap != 0xffff
		       && movie->characters[fill.bitmap].kind != character_bitmap;
	};
	for (const swf_shape &shape : movie->shapes) {
		for (const swf_fill &fill : shape.fills)
			movie->bitmap_fills += missing(fill);
		for (const swf_line &line : shape.lines)
			movie->bitmap_fills += line.has_fill && missing(line.fill);
	}
	for (const swf_morph &morph : movie->morphs)
		for (const swf_fill &fill : morph.start_fills)
			movie->bitmap_fills += missing(fill);
}

/*
 * read_swf_movie --
 *	Reads the file in bytes: the header, decompressing the body when the
 *	signature says so, then every tag. A file whose bytes end before its
 *	End tag keeps the frames it completed and is marked cut_short; one
 *	that completes no frame is refused.
 */
bool read_swf_movie(const uint8_t *bytes, size_t size, swf_movie *movie, std::string *error,
                    bool decode_bitmaps)
{
	*movie = swf_movie{};
	movie->characters.assign(65536, swf_character{character_none, 0});
	movie->skipped_tags.assign(tag_code_count, 0);
	movie->skipped_actions.assign(256, 0);
	movie->background = swf_rgba{255, 255, 255, 255};
	movie->root.frame_starts.push_back(0);
	movie->root.action_starts.push_back(0);
	if (!is_swf_signature(bytes, size)) {
		*error = "not a SWF file (no FWS, CWS or ZWS signature)";
		return false;
	}
	if (size < 8) {
		*error = "the SWF header is cut short";
		return false;
	}
	movie->version = bytes[3];
	uint32_t length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
	if (length > max_swf_bytes) {
		*error = "the header declares " + std::to_string(length) + " bytes, more than the "
		         + std::to_string(max_swf_bytes >> 20) + " MiB a movie may have";
		return false;
	}
	if (length < 8 + 5) {
		*error =
		    "the header declares a length of " + std::to_string(length) + " bytes, too short for a movie";
		return false;
	}
	std::vector<uint8_t> body;
	if (bytes[0] == 'F') {
		body.assign(bytes + 8, bytes + 8 + std::min<size_t>(size - 8, length - 8));
	} else if (bytes[0] == 'C') {
		if (!inflate_body(bytes + 8, size - 8, length - 8, &body, error))
			return false;
	} else if (!unlzma_body(bytes + 8, size - 8, length - 8, &body, error)) {
		return false;
	}

	swf_bits head{body.data(), body.size()};
	read_rect(head, &movie->xmin, &movie->xmax, &movie->ymin, &movie->ymax);
	uint16_t rate = head.u16();
	movie->frame_rate = (rate >> 8) + (rate & 0xff) / 256.0;
	movie->declared_frames = head.u16();
	if (head.failed) {
		*error = "the SWF header is cut short";
		return false;
	}
	if (movie->xmax <= movie->xmin || movie->ymax <= movie->ymin) {
		*error = "the stage is empty (" + std::to_string(movie->xmin) + ".." + std::to_string(movie->xmax)
		         + " x " + std::to_string(movie->ymin) + ".." + std::to_string(movie->ymax) + " twips)";
		return false;
	}

	timeline_labels labels;
	read_context ctx{};
	ctx.movie = movie;
	ctx.timeline = &movie->root;
	ctx.labels = &labels;
	ctx.decode_bitmaps = decode_bitmaps;
	bool ended = false;
	if (!read_tags(ctx, body.data() + head.pos, body.size() - head.pos, 8 + head.pos, &ended)) {
		*error = ctx.error;
		return false;
	}
	// A movie whose End tag came is whole, even when its header declares a
	// few bytes more than there are (as some writers do).
	movie->cut_short = !ended;
	if (movie->root.frame_starts.size() == 1 && movie->cut_short) {
		*error = "the file is cut short before the end of its first frame";
		return false;
	}
	// A movie without ShowFrame: the background alone.
	finish_timeline(&movie->root, labels, false);
	count_missing_bitmaps(movie);
	return true;
}
