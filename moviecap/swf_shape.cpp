// Reading DefineShape 1-4: style arrays and shape records, and turning
// the records' edges into one outline per style.
//
// An edge names up to two fills: fill style 1 lies on its right (in the
// direction it is drawn, y down), fill style 0 on its left. The edges of
// one fill, those with the fill on the left reversed, all have the fill on
// their right and chain into closed contours end to start.

#include <algorithm>
#include <numeric>

#include "swf_read.h"

// Edge coordinates are kept inside +-2^30 twips, so that sums of a few
// never overflow 32 bits; only absurd files reach that.
constexpr int64_t max_coordinate = int64_t{1} << 30;

static bool fail_shape(read_context &ctx, const std::string &why)
{
	ctx.error = why;
	return false;
}

static int32_t clamp_coordinate(int64_t value)
{
	return static_cast<int32_t>(std::clamp(value, -max_coordinate, max_coordinate));
}

// A FILLSTYLE record of a shape of the given version.
bool read_fill(read_context &ctx, swf_bits &tag, int version, swf_fill *fill)
{
	uint8_t type = tag.u8();
	*fill = swf_fill{};
	fill->matrix = swf_matrix{1, 0, 0, 1, 0, 0};
	if (type == 0x00) {
		fill->kind = fill_solid;
		fill->color = version >= 3 ? read_rgba(tag) : read_rgb(tag);
	} else if (type == 0x10 || type == 0x12 || type == 0x13) {
		fill->kind = type == 0x10 ? fill_linear : type == 0x12 ? fill_radial : fill_focal;
		fill->matrix = read_matrix(tag);
		fill->spread = static_cast<uint8_t>(tag.ub(2));
		tag.ub(2); // interpolation in linear RGB: drawn in sRGB
		uint32_t count = tag.ub(4);
		for (uint32_t i = 0; i < count && !tag.failed; i++) {
			uint8_t ratio = tag.u8();
			swf_rgba color = version >= 3 ? read_rgba(tag) : read_rgb(tag);
			fill->stops.push_back(swf_gradient_stop{ratio, color});
		}
		if (type == 0x13)
			fill->focal = static_cast<int16_t>(tag.u16()) / 256.0;
		if (fill->spread == 3)
			fill->spread = 0; // reserved: padded
		if (count == 0)
			fill->kind = fill_unsupported;
	} else if (type >= 0x40 && type <= 0x43) {
		// 0x40 repeated, 0x41 clipped, 0x42 and 0x43 the same without smoothing.
		fill->kind = fill_bitmap;
		fill->bitmap = tag.u16();
		fill->matrix = read_matrix(tag);
		fill->repeated = type == 0x40 || type == 0x42;
		fill->smoothed = type == 0x40 || type == 0x41;
		// The bitmap is looked up when drawn: it may be defined later.
	} else {
		char hex[8];
		std::snprintf(hex, sizeof hex, "0x%02x", type);
		return fail_shape(ctx, std::string("unknown fill style type ") + hex);
	}
	if (tag.failed)
		return fail_shape(ctx, "the fill styles are cut short");
	return true;
}

// A style array count: one byte, or 0xff and two more bytes when extended
// counts are allowed.
static uint32_t read_style_count(swf_bits &tag, bool extended)
{
	uint32_t count = tag.u8();
	if (count == 0xff && extended)
		count = tag.u16();
	return count;
}

// FILLSTYLEARRAY and LINESTYLEARRAY, appended to the shape's styles.
static bool read_styles(read_context &ctx, swf_bits &tag, int version, swf_shape *shape)
{
	uint32_t fills = read_style_count(tag, version >= 2);
	for (uint32_t i = 0; i < fills; i++) {
		swf_fill fill;
		if (!read_fill(ctx, tag, version, &fill))
			return false;
		shape->fills.push_back(std::move(fill));
	}
	uint32_t lines = read_style_count(tag, true);
	for (uint32_t i = 0; i < lines; i++) {
		swf_line line{};
		line.cap = cap_round;
		line.join = join_round;
		line.miter_limit = 3;
		line.width = tag.u16();
		if (version >= 4) {
			line.cap = static_cast<swf_cap>(std::min<uint32_t>(tag.ub(2), cap_square));
			line.join = static_cast<swf_join>(std::min<uint32_t>(tag.ub(2), join_miter));
			line.has_fill = tag.ub(1);
			tag.ub(3); // no horizontal or vertical scaling, pixel hinting
			tag.ub(5);
			tag.ub(1); // no close
			tag.ub(2); // the end cap: one cap for both ends
			if (line.join == join_miter)
				line.miter_limit = tag.u16() / 256.0;
			if (line.has_fill) {
				if (!read_fill(ctx, tag, version, &line.fill))
					return false;
			} else {
				line.color = read_rgba(tag);
			}
		} else {
			line.color = version >= 3 ? read_rgba(tag) : read_rgb(tag);
		}
		if (tag.failed)
			return fail_shape(ctx, "the line styles are cut short");
		shape->lines.push_back(line);
	}
	return true;
}

static uint64_t point_key(int32_t x, int32_t y)
{
	return static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y);
}

// Returns the first index >= i in next_free that is still unused, with
// path halving so that long runs of used edges are skipped once.
static uint32_t find_free(std::vector<uint32_t> &next_free, uint32_t i)
{
	while (next_free[i] != i) {
		next_free[i] = next_free[next_free[i]];
		i = next_free[i];
	}
	return i;
}

/*
 * link_fill --
 *	Chains the edges of fill style (1-based) into contours and appends
 *	them to steps. Edges with the fill on both sides lie inside it and
 *	are left out.
 */
static void link_fill(const std::vector<swf_edge> &edges, uint32_t style, std::vector<swf_path_step> *steps)
{
	struct directed {
		int32_t x0, y0, cx, cy, x1, y1;
		bool curved;
	};
	std::vector<directed> own;
	for (const swf_edge &e : edges) {
		if (e.fill0 == e.fill1)
			continue;
		if (e.fill1 == style)
			own.push_back(directed{e.x0, e.y0, e.cx, e.cy, e.x1, e.y1, e.curved});
		else if (e.fill0 == style)
			own.push_back(directed{e.x1, e.y1, e.cx, e.cy, e.x0, e.y0, e.curved});
	}
	if (own.empty())
		return;
	uint32_t count = static_cast<uint32_t>(own.size());
	std::vector<uint32_t> order(count);
	std::iota(order.begin(), order.end(), 0);
	std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
		return point_key(own[a].x0, own[a].y0) < point_key(own[b].x0, own[b].y0);
	});
	std::vector<uint64_t> keys(count);
	for (uint32_t i = 0; i < count; i++)
		keys[i] = point_key(own[order[i]].x0, own[order[i]].y0);
	// next_free[i] == i while order[i] is unused; count is the sentinel.
	std::vector<uint32_t> next_free(count + 1);
	std::iota(next_free.begin(), next_free.end(), 0);

	for (uint32_t first = find_free(next_free, 0); first < count; first = find_free(next_free, 0)) {
		uint32_t at = first;
		const directed &start = own[order[at]];
		steps->push_back(swf_path_step{path_move, 0, 0, start.x0, start.y0});
		for (;;) {
			next_free[at] = at + 1;
			const directed &e = own[order[at]];
			steps->push_back(swf_path_step{e.curved ? path_curve : path_line, e.cx, e.cy, e.x1, e.y1});
			uint64_t key = point_key(e.x1, e.y1);
			uint32_t candidate =
			    static_cast<uint32_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
			candidate = find_free(next_free, candidate);
			if (candidate >= count || keys[candidate] != key)
				break;
			at = candidate;
		}
	}
}

// Appends the edges drawn with line style (1-based) to steps, in the
// order of the records, starting a new polyline wherever one does not
// continue the last.
static void collect_line(const std::vector<swf_edge> &edges, uint32_t style,
                         std::vector<swf_path_step> *steps)
{
	bool open = false;
	int32_t x = 0, y = 0;
	for (const swf_edge &e : edges) {
		if (e.line != style)
			continue;
		if (!open || e.x0 != x || e.y0 != y)
			steps->push_back(swf_path_step{path_move, 0, 0, e.x0, e.y0});
		steps->push_back(swf_path_step{e.curved ? path_curve : path_line, e.cx, e.cy, e.x1, e.y1});
		open = true;
		x = e.x1;
		y = e.y1;
	}
}

// Turns the edges of one style group (fill and line styles from
// fill_base and line_base on) into paths: its fills, then its lines.
static void finish_group(const std::vector<swf_edge> &edges, uint32_t fill_base, uint32_t line_base,
                         swf_shape *shape)
{
	for (uint32_t f = fill_base; f < shape->fills.size(); f++) {
		swf_styled_path path{false, f, {}};
		link_fill(edges, f + 1, &path.steps);
		if (!path.steps.empty())
			shape->paths.push_back(std::move(path));
	}
	for (uint32_t l = line_base; l < shape->lines.size(); l++) {
		swf_styled_path path{true, l, {}};
		collect_line(edges, l + 1, &path.steps);
		if (!path.steps.empty())
			shape->paths.push_back(std::move(path));
	}
}

/*
 * read_shape --
 *	Reads bounds, styles and shape records of a DefineShape tag of
 *	version 1..4 (the id already read) into shape. Style indices outside
 *	the current arrays are an error. Counts edges against the per-shape
 *	and per-movie limits.
 */
bool read_shape(read_context &ctx, swf_bits &tag, int version, swf_shape *shape)
{
	tag.align();
	int n = static_cast<int>(tag.ub(5));
	tag.ub(4 * n); // the shape's bounds, not needed to draw it
	tag.align();
	if (version >= 4) {
		n = static_cast<int>(tag.ub(5));
		tag.ub(4 * n); // edge bounds
		tag.align();
		tag.u8(); // winding rule and stroke scaling flags
	}
	if (!read_styles(ctx, tag, version, shape))
		return false;
	return read_shape_records(ctx, tag, version, shape, nullptr);
}

/*
 * read_shape_records --
 *	Reads the style index sizes and shape records that follow a shape's
 *	styles (or begin a glyph, whose one fill style shape already holds),
 *	up to the end record, into shape's paths.
 */
bool read_shape_records(read_context &ctx, swf_bits &tag, int version, swf_shape *shape,
                        std::vector<swf_edge> *all_edges)
{
	uint32_t fill_bits = tag.ub(4), line_bits = tag.ub(4);
	uint32_t fill_base = 0, line_base = 0;
	std::vector<swf_edge> edges;
	size_t shape_edges = 0; // all of them, against max_shape_edges
	int64_t x = 0, y = 0;
	uint32_t fill0 = 0, fill1 = 0, line = 0;
	for (;;) {
		if (tag.failed)
			return fail_shape(ctx, "the shape records are cut short");
		if (tag.ub(1) == 0) {
			uint32_t flags = tag.ub(5);
			if (flags == 0)
				break; // end of shape
			bool new_styles = flags & 0x10, has_line = flags & 0x08, has_fill1 = flags & 0x04;
			bool has_fill0 = flags & 0x02, has_move = flags & 0x01;
			if (has_move) {
				int bits = static_cast<int>(tag.ub(5));
				x = tag.sb(bits);
				y = tag.sb(bits);
			}
			uint32_t fill_count = static_cast<uint32_t>(shape->fills.size()) - fill_base;
			uint32_t line_count = static_cast<uint32_t>(shape->lines.size()) - line_base;
			if (has_fill0)
				fill0 = tag.ub(static_cast<int>(fill_bits));
			if (has_fill1)
				fill1 = tag.ub(static_cast<int>(fill_bits));
			if (has_line)
				line = tag.ub(static_cast<int>(line_bits));
			if (tag.failed)
				continue;
			if ((has_fill0 && fill0 > fill_count) || (has_fill1 && fill1 > fill_count))
				return fail_shape(ctx, "an edge names fill style " + std::to_string(std::max(fill0, fill1))
				                           + " of " + std::to_string(fill_count));
			if (has_line && line > line_count)
				return fail_shape(ctx, "an edge names line style " + std::to_string(line) + " of "
				                           + std::to_string(line_count));
			// Indices are kept 1-based over the whole shape's styles.
			if (has_fill0)
				fill0 = fill0 == 0 ? 0 : fill0 + fill_base;
			if (has_fill1)
				fill1 = fill1 == 0 ? 0 : fill1 + fill_base;
			if (has_line)
				line = line == 0 ? 0 : line + line_base;
			if (new_styles) {
				finish_group(edges, fill_base, line_base, shape);
				edges.clear();
				fill_base = static_cast<uint32_t>(shape->fills.size());
				line_base = static_cast<uint32_t>(shape->lines.size());
				if (!read_styles(ctx, tag, version, shape))
					return false;
				fill_bits = tag.ub(4);
				line_bits = tag.ub(4);
				fill0 = fill1 = line = 0;
			}
			continue;
		}
		swf_edge e{};
		e.x0 = static_cast<int32_t>(x);
		e.y0 = static_cast<int32_t>(y);
		e.fill0 = fill0;
		e.fill1 = fill1;
		e.line = line;
		bool straight = tag.ub(1);
		int bits = static_cast<int>(tag.ub(4)) + 2;
		if (straight) {
			int64_t dx = 0, dy = 0;
			if (tag.ub(1)) {
				dx = tag.sb(bits);
				dy = tag.sb(bits);
			} else if (tag.ub(1)) {
				dy = tag.sb(bits);
			} else {
				dx = tag.sb(bits);
			}
			x = clamp_coordinate(x + dx);
			y = clamp_coordinate(y + dy);
		} else {
			e.curved = true;
			int64_t cx = clamp_coordinate(x + tag.sb(bits));
			int64_t cy = clamp_coordinate(y + tag.sb(bits));
			x = clamp_coordinate(cx + tag.sb(bits));
			y = clamp_coordinate(cy + tag.sb(bits));
			e.cx = static_cast<int32_t>(cx);
			e.cy = static_cast<int32_t>(cy);
		}
		if (tag.failed)
			continue;
		e.x1 = static_cast<int32_t>(x);
		e.y1 = static_cast<int32_t>(y);
		if (++shape_edges > max_shape_edges)
			return fail_shape(ctx, "the shape has more than " + std::to_string(max_shape_edges) + " edges");
		if (++ctx.movie->edge_count > max_swf_edges)
			return fail_shape(ctx, "the movie's shapes have more than " + std::to_string(max_swf_edges)
			                           + " edges together");
		if (all_edges != nullptr)
			all_edges->push_back(e);
		else if (e.fill0 != 0 || e.fill1 != 0 || e.line != 0)
			edges.push_back(e);
	}
	finish_group(edges, fill_base, line_base, shape);
	return true;
}

void link_edges(const std::vector<swf_edge> &edges, swf_shape *shape)
{
	finish_group(edges, 0, 0, shape);
}

bool shape_draws_something(const swf_shape &shape)
{
	for (const swf_styled_path &path : shape.paths)
		if (path.is_line || shape.fills[path.style].kind != fill_unsupported)
			return true;
	return false;
}
