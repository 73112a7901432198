// Drawing the stage of a vector movie with Cairo.
//
// The stage rectangle is stretched to fill the bounds, as video frames
// are: x and y scale independently, so the movie's aspect ratio is not
// kept. The picture is drawn top-down into a scratch image and then copied
// row by row, bottom row first, into the capture surface, so that a
// reader never sees a half-drawn frame, only a half-copied one.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf_player.h"

// A stroke is at least this wide on the picture (pixels), as hairlines are.
constexpr double min_line_pixels = 1.0;
// Colour transforms applied to one object: its own and its parents'.
constexpr int max_cxform_chain = max_sprite_nesting + 2;
// Gradients span -16384..16384 twips in their own space.
constexpr double gradient_half_size = 16384;

// What is drawn for one picture.
struct draw_context {
	swf_stage *stage;
	cairo_t *cr;
	const swf_cxform *cxforms[max_cxform_chain]; // innermost first
	int cxform_count;
	size_t steps; // path steps drawn, against max_drawn_steps
};

static double channel(uint8_t value)
{
	return value / 255.0;
}

// The colour after the chain of colour transforms, innermost first.
static swf_rgba transform_color(const draw_context &dc, swf_rgba color)
{
	int c[4] = {color.r, color.g, color.b, color.a};
	for (int t = 0; t < dc.cxform_count; t++)
		for (int i = 0; i < 4; i++)
			c[i] = std::clamp(c[i] * dc.cxforms[t]->mult[i] / 256 + dc.cxforms[t]->add[i], 0, 255);
	return swf_rgba{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]),
	                static_cast<uint8_t>(c[3])};
}

static cairo_matrix_t to_cairo(const swf_matrix &m)
{
	cairo_matrix_t cm;
	cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
	return cm;
}

// Whether m can be inverted and is finite: Cairo stops drawing for good
// after it is handed a singular matrix.
static bool usable_matrix(const cairo_matrix_t &m)
{
	cairo_matrix_t inverse = m;
	double det = m.xx * m.yy - m.xy * m.yx;
	return std::isfinite(det) && std::fabs(det) > 1e-12
	       && cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
}

/*
 * set_bitmap_source --
 *	Makes the bitmap of fill, placed by its matrix, the source of dc.cr.
 *	Colour transforms change only its alpha (see bitmap_alpha).
 */
static bool set_bitmap_source(draw_context &dc, const swf_fill &fill)
{
	const swf_movie &movie = *dc.stage->movie;
	const swf_character &character = movie.characters[fill.bitmap];
	cairo_matrix_t placement = to_cairo(fill.matrix);
	if (character.kind != character_bitmap || !usable_matrix(placement))
		return false;
	const swf_bitmap &bitmap = movie.bitmaps[character.index];
	cairo_surface_t *image = cairo_image_surface_create_for_data(
	    reinterpret_cast<unsigned char *>(const_cast<uint32_t *>(bitmap.pixels.data())), CAIRO_FORMAT_ARGB32,
	    static_cast<int>(bitmap.width), static_cast<int>(bitmap.height), static_cast<int>(bitmap.width * 4));
	cairo_pattern_t *pattern = cairo_pattern_create_for_surface(image);
	cairo_surface_destroy(image);
	cairo_pattern_set_extend(pattern, fill.repeated ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
	cairo_pattern_set_filter(pattern, fill.smoothed ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
	cairo_matrix_invert(&placement);
	cairo_pattern_set_matrix(pattern, &placement);
	cairo_set_source(dc.cr, pattern);
	cairo_pattern_destroy(pattern);
	return true;
}

// The alpha by which the colour transforms in force multiply a bitmap.
static double bitmap_alpha(const draw_context &dc)
{
	swf_rgba white = transform_color(dc, swf_rgba{255, 255, 255, 255});
	return channel(white.a);
}

/*
 * set_fill_source --
 *	Makes fill the source of dc.cr in the current user space (the shape's).
 *	Returns false for a fill that draws nothing (a bitmap, or a gradient
 *	whose matrix is singular).
 */
static bool set_fill_source(draw_context &dc, const swf_fill &fill)
{
	if (fill.kind == fill_solid) {
		swf_rgba c = transform_color(dc, fill.color);
		cairo_set_source_rgba(dc.cr, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
		return true;
	}
	if (fill.kind == fill_unsupported)
		return false;
	if (fill.kind == fill_bitmap)
		return set_bitmap_source(dc, fill);
	// The pattern is the gradient square shrunk to -1..1: Cairo hands
	// pattern coordinates to pixman in 16.16 fixed point, where the
	// square's own coordinates, seen from a repeated gradient's far
	// copies, overflow.
	cairo_matrix_t placement, unit;
	cairo_matrix_init_scale(&unit, gradient_half_size, gradient_half_size);
	cairo_matrix_t gradient = to_cairo(fill.matrix);
	cairo_matrix_multiply(&placement, &unit, &gradient);
	if (!usable_matrix(placement))
		return false;
	cairo_pattern_t *pattern;
	if (fill.kind == fill_linear)
		pattern = cairo_pattern_create_linear(-1, 0, 1, 0);
	else
		pattern = cairo_pattern_create_radial(fill.kind == fill_focal ? fill.focal : 0, 0, 0, 0, 0, 1);
	for (const swf_gradient_stop &stop : fill.stops) {
		swf_rgba c = transform_color(dc, stop.color);
		cairo_pattern_add_color_stop_rgba(pattern, stop.ratio / 255.0, channel(c.r), channel(c.g),
		                                  channel(c.b), channel(c.a));
	}
	static const cairo_extend_t extends[] = {CAIRO_EXTEND_PAD, CAIRO_EXTEND_REFLECT, CAIRO_EXTEND_REPEAT};
	cairo_pattern_set_extend(pattern, extends[fill.spread < 3 ? fill.spread : 0]);
	// A pattern's matrix maps user space to pattern space.
	cairo_matrix_invert(&placement);
	cairo_pattern_set_matrix(pattern, &placement);
	cairo_set_source(dc.cr, pattern);
	cairo_pattern_destroy(pattern);
	return true;
}

static void add_path(cairo_t *cr, const std::vector<swf_path_step> &steps, bool close_contours)
{
	double x = 0, y = 0;
	bool open = false;
	for (const swf_path_step &s : steps) {
		if (s.op == path_move) {
			if (open && close_contours)
				cairo_close_path(cr);
			cairo_move_to(cr, s.x, s.y);
			open = true;
		} else if (s.op == path_line) {
			cairo_line_to(cr, s.x, s.y);
		} else {
			// A quadratic curve as the cubic through the same points.
			cairo_curve_to(cr, x + 2.0 / 3 * (s.cx - x), y + 2.0 / 3 * (s.cy - y),
			               s.x + 2.0 / 3 * (s.cx - s.x), s.y + 2.0 / 3 * (s.cy - s.y), s.x, s.y);
		}
		x = s.x;
		y = s.y;
	}
	if (open && close_contours)
		cairo_close_path(cr);
}

static void draw_line_path(draw_context &dc, const swf_line &line, const swf_styled_path &path)
{
	if (line.has_fill) {
		if (!set_fill_source(dc, line.fill))
			return;
	} else {
		swf_rgba c = transform_color(dc, line.color);
		cairo_set_source_rgba(dc.cr, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
	}
	static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_SQUARE};
	static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL,
	                                          CAIRO_LINE_JOIN_MITER};
	cairo_set_line_cap(dc.cr, caps[line.cap]);
	cairo_set_line_join(dc.cr, joins[line.join]);
	cairo_set_miter_limit(dc.cr, std::max(1.0, line.miter_limit));
	// The width in user space of a stroke min_line_pixels wide on the
	// picture, measured along the axis that shrinks the most.
	double ux = min_line_pixels, uy = 0, vx = 0, vy = min_line_pixels;
	cairo_device_to_user_distance(dc.cr, &ux, &uy);
	cairo_device_to_user_distance(dc.cr, &vx, &vy);
	double thinnest = std::max(std::hypot(ux, uy), std::hypot(vx, vy));
	cairo_set_line_width(dc.cr, std::max<double>(line.width, thinnest));
	add_path(dc.cr, path.steps, false);
	cairo_stroke(dc.cr);
}

// Whether drawing n more path steps keeps the picture within
// max_drawn_steps; says once when it does not.
static bool take_steps(draw_context &dc, size_t n)
{
	if (dc.steps + n > max_drawn_steps) {
		add_stage_notice(dc.stage, &dc.stage->told_drawing,
		                 "a picture needs more than " + std::to_string(max_drawn_steps)
		                     + " path steps: the rest is left out");
		return false;
	}
	dc.steps += n;
	return true;
}

static void draw_shape(draw_context &dc, const swf_shape &shape)
{
	for (const swf_styled_path &path : shape.paths) {
		if (!take_steps(dc, path.steps.size()))
			return;
		if (path.is_line) {
			draw_line_path(dc, shape.lines[path.style], path);
			continue;
		}
		const swf_fill &fill = shape.fills[path.style];
		if (!set_fill_source(dc, fill))
			continue;
		cairo_set_fill_rule(dc.cr, CAIRO_FILL_RULE_EVEN_ODD);
		add_path(dc.cr, path.steps, true);
		if (fill.kind == fill_bitmap && dc.cxform_count > 0) {
			cairo_save(dc.cr);
			cairo_clip(dc.cr);
			cairo_paint_with_alpha(dc.cr, bitmap_alpha(dc));
			cairo_restore(dc.cr);
		} else {
			cairo_fill(dc.cr);
		}
	}
}

static void set_color(draw_context &dc, swf_rgba color)
{
	swf_rgba c = transform_color(dc, color);
	cairo_set_source_rgba(dc.cr, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// A device font's line, in the fallback font at the run's height.
static void draw_device_run(draw_context &dc, const swf_glyph_run &run)
{
	cairo_save(dc.cr);
	cairo_select_font_face(dc.cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_font_size(dc.cr, std::max<double>(run.height, 1));
	cairo_move_to(dc.cr, run.x, run.y);
	cairo_show_text(dc.cr, run.device_text.c_str());
	cairo_restore(dc.cr);
}

/*
 * draw_text --
 *	Draws a text's box (when it has one) and its runs: each glyph's
 *	outline scaled from font units to the run's height at its place on
 *	the baseline, filled in the run's colour.
 */
static void draw_text(draw_context &dc, const swf_text &text)
{
	const swf_movie &movie = *dc.stage->movie;
	cairo_matrix_t m = to_cairo(text.matrix);
	if (!usable_matrix(m))
		return;
	cairo_save(dc.cr);
	cairo_transform(dc.cr, &m);
	if (text.has_box) {
		// A black box, then a white one a pixel (on the picture) inside it.
		double w = static_cast<double>(text.xmax) - text.xmin, h = static_cast<double>(text.ymax) - text.ymin;
		double px = 1, py = 1;
		cairo_device_to_user_distance(dc.cr, &px, &py);
		px = std::fabs(px);
		py = std::fabs(py);
		set_color(dc, swf_rgba{0, 0, 0, 255});
		cairo_rectangle(dc.cr, text.xmin, text.ymin, w, h);
		cairo_fill(dc.cr);
		set_color(dc, swf_rgba{255, 255, 255, 255});
		cairo_rectangle(dc.cr, text.xmin + px, text.ymin + py, std::max(0.0, w - 2 * px),
		                std::max(0.0, h - 2 * py));
		cairo_fill(dc.cr);
	}
	cairo_set_fill_rule(dc.cr, CAIRO_FILL_RULE_EVEN_ODD);
	for (const swf_glyph_run &run : text.runs) {
		set_color(dc, run.color);
		if (!run.device_text.empty()) {
			draw_device_run(dc, run);
			continue;
		}
		const swf_font &font = movie.fonts[run.font];
		double scale = run.height / font.units_per_em;
		double x = run.x;
		for (size_t i = 0; i < run.glyphs.size(); i++) {
			if (run.glyphs[i] < font.glyphs.size() && scale > 0) {
				const std::vector<swf_path_step> &glyph = font.glyphs[run.glyphs[i]];
				if (!take_steps(dc, glyph.size()))
					break;
				cairo_save(dc.cr);
				cairo_translate(dc.cr, x, run.y);
				cairo_scale(dc.cr, scale, scale);
				add_path(dc.cr, glyph, true);
				cairo_restore(dc.cr);
				cairo_fill(dc.cr);
			}
			x += run.advances[i];
		}
	}
	cairo_restore(dc.cr);
}

static void draw_objects(draw_context &dc, const timeline_state &state);

// The drawing of each kind of character placed on a display list.
static void draw_shape_object(draw_context &dc, const stage_object &, const swf_character &character)
{
	draw_shape(dc, dc.stage->movie->shapes[character.index]);
}

static void draw_sprite_object(draw_context &dc, const stage_object &object, const swf_character &)
{
	if (object.sprite)
		draw_objects(dc, *object.sprite);
}

static void draw_text_object(draw_context &dc, const stage_object &, const swf_character &character)
{
	draw_text(dc, dc.stage->movie->texts[character.index]);
}

static void draw_morph_object(draw_context &dc, const stage_object &object, const swf_character &character)
{
	swf_shape &shape = dc.stage->morph_scratch;
	morph_shape_at(dc.stage->movie->morphs[character.index], object.ratio / 65535.0, &shape);
	draw_shape(dc, shape);
}

static void draw_nothing(draw_context &, const stage_object &, const swf_character &)
{
}

static void (*const character_drawers[])(draw_context &, const stage_object &, const swf_character &) = {
    draw_nothing,       // character_none
    draw_shape_object,  // character_shape
    draw_sprite_object, // character_sprite
    draw_text_object,   // character_text
    draw_nothing,       // character_font
    draw_nothing,       // character_bitmap
    draw_morph_object,  // character_morph
    draw_nothing,       // character_other
};

// Draws the objects of state, each under its matrix and colour transform.
static void draw_objects(draw_context &dc, const timeline_state &state)
{
	for (const stage_object &object : state.objects) {
		if (object.is_mask) {
			add_stage_notice(dc.stage, &dc.stage->told_masks, "clipping layers are not applied or drawn");
			continue;
		}
		cairo_matrix_t m = to_cairo(object.matrix);
		if (!usable_matrix(m))
			continue;
		const swf_character &character = dc.stage->movie->characters[object.character];
		if (character_drawers[character.kind] == draw_nothing)
			continue;
		cairo_save(dc.cr);
		cairo_transform(dc.cr, &m);
		if (object.has_cxform && dc.cxform_count < max_cxform_chain) {
			// The object's own transform comes first, before its parents'.
			std::memmove(dc.cxforms + 1, dc.cxforms, dc.cxform_count * sizeof dc.cxforms[0]);
			dc.cxforms[0] = &object.cxform;
			dc.cxform_count++;
		}
		character_drawers[character.kind](dc, object, character);
		if (object.has_cxform && dc.cxforms[0] == &object.cxform) {
			dc.cxform_count--;
			std::memmove(dc.cxforms, dc.cxforms + 1, dc.cxform_count * sizeof dc.cxforms[0]);
		}
		cairo_restore(dc.cr);
	}
}

/*
 * draw_stage --
 *	Draws the background and every object of stage into a scratch image of
 *	the bounds' size, then copies it into the bottom-up surface.
 */
bool draw_stage(swf_stage *stage, const capture_surface *surface, const surface_rect *bounds,
                std::string *error)
{
	int width = bounds->right - bounds->left;
	int height = bounds->bottom - bounds->top;
	cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
	cairo_t *cr = cairo_create(image);
	if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
		*error = cairo_status_to_string(cairo_status(cr));
		cairo_destroy(cr);
		cairo_surface_destroy(image);
		return false;
	}
	const swf_movie &movie = *stage->movie;
	cairo_set_source_rgb(cr, channel(movie.background.r), channel(movie.background.g),
	                     channel(movie.background.b));
	cairo_paint(cr);
	cairo_scale(cr, static_cast<double>(width) / (static_cast<double>(movie.xmax) - movie.xmin),
	            static_cast<double>(height) / (static_cast<double>(movie.ymax) - movie.ymin));
	cairo_translate(cr, -static_cast<double>(movie.xmin), -static_cast<double>(movie.ymin));

	draw_context dc{};
	dc.stage = stage;
	dc.cr = cr;
	draw_objects(dc, stage->root);

	bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
	if (!drawn)
		*error = cairo_status_to_string(cairo_status(cr));
	cairo_destroy(cr);
	cairo_surface_flush(image);
	if (drawn) {
		// RGB24 pixels are 32-bit 0x00RRGGBB words: blue, green, red, unused in memory.
		const uint8_t *source = cairo_image_surface_get_data(image);
		int source_stride = cairo_image_surface_get_stride(image);
		size_t row_bytes = static_cast<size_t>(surface->width) * 4;
		for (int row = 0; row < height; row++) {
			uint8_t *target = surface->pixels
			                  + static_cast<size_t>(surface->height - 1 - bounds->top - row) * row_bytes
			                  + static_cast<size_t>(bounds->left) * 4;
			std::memcpy(target, source + static_cast<size_t>(row) * source_stride,
			            static_cast<size_t>(width) * 4);
		}
	}
	cairo_surface_destroy(image);
	return drawn;
}
