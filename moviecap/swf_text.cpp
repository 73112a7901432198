// Reading fonts and texts: DefineFont 1 to 3 (glyph outlines, the
// characters they stand for, advances), DefineText 1 and 2 (runs of
// glyphs placed by the file) and DefineEditText (a text field's initial
// text, laid out here on lines within its bounds).

#include <algorithm>
#include <cmath>

#include "swf_read.h"

// A text field's text is inset this far from its bounds (twips).
constexpr int32_t edit_text_gutter = 40;
// Where the baseline lies below the top of a line, and how far lines lie
// apart, in ems, for a font that gives no layout (a device font).
constexpr double fallback_ascent = 0.8;
constexpr double fallback_line_height = 1.15;

static bool fail_text(read_context &ctx, const std::string &why)
{
	ctx.error = why;
	return false;
}

/*
 * read_glyph --
 *	Reads one glyph's SHAPE (index sizes and records, with one implicit
 *	fill style) from bytes into steps. Returns false with ctx.error for
 *	a malformed outline.
 */
static bool read_glyph(read_context &ctx, const uint8_t *bytes, size_t size,
                       std::vector<swf_path_step> *steps)
{
	swf_bits glyph{bytes, size};
	swf_shape shape;
	shape.fills.push_back(swf_fill{});
	if (!read_shape_records(ctx, glyph, 1, &shape, nullptr))
		return false;
	for (const swf_styled_path &path : shape.paths)
		if (!path.is_line)
			steps->insert(steps->end(), path.steps.begin(), path.steps.end());
	return true;
}

static void index_codes(swf_font *font)
{
	font->by_code.resize(font->codes.size());
	for (uint32_t i = 0; i < font->by_code.size(); i++)
		font->by_code[i] = i;
	std::stable_sort(font->by_code.begin(), font->by_code.end(),
	                 [&](uint32_t a, uint32_t b) { return font->codes[a] < font->codes[b]; });
}

static bool add_font(read_context &ctx, uint16_t id, swf_font &&font)
{
	if (ctx.movie->characters[id].kind != character_none)
		return true;
	index_codes(&font);
	ctx.movie->fonts.push_back(std::move(font));
	define_character(ctx, id, character_font, static_cast<uint32_t>(ctx.movie->fonts.size() - 1));
	return true;
}

// DefineFont: a table of offsets (its first entry says how many glyphs),
// then the glyphs' outlines.
bool read_define_font(read_context &ctx, swf_bits &tag)
{
	uint16_t id = tag.u16();
	size_t table = tag.pos;
	uint32_t first = tag.u16();
	if (tag.failed)
		return fail_text(ctx, "the font is cut short");
	uint32_t count = first / 2;
	swf_font font{};
	font.units_per_em = 1024;
	std::vector<uint32_t> offsets{first};
	for (uint32_t i = 1; i < count; i++)
		offsets.push_back(tag.u16());
	if (tag.failed)
		return fail_text(ctx, "the glyph offsets are cut short");
	size_t length = tag.size - table;
	for (uint32_t i = 0; i < count; i++) {
		size_t start = offsets[i], end = i + 1 < count ? offsets[i + 1] : length;
		if (start > end || end > length)
			return fail_text(ctx, "glyph " + std::to_string(i) + " lies outside the tag");
		font.glyphs.emplace_back();
		if (!read_glyph(ctx, tag.data + table + start, end - start, &font.glyphs.back()))
			return fail_text(ctx, "glyph " + std::to_string(i) + ": " + ctx.error);
	}
	return add_font(ctx, id, std::move(font));
}

/*
 * read_font_2_or_3 --
 *	DefineFont2 and DefineFont3: flags, a name, the glyphs by offsets,
 *	the character of each glyph and, when the flags say so, the layout.
 *	DefineFont3's outlines are 20 times finer.
 */
static bool read_font_2_or_3(read_context &ctx, swf_bits &tag, bool version_3)
{
	uint16_t id = tag.u16();
	uint8_t flags = tag.u8();
	bool has_layout = flags & 0x80, wide_offsets = flags & 0x08, wide_codes = flags & 0x04;
	tag.u8(); // language
	uint32_t name_length = tag.u8();
	tag.pos += std::min<size_t>(name_length, tag.bytes_left());
	uint32_t count = tag.u16();
	if (tag.failed)
		return fail_text(ctx, "the font header is cut short");
	swf_font font{};
	font.units_per_em = version_3 ? 20480 : 1024;
	size_t table = tag.pos;
	std::vector<uint32_t> offsets;
	for (uint32_t i = 0; i <= count && !tag.failed; i++)
		offsets.push_back(wide_offsets ? tag.u32() : tag.u16());
	if (count == 0) {
		// A device font: no glyphs, and no code table offset need follow.
		tag.failed = false;
		return add_font(ctx, id, std::move(font));
	}
	if (tag.failed)
		return fail_text(ctx, "the glyph offsets are cut short");
	size_t length = tag.size - table;
	for (uint32_t i = 0; i < count; i++) {
		size_t start = offsets[i], end = offsets[i + 1];
		if (start > end || end > length)
			return fail_text(ctx, "glyph " + std::to_string(i) + " lies outside the tag");
		font.glyphs.emplace_back();
		if (!read_glyph(ctx, tag.data + table + start, end - start, &font.glyphs.back()))
			return fail_text(ctx, "glyph " + std::to_string(i) + ": " + ctx.error);
	}
	tag.pos = table + offsets[count];
	tag.bit = 0;
	for (uint32_t i = 0; i < count; i++)
		font.codes.push_back(wide_codes ? tag.u16() : tag.u8());
	if (has_layout && !tag.failed) {
		font.ascent = tag.u16();
		font.descent = tag.u16();
		tag.u16(); // leading: a text field gives its own
		for (uint32_t i = 0; i < count; i++)
			font.advances.push_back(static_cast<int16_t>(tag.u16()));
		// Bounds and kerning follow; they are not needed to draw.
		font.has_layout = !tag.failed;
		if (!font.has_layout)
			font.advances.clear();
	}
	if (tag.failed)
		return fail_text(ctx, "the font's character codes or layout are cut short");
	return add_font(ctx, id, std::move(font));
}

bool read_define_font_2(read_context &ctx, swf_bits &tag)
{
	return read_font_2_or_3(ctx, tag, false);
}

bool read_define_font_3(read_context &ctx, swf_bits &tag)
{
	return read_font_2_or_3(ctx, tag, true);
}

static void skip_rect(swf_bits &bits, int32_t *xmin, int32_t *xmax, int32_t *ymin, int32_t *ymax)
{
	bits.align();
	int n = static_cast<int>(bits.ub(5));
	*xmin = bits.sb(n);
	*xmax = bits.sb(n);
	*ymin = bits.sb(n);
	*ymax = bits.sb(n);
	bits.align();
}

static bool add_text(read_context &ctx, uint16_t id, swf_text &&text)
{
	if (!text.runs.empty() || text.has_box)
		ctx.movie->draws_vectors = true;
	if (ctx.movie->characters[id].kind != character_none)
		return true;
	ctx.movie->texts.push_back(std::move(text));
	define_character(ctx, id, character_text, static_cast<uint32_t>(ctx.movie->texts.size() - 1));
	return true;
}

// The index into the movie's fonts of font character id, or -1.
static int64_t font_index(read_context &ctx, uint16_t id)
{
	const swf_character &character = ctx.movie->characters[id];
	return character.kind == character_font ? static_cast<int64_t>(character.index) : -1;
}

/*
 * read_text --
 *	DefineText (version 1, RGB colours) and DefineText2 (RGBA): a matrix
 *	and records, each of which may change the font, height, colour and
 *	position and then lists glyphs with their advances (or, in the older
 *	form, lists glyphs only). Runs in a font the movie lacks are left out.
 */
static bool read_text(read_context &ctx, swf_bits &tag, int version)
{
	uint16_t id = tag.u16();
	swf_text text{};
	skip_rect(tag, &text.xmin, &text.xmax, &text.ymin, &text.ymax);
	text.matrix = read_matrix(tag);
	int glyph_bits = tag.u8(), advance_bits = tag.u8();
	if (glyph_bits > 32 || advance_bits > 32)
		return fail_text(ctx, "glyph fields of more than 32 bits");
	int64_t font = -1;
	uint16_t height = 0;
	swf_rgba color{0, 0, 0, 255};
	int64_t x = 0, y = 0;
	for (;;) {
		uint8_t flags = tag.u8();
		if (flags == 0 || tag.failed)
			break;
		// A record with its top bit clear is the older form of a run of
		// glyphs alone, its count in the low 7 bits; some writers mix it
		// with style records that end in a count of 0.
		uint32_t count = flags & 0x7f;
		if (flags & 0x80) {
			if (flags & 0x08)
				font = font_index(ctx, tag.u16());
			if (flags & 0x04)
				color = version >= 2 ? read_rgba(tag) : read_rgb(tag);
			if (flags & 0x01)
				x = static_cast<int16_t>(tag.u16());
			if (flags & 0x02)
				y = static_cast<int16_t>(tag.u16());
			if (flags & 0x08)
				height = tag.u16();
			count = tag.u8();
		}
		swf_glyph_run run{};
		run.font = static_cast<uint32_t>(font < 0 ? 0 : font);
		run.height = height;
		run.color = color;
		run.x = static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
		run.y = static_cast<int32_t>(y);
		for (uint32_t i = 0; i < count && !tag.failed; i++) {
			run.glyphs.push_back(tag.ub(glyph_bits));
			run.advances.push_back(tag.sb(advance_bits));
			x += run.advances.back();
		}
		if (tag.failed)
			return fail_text(ctx, "the text records are cut short");
		if (font >= 0 && count > 0)
			text.runs.push_back(std::move(run));
	}
	return add_text(ctx, id, std::move(text));
}

bool read_define_text(read_context &ctx, swf_bits &tag)
{
	return read_text(ctx, tag, 1);
}

bool read_define_text_2(read_context &ctx, swf_bits &tag)
{
	return read_text(ctx, tag, 2);
}

// ---- DefineEditText --------------------------------------------------

// Decodes UTF-8 (movies of version 6 on) or Latin-1 into code points;
// a malformed byte stands for itself.
static std::vector<uint32_t> decode_text(const std::string &bytes, bool utf8)
{
	std::vector<uint32_t> out;
	for (size_t i = 0; i < bytes.size();) {
		uint8_t c = static_cast<uint8_t>(bytes[i]);
		int extra = !utf8 || c < 0x80 ? 0 : c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
		uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0f : extra == 1 ? c & 0x1f : c;
		bool valid = extra >= 0 && i + extra < bytes.size();
		for (int k = 1; valid && k <= extra; k++) {
			uint8_t next = static_cast<uint8_t>(bytes[i + k]);
			valid = (next & 0xc0) == 0x80;
			code = code << 6 | (next & 0x3f);
		}
		if (!valid) {
			out.push_back(c);
			i++;
			continue;
		}
		out.push_back(code);
		i += extra + 1;
	}
	return out;
}

// HTML text with its tags taken out: a line break for <br> and </p>,
// and the five named entities, &nbsp; and numeric ones decoded.
static std::vector<uint32_t> strip_html(const std::vector<uint32_t> &html)
{
	std::vector<uint32_t> out;
	for (size_t i = 0; i < html.size(); i++) {
		if (html[i] == '<') {
			std::string name;
			size_t j = i + 1;
			for (; j < html.size() && html[j] != '>'; j++)
				if (name.size() < 4 && html[j] != ' ')
					name += static_cast<char>(std::tolower(static_cast<int>(html[j] & 0x7f)));
			if (name.rfind("br", 0) == 0 || name == "/p")
				out.push_back('\n');
			i = j;
			continue;
		}
		if (html[i] == '&') {
			std::string entity;
			size_t j = i + 1;
			for (; j < html.size() && j < i + 10 && html[j] != ';'; j++)
				entity += static_cast<char>(html[j] & 0x7f);
			if (j < html.size() && html[j] == ';') {
				static const struct {
					const char *name;
					uint32_t code;
				} entities[] = {{"lt", '<'},   {"gt", '>'},    {"amp", '&'},
				                {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
				uint32_t code = 0;
				for (const auto &e : entities)
					if (entity == e.name)
						code = e.code;
				if (entity.size() > 1 && entity[0] == '#')
					code = static_cast<uint32_t>(entity[1] == 'x'
					                                 ? std::strtoul(entity.c_str() + 2, nullptr, 16)
					                                 : std::strtoul(entity.c_str() + 1, nullptr, 10));
				if (code != 0) {
					out.push_back(code);
					i = j;
					continue;
				}
			}
		}
		out.push_back(html[i]);
	}
	// A paragraph's closing tag at the very end breaks no line.
	while (!out.empty() && out.back() == '\n')
		out.pop_back();
	return out;
}

// The glyph of code in font, or -1.
static int64_t glyph_of(const swf_font &font, uint32_t code)
{
	auto at = std::lower_bound(font.by_code.begin(), font.by_code.end(), code,
	                           [&](uint32_t glyph, uint32_t c) { return font.codes[glyph] < c; });
	if (at == font.by_code.end() || font.codes[*at] != code)
		return -1;
	return *at;
}

// What an edit text says about how its lines are laid out.
struct edit_layout {
	int32_t left, right; // twips: the text's room from the bounds' left and right
	int32_t leading;     // twips between lines, beyond the font's own
	uint8_t align;       // 0 left, 1 right, 2 centre, 3 justified (drawn left)
	bool wrap;           // long lines break at spaces
};

// A line of glyphs (or of device text) before it is aligned.
struct text_line {
	std::vector<uint32_t> glyphs;
	std::vector<int32_t> advances;
	std::vector<uint32_t> codes;
	int64_t width; // twips
};

// The code points of codes as UTF-8; one that UTF-8 cannot hold (a
// surrogate, or beyond U+10FFFF) becomes U+FFFD, as Cairo takes only
// valid text.
static std::string to_utf8(const std::vector<uint32_t> &codes)
{
	std::string out;
	for (uint32_t c : codes) {
		if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
			c = 0xfffd;
		if (c < 0x80) {
			out += static_cast<char>(c);
		} else if (c < 0x800) {
			out += static_cast<char>(0xc0 | c >> 6);
			out += static_cast<char>(0x80 | (c & 0x3f));
		} else if (c < 0x10000) {
			out += static_cast<char>(0xe0 | c >> 12);
			out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
			out += static_cast<char>(0x80 | (c & 0x3f));
		} else {
			out += static_cast<char>(0xf0 | (c >> 18 & 0x07));
			out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
			out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
			out += static_cast<char>(0x80 | (c & 0x3f));
		}
	}
	return out;
}

/*
 * lay_out_lines --
 *	Breaks codes into lines: at every line break, and, when the layout
 *	wraps, at the last space before a line grows wider than room. A
 *	device text (font null) measures each character as half an em.
 */
static std::vector<text_line> lay_out_lines(read_context &ctx, const std::vector<uint32_t> &codes,
                                            const swf_font *font, uint16_t height, int64_t room, bool wrap)
{
	std::vector<text_line> lines(1);
	double scale = font != nullptr ? height / font->units_per_em : 0;
	for (size_t i = 0; i < codes.size(); i++) {
		uint32_t code = codes[i];
		if (code == '\r' || code == '\n') {
			if (code == '\r' && i + 1 < codes.size() && codes[i + 1] == '\n')
				i++;
			lines.emplace_back();
			continue;
		}
		text_line &line = lines.back();
		int32_t advance = height / 2;
		int64_t glyph = -1;
		if (font != nullptr) {
			glyph = glyph_of(*font, code);
			if (glyph < 0) {
				ctx.movie->missing_glyphs++;
				continue;
			}
			advance = font->has_layout ? static_cast<int32_t>(std::lround(font->advances[glyph] * scale))
			                           : height / 2;
		}
		if (wrap && line.width + advance > room && !line.codes.empty()) {
			// Break after the last space; a word longer than the line breaks where it is.
			size_t space = line.codes.size();
			while (space > 0 && line.codes[space - 1] != ' ')
				space--;
			text_line next;
			if (space > 0) {
				for (size_t k = space; k < line.codes.size(); k++) {
					next.codes.push_back(line.codes[k]);
					next.glyphs.push_back(line.glyphs[k]);
					next.advances.push_back(line.advances[k]);
					next.width += line.advances[k];
				}
				line.codes.resize(space);
				line.glyphs.resize(space);
				line.advances.resize(space);
				line.width = 0;
				for (int32_t a : line.advances)
					line.width += a;
			}
			lines.push_back(std::move(next));
		}
		text_line &current = lines.back();
		current.codes.push_back(code);
		current.glyphs.push_back(static_cast<uint32_t>(glyph < 0 ? 0 : glyph));
		current.advances.push_back(advance);
		current.width += advance;
	}
	return lines;
}

/*
 * read_define_edit_text --
 *	A text field: its bounds, font, height, colour, layout and initial
 *	text, laid out into glyph runs, one per line. A field whose font has
 *	no outlines, or that does not ask for them, is in a device font: its
 *	lines are drawn with a fallback font, and counted for a notice.
 */
bool read_define_edit_text(read_context &ctx, swf_bits &tag)
{
	uint16_t id = tag.u16();
	swf_text text{};
	text.matrix = swf_matrix{1, 0, 0, 1, 0, 0};
	skip_rect(tag, &text.xmin, &text.xmax, &text.ymin, &text.ymax);
	uint8_t flags = tag.u8(), flags_2 = tag.u8();
	bool has_text = flags & 0x80, wrap = flags & 0x40, multiline = flags & 0x20, password = flags & 0x10;
	bool has_color = flags & 0x04, has_max_length = flags & 0x02, has_font = flags & 0x01;
	bool has_font_class = flags_2 & 0x80, has_layout = flags_2 & 0x20, border = flags_2 & 0x08;
	bool html = flags_2 & 0x02, use_outlines = flags_2 & 0x01;
	uint16_t font_id = has_font ? tag.u16() : 0;
	if (has_font_class)
		tag.skip_string();
	uint16_t height = has_font || has_font_class ? tag.u16() : 240;
	swf_rgba color = has_color ? read_rgba(tag) : swf_rgba{0, 0, 0, 255};
	if (has_max_length)
		tag.u16();
	edit_layout layout{};
	if (has_layout) {
		layout.align = tag.u8();
		layout.left = tag.u16();
		layout.right = tag.u16();
		tag.u16(); // indent
		layout.leading = static_cast<int16_t>(tag.u16());
	}
	layout.wrap = wrap && multiline;
	tag.skip_string(); // the variable name
	std::string initial;
	if (has_text)
		for (uint8_t c = tag.u8(); c != 0 && !tag.failed; c = tag.u8())
			initial += static_cast<char>(c);
	if (tag.failed)
		return fail_text(ctx, "the text field is cut short");
	text.has_box = border;

	std::vector<uint32_t> codes = decode_text(initial, ctx.movie->version >= 6);
	if (html)
		codes = strip_html(codes);
	if (password)
		std::fill(codes.begin(), codes.end(), '*');
	if (!multiline)
		std::replace_if(
		    codes.begin(), codes.end(), [](uint32_t c) { return c == '\r' || c == '\n'; }, ' ');
	int64_t font = has_font ? font_index(ctx, font_id) : -1;
	const swf_font *outlines = font >= 0 && use_outlines && !ctx.movie->fonts[font].glyphs.empty()
	                               ? &ctx.movie->fonts[font]
	                               : nullptr;
	if (outlines == nullptr && !codes.empty())
		ctx.movie->device_texts++;
	int64_t room =
	    static_cast<int64_t>(text.xmax) - text.xmin - 2 * edit_text_gutter - layout.left - layout.right;
	std::vector<text_line> lines = lay_out_lines(ctx, codes, outlines, height, room, layout.wrap);

	double scale = outlines != nullptr ? height / outlines->units_per_em : 0;
	double ascent =
	    outlines != nullptr && outlines->has_layout ? outlines->ascent * scale : fallback_ascent * height;
	double line_height = outlines != nullptr && outlines->has_layout
	                         ? (outlines->ascent + outlines->descent) * scale
	                         : fallback_line_height * height;
	double baseline = text.ymin + edit_text_gutter + ascent;
	for (text_line &line : lines) {
		if (!line.codes.empty()) {
			swf_glyph_run run{};
			run.font = static_cast<uint32_t>(font < 0 ? 0 : font);
			run.height = height;
			run.color = color;
			int64_t spare = room - line.width;
			int64_t shift = layout.align == 1 ? spare : layout.align == 2 ? spare / 2 : 0;
			run.x = static_cast<int32_t>(text.xmin + edit_text_gutter + layout.left
			                             + std::max<int64_t>(shift, 0));
			run.y = static_cast<int32_t>(std::lround(baseline));
			if (outlines != nullptr) {
				run.glyphs = std::move(line.glyphs);
				run.advances = std::move(line.advances);
			} else {
				run.device_text = to_utf8(line.codes);
			}
			text.runs.push_back(std::move(run));
		}
		baseline += line_height + layout.leading;
	}
	return add_text(ctx, id, std::move(text));
}
