// Morph shapes (DefineMorphShape, DefineMorphShape2): two sets of styles
// and two outlines of the same edges, read here, and the shape between
// them at a place object's ratio, made when it is drawn.

#include <cmath>

#include "swf_player.h"
#include "swf_read.h"

static bool fail_morph(read_context &ctx, const std::string &why)
{
	ctx.error = why;
	return false;
}

static uint32_t read_count(swf_bits &tag)
{
	uint32_t count = tag.u8();
	return count == 0xff ? tag.u16() : count;
}

/*
 * read_morph_fill --
 *	A MORPHFILLSTYLE: a solid colour, a gradient or a bitmap, each at the
 *	start and at the end, into *start and *end.
 */
static bool read_morph_fill(read_context &ctx, swf_bits &tag, swf_fill *start, swf_fill *end)
{
	uint8_t type = tag.u8();
	*start = swf_fill{};
	start->matrix = swf_matrix{1, 0, 0, 1, 0, 0};
	if (type == 0x00) {
		start->kind = fill_solid;
		start->color = read_rgba(tag);
		*end = *start;
		end->color = read_rgba(tag);
	} else if (type == 0x10 || type == 0x12 || type == 0x13) {
		// A focal gradient morphs as a radial one: it has no focal point here.
		start->kind = type == 0x10 ? fill_linear : fill_radial;
		start->matrix = read_matrix(tag);
		*end = *start;
		end->matrix = read_matrix(tag);
		uint32_t count = tag.u8() & 0x0f;
		for (uint32_t i = 0; i < count && !tag.failed; i++) {
			uint8_t ratio = tag.u8();
			swf_rgba color = read_rgba(tag);
			start->stops.push_back(swf_gradient_stop{ratio, color});
			ratio = tag.u8();
			color = read_rgba(tag);
			end->stops.push_back(swf_gradient_stop{ratio, color});
		}
		if (count == 0)
			start->kind = end->kind = fill_unsupported;
	} else if (type >= 0x40 && type <= 0x43) {
		start->kind = fill_bitmap;
		start->bitmap = tag.u16();
		start->repeated = type == 0x40 || type == 0x42;
		start->smoothed = type == 0x40 || type == 0x41;
		start->matrix = read_matrix(tag);
		*end = *start;
		end->matrix = read_matrix(tag);
	} else {
		char hex[8];
		std::snprintf(hex, sizeof hex, "0x%02x", type);
		return fail_morph(ctx, std::string("unknown fill style type ") + hex);
	}
	if (tag.failed)
		return fail_morph(ctx, "the fill styles are cut short");
	return true;
}

// MORPHLINESTYLE (version 1) or MORPHLINESTYLE2 (version 2).
static bool read_morph_line(read_context &ctx, swf_bits &tag, int version, swf_line *start, swf_line *end)
{
	*start = swf_line{};
	start->cap = cap_round;
	start->join = join_round;
	start->miter_limit = 3;
	start->width = tag.u16();
	uint16_t end_width = tag.u16();
	swf_fill end_fill{};
	if (version == 2) {
		start->cap = static_cast<swf_cap>(std::min<uint32_t>(tag.ub(2), cap_square));
		start->join = static_cast<swf_join>(std::min<uint32_t>(tag.ub(2), join_miter));
		start->has_fill = tag.ub(1);
		tag.ub(3); // no horizontal or vertical scaling, pixel hinting
		tag.ub(5);
		tag.ub(1); // no close
		tag.ub(2); // the end cap: one cap for both ends
		if (start->join == join_miter)
			start->miter_limit = tag.u16() / 256.0;
	}
	*end = *start;
	end->width = end_width;
	if (start->has_fill) {
		if (!read_morph_fill(ctx, tag, &start->fill, &end->fill))
			return false;
	} else {
		start->color = read_rgba(tag);
		end->color = read_rgba(tag);
	}
	if (tag.failed)
		return fail_morph(ctx, "the line styles are cut short");
	return true;
}

/*
 * read_morph --
 *	The rest of a DefineMorphShape (version 1) or DefineMorphShape2 (2)
 *	after its id: bounds, the offset of the end edges, the styles, the
 *	start edges and the end edges, which must be as many.
 */
static bool read_morph(read_context &ctx, swf_bits &tag, int version)
{
	uint16_t id = tag.u16();
	int32_t ignored;
	for (int i = 0; i < (version == 2 ? 4 : 2); i++) {
		// Start and end bounds, and for version 2 the edge bounds too.
		tag.align();
		int n = static_cast<int>(tag.ub(5));
		for (int k = 0; k < 4; k++)
			ignored = tag.sb(n);
		tag.align();
	}
	(void)ignored;
	if (version == 2)
		tag.u8(); // stroke scaling flags
	uint32_t end_offset = tag.u32();
	size_t end_start = tag.pos + end_offset;
	swf_morph morph;
	uint32_t fills = read_count(tag);
	for (uint32_t i = 0; i < fills && !tag.failed; i++) {
		morph.start_fills.emplace_back();
		morph.end_fills.emplace_back();
		if (!read_morph_fill(ctx, tag, &morph.start_fills.back(), &morph.end_fills.back()))
			return false;
	}
	uint32_t lines = read_count(tag);
	for (uint32_t i = 0; i < lines && !tag.failed; i++) {
		morph.start_lines.emplace_back();
		morph.end_lines.emplace_back();
		if (!read_morph_line(ctx, tag, version, &morph.start_lines.back(), &morph.end_lines.back()))
			return false;
	}
	if (tag.failed)
		return fail_morph(ctx, "the styles are cut short");
	// The records check style indices against a shape with as many styles.
	swf_shape styles;
	styles.fills = morph.start_fills;
	styles.lines = morph.start_lines;
	if (!read_shape_records(ctx, tag, 3, &styles, &morph.start_edges))
		return false;
	if (end_start > tag.size)
		return fail_morph(ctx, "the end edges lie outside the tag");
	swf_bits end_tag{tag.data + end_start, tag.size - end_start};
	if (!read_shape_records(ctx, end_tag, 3, &styles, &morph.end_edges))
		return false;
	if (morph.start_edges.size() != morph.end_edges.size())
		return fail_morph(ctx, "the start shape has " + std::to_string(morph.start_edges.size())
		                           + " edges, the end shape " + std::to_string(morph.end_edges.size()));
	for (const swf_edge &e : morph.start_edges)
		if (e.fill0 != 0 || e.fill1 != 0 || e.line != 0)
			ctx.movie->draws_vectors = true;
	if (ctx.movie->characters[id].kind != character_none)
		return true;
	ctx.movie->morphs.push_back(std::move(morph));
	define_character(ctx, id, character_morph, static_cast<uint32_t>(ctx.movie->morphs.size() - 1));
	return true;
}

bool read_define_morph_shape(read_context &ctx, swf_bits &tag)
{
	return read_morph(ctx, tag, 1);
}

bool read_define_morph_shape_2(read_context &ctx, swf_bits &tag)
{
	return read_morph(ctx, tag, 2);
}

// ---- The shape at a ratio ----------------------------------------------

static double mix(double a, double b, double t)
{
	return a + (b - a) * t;
}

static int32_t mix_coordinate(int32_t a, int32_t b, double t)
{
	return static_cast<int32_t>(std::lround(mix(a, b, t)));
}

static uint8_t mix_channel(uint8_t a, uint8_t b, double t)
{
	return static_cast<uint8_t>(std::lround(mix(a, b, t)));
}

static swf_rgba mix_color(swf_rgba a, swf_rgba b, double t)
{
	return swf_rgba{mix_channel(a.r, b.r, t), mix_channel(a.g, b.g, t), mix_channel(a.b, b.b, t),
	                mix_channel(a.a, b.a, t)};
}

static swf_matrix mix_matrix(const swf_matrix &a, const swf_matrix &b, double t)
{
	return swf_matrix{mix(a.a, b.a, t), mix(a.b, b.b, t),   mix(a.c, b.c, t),
	                  mix(a.d, b.d, t), mix(a.tx, b.tx, t), mix(a.ty, b.ty, t)};
}

static swf_fill mix_fill(const swf_fill &a, const swf_fill &b, double t)
{
	swf_fill fill = a;
	fill.color = mix_color(a.color, b.color, t);
	fill.matrix = mix_matrix(a.matrix, b.matrix, t);
	for (size_t i = 0; i < fill.stops.size() && i < b.stops.size(); i++) {
		fill.stops[i].ratio = mix_channel(a.stops[i].ratio, b.stops[i].ratio, t);
		fill.stops[i].color = mix_color(a.stops[i].color, b.stops[i].color, t);
	}
	return fill;
}

// An edge as a curve: a line's control point is its middle.
static void as_curve(const swf_edge &e, int32_t *cx, int32_t *cy)
{
	*cx = e.curved ? e.cx : static_cast<int32_t>((static_cast<int64_t>(e.x0) + e.x1) / 2);
	*cy = e.curved ? e.cy : static_cast<int32_t>((static_cast<int64_t>(e.y0) + e.y1) / 2);
}

void morph_shape_at(const swf_morph &morph, double t, swf_shape *shape)
{
	shape->fills.clear();
	shape->lines.clear();
	shape->paths.clear();
	for (size_t i = 0; i < morph.start_fills.size(); i++)
		shape->fills.push_back(mix_fill(morph.start_fills[i], morph.end_fills[i], t));
	for (size_t i = 0; i < morph.start_lines.size(); i++) {
		const swf_line &a = morph.start_lines[i], &b = morph.end_lines[i];
		swf_line line = a;
		line.width = static_cast<uint16_t>(std::lround(mix(a.width, b.width, t)));
		line.color = mix_color(a.color, b.color, t);
		if (a.has_fill)
			line.fill = mix_fill(a.fill, b.fill, t);
		shape->lines.push_back(line);
	}
	std::vector<swf_edge> edges;
	edges.reserve(morph.start_edges.size());
	for (size_t i = 0; i < morph.start_edges.size(); i++) {
		const swf_edge &a = morph.start_edges[i], &b = morph.end_edges[i];
		if (a.fill0 == 0 && a.fill1 == 0 && a.line == 0)
			continue;
		swf_edge e = a;
		e.x0 = mix_coordinate(a.x0, b.x0, t);
		e.y0 = mix_coordinate(a.y0, b.y0, t);
		e.x1 = mix_coordinate(a.x1, b.x1, t);
		e.y1 = mix_coordinate(a.y1, b.y1, t);
		e.curved = a.curved || b.curved;
		if (e.curved) {
			int32_t acx, acy, bcx, bcy;
			as_curve(a, &acx, &acy);
			as_curve(b, &bcx, &bcy);
			e.cx = mix_coordinate(acx, bcx, t);
			e.cy = mix_coordinate(acy, bcy, t);
		}
		edges.push_back(e);
	}
	link_edges(edges, shape);
}
