// Reading bitmaps: DefineBits (JPEG with the movie's JPEGTables),
// DefineBitsJPEG2 (JPEG or PNG), DefineBitsJPEG3 (the same with a
// zlib-compressed alpha channel), DefineBitsLossless and
// DefineBitsLossless2 (zlib-compressed colour-mapped, 15-bit or 32-bit
// pixels). Each is decoded once, into premultiplied 32-bit pixels. A
// bitmap that cannot be decoded (a GIF, damaged data, too large) is left
// out with a notice; the movie still plays.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "swf_read.h"

static bool fail_bitmap(read_context &ctx, const std::string &why)
{
	ctx.error = why;
	return false;
}

// Leaves a bitmap out: counted, and the first reason kept for the notice.
static bool leave_out(read_context &ctx, uint16_t id, const std::string &why)
{
	if (ctx.movie->undecoded_bitmaps++ == 0)
		ctx.movie->bitmap_problem = "bitmap " + std::to_string(id) + ": " + why;
	return true;
}

// Whether a bitmap of width x height may be decoded; *why says why not.
static bool bitmap_fits(read_context &ctx, uint32_t width, uint32_t height, std::string *why)
{
	if (width == 0 || height == 0 || width > max_bitmap_side || height > max_bitmap_side) {
		*why = std::to_string(width) + " x " + std::to_string(height) + " pixels, not 1 to "
		       + std::to_string(max_bitmap_side) + " a side";
		return false;
	}
	if (ctx.movie->bitmap_pixels + size_t{width} * height > max_bitmap_pixels) {
		*why = "the movie's bitmaps have more than " + std::to_string(max_bitmap_pixels) + " pixels together";
		return false;
	}
	return true;
}

static bool add_bitmap(read_context &ctx, uint16_t id, swf_bitmap &&bitmap)
{
	if (ctx.movie->characters[id].kind != character_none)
		return true;
	ctx.movie->bitmap_pixels += bitmap.pixels.size();
	ctx.movie->bitmaps.push_back(std::move(bitmap));
	define_character(ctx, id, character_bitmap, static_cast<uint32_t>(ctx.movie->bitmaps.size() - 1));
	return true;
}

static uint32_t premultiplied(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
	return a << 24 | (r * a + 127) / 255 << 16 | (g * a + 127) / 255 << 8 | (b * a + 127) / 255;
}

// ---- JPEG ------------------------------------------------------------

struct jpeg_failure {
	jpeg_error_mgr manager;
	jmp_buf back;
	char message[JMSG_LENGTH_MAX];
};

static void on_jpeg_error(j_common_ptr info)
{
	jpeg_failure *failure = reinterpret_cast<jpeg_failure *>(info->err);
	info->err->format_message(info, failure->message);
	longjmp(failure->back, 1);
}

static void ignore_jpeg_warning(j_common_ptr, int)
{
}

/*
 * decode_jpeg --
 *	Decodes the JPEG image in data, after the tables in tables when
 *	there are any, into bitmap (opaque). Returns false with *why.
 */
static bool decode_jpeg(read_context &ctx, const std::vector<uint8_t> &tables,
                        const std::vector<uint8_t> &data, swf_bitmap *bitmap, std::string *why)
{
	jpeg_decompress_struct info;
	jpeg_failure failure;
	info.err = jpeg_std_error(&failure.manager);
	failure.manager.error_exit = on_jpeg_error;
	failure.manager.emit_message = ignore_jpeg_warning;
	std::vector<JSAMPLE> row;
	if (setjmp(failure.back)) {
		*why = std::string("the JPEG data is damaged: ") + failure.message;
		jpeg_destroy_decompress(&info);
		return false;
	}
	jpeg_create_decompress(&info);
	if (!tables.empty()) {
		jpeg_mem_src(&info, tables.data(), static_cast<unsigned long>(tables.size()));
		jpeg_read_header(&info, FALSE);
	}
	jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
	jpeg_read_header(&info, TRUE);
	if (!bitmap_fits(ctx, info.image_width, info.image_height, why)) {
		jpeg_destroy_decompress(&info);
		return false;
	}
	info.out_color_space = JCS_RGB;
	jpeg_start_decompress(&info);
	bitmap->width = info.output_width;
	bitmap->height = info.output_height;
	bitmap->pixels.assign(size_t{bitmap->width} * bitmap->height, 0);
	row.resize(size_t{bitmap->width} * 3);
	while (info.output_scanline < info.output_height) {
		uint32_t y = info.output_scanline;
		JSAMPLE *rows[1] = {row.data()};
		jpeg_read_scanlines(&info, rows, 1);
		uint32_t *out = bitmap->pixels.data() + size_t{y} * bitmap->width;
		for (uint32_t x = 0; x < bitmap->width; x++)
			out[x] = 0xff000000u | row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];
	}
	jpeg_finish_decompress(&info);
	jpeg_destroy_decompress(&info);
	return true;
}

// JPEG data as movies hold it, with every FF D9 FF D8 (an end of image
// and a new start, which some writers put between the tables and the
// image, or before everything) taken out: they cannot occur inside the
// entropy-coded data.
static std::vector<uint8_t> joined_jpeg(const uint8_t *data, size_t size)
{
	std::vector<uint8_t> out;
	out.reserve(size);
	for (size_t i = 0; i < size; i++) {
		if (i + 3 < size && data[i] == 0xff && data[i + 1] == 0xd9 && data[i + 2] == 0xff
		    && data[i + 3] == 0xd8) {
			i += 3;
			continue;
		}
		out.push_back(data[i]);
	}
	return out;
}

// ---- PNG and GIF inside the JPEG tags -------------------------------

static bool decode_png(read_context &ctx, const uint8_t *data, size_t size, swf_bitmap *bitmap,
                       std::string *why)
{
	png_image image;
	std::memset(&image, 0, sizeof image);
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory(&image, data, size)) {
		*why = std::string("the PNG data is damaged: ") + image.message;
		return false;
	}
	if (!bitmap_fits(ctx, image.width, image.height, why)) {
		png_image_free(&image);
		return false;
	}
	image.format = PNG_FORMAT_RGBA;
	std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
		*why = std::string("the PNG data is damaged: ") + image.message;
		png_image_free(&image);
		return false;
	}
	bitmap->width = image.width;
	bitmap->height = image.height;
	bitmap->pixels.resize(size_t{image.width} * image.height);
	for (size_t i = 0; i < bitmap->pixels.size(); i++)
		bitmap->pixels[i] = premultiplied(rgba[4 * i + 3], rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
	return true;
}

/*
 * decode_image --
 *	The image data of DefineBits and DefineBitsJPEG 2 and 3: JPEG, or
 *	from version 8 PNG; GIF is not decoded.
 */
static bool decode_image(read_context &ctx, const uint8_t *data, size_t size, bool with_tables,
                         swf_bitmap *bitmap, std::string *why)
{
	static const uint8_t png_signature[] = {0x89, 'P', 'N', 'G'};
	if (size >= 4 && std::memcmp(data, png_signature, 4) == 0)
		return decode_png(ctx, data, size, bitmap, why);
	if (size >= 3 && std::memcmp(data, "GIF", 3) == 0) {
		*why = "GIF bitmaps are not decoded";
		return false;
	}
	std::vector<uint8_t> tables;
	if (with_tables)
		tables = joined_jpeg(ctx.movie->jpeg_tables.data(), ctx.movie->jpeg_tables.size());
	return decode_jpeg(ctx, tables, joined_jpeg(data, size), bitmap, why);
}

// ---- zlib -------------------------------------------------------------

// Inflates data into exactly out->size() bytes; false when the stream is
// damaged or shorter.
static bool inflate_exactly(const uint8_t *data, size_t size, std::vector<uint8_t> *out)
{
	z_stream z{};
	if (inflateInit(&z) != Z_OK)
		return false;
	z.next_in = const_cast<uint8_t *>(data);
	z.avail_in = static_cast<uInt>(size);
	z.next_out = out->data();
	z.avail_out = static_cast<uInt>(out->size());
	int status = Z_OK;
	while (status == Z_OK && z.avail_out > 0)
		status = inflate(&z, Z_NO_FLUSH);
	inflateEnd(&z);
	return z.avail_out == 0;
}

// ---- the tags ----------------------------------------------------------

bool read_jpeg_tables(read_context &ctx, swf_bits &tag)
{
	ctx.movie->jpeg_tables.assign(tag.data, tag.data + tag.size);
	return true;
}

/*
 * read_jpeg_bitmap --
 *	DefineBits (version 1), DefineBitsJPEG2 (2) and DefineBitsJPEG3 (3,
 *	whose alpha channel follows the image, zlib-compressed, one byte a
 *	pixel; its colours are taken as premultiplied, and kept within the
 *	alpha). An alpha offset of 0 means an image without alpha.
 */
static bool read_jpeg_bitmap(read_context &ctx, swf_bits &tag, int version)
{
	uint16_t id = tag.u16();
	size_t image_size = tag.bytes_left();
	if (version == 3) {
		image_size = tag.u32();
		if (tag.failed || image_size > tag.bytes_left())
			return fail_bitmap(ctx, "the image data is cut short");
		// Some writers give an offset of 0 and no alpha: all is the image.
		if (image_size == 0)
			image_size = tag.bytes_left();
	}
	if (tag.failed)
		return fail_bitmap(ctx, "the bitmap is cut short");
	const uint8_t *image = tag.data + tag.pos;
	swf_bitmap bitmap{};
	if (!ctx.decode_bitmaps)
		return add_bitmap(ctx, id, std::move(bitmap));
	std::string why;
	if (!decode_image(ctx, image, image_size, version == 1, &bitmap, &why))
		return leave_out(ctx, id, why);
	const uint8_t *alpha = image + image_size;
	size_t alpha_size = tag.size - (tag.pos + image_size);
	if (version == 3 && alpha_size > 0) {
		std::vector<uint8_t> values(bitmap.pixels.size());
		if (!inflate_exactly(alpha, alpha_size, &values))
			return leave_out(ctx, id, "the alpha channel is damaged or short");
		for (size_t i = 0; i < values.size(); i++) {
			uint32_t p = bitmap.pixels[i], a = values[i];
			uint32_t r = std::min<uint32_t>(p >> 16 & 0xff, a), g = std::min<uint32_t>(p >> 8 & 0xff, a);
			uint32_t b = std::min<uint32_t>(p & 0xff, a);
			bitmap.pixels[i] = a << 24 | r << 16 | g << 8 | b;
		}
	}
	return add_bitmap(ctx, id, std::move(bitmap));
}

bool read_define_bits(read_context &ctx, swf_bits &tag)
{
	return read_jpeg_bitmap(ctx, tag, 1);
}

bool read_define_bits_jpeg_2(read_context &ctx, swf_bits &tag)
{
	return read_jpeg_bitmap(ctx, tag, 2);
}

bool read_define_bits_jpeg_3(read_context &ctx, swf_bits &tag)
{
	return read_jpeg_bitmap(ctx, tag, 3);
}

/*
 * read_lossless_bitmap --
 *	DefineBitsLossless (version 1: opaque) and DefineBitsLossless2
 *	(version 2: with premultiplied alpha): format 3 is a colour map of up
 *	to 256 entries and one byte a pixel, format 4 (version 1 only) 15-bit
 *	pixels, format 5 32-bit pixels; rows of formats 3 and 4 are padded to
 *	4 bytes.
 */
static bool read_lossless_bitmap(read_context &ctx, swf_bits &tag, int version)
{
	uint16_t id = tag.u16();
	uint8_t format = tag.u8();
	uint32_t width = tag.u16(), height = tag.u16();
	uint32_t colors = format == 3 ? tag.u8() + 1u : 0;
	if (tag.failed)
		return fail_bitmap(ctx, "the bitmap header is cut short");
	if (format < 3 || format > 5 || (format == 4 && version == 2))
		return leave_out(ctx, id, "pixel format " + std::to_string(format) + " is not one of 3, 4 and 5");
	std::string why;
	if (!bitmap_fits(ctx, width, height, &why))
		return leave_out(ctx, id, why);
	if (!ctx.decode_bitmaps)
		return add_bitmap(ctx, id, swf_bitmap{});
	size_t entry = version == 2 ? 4 : 3;
	size_t row = format == 3 ? (width + 3) & ~3u : format == 4 ? (width * 2 + 3) & ~3u : width * 4;
	size_t map = format == 3 ? colors * entry : 0;
	std::vector<uint8_t> data(map + row * height);
	if (!inflate_exactly(tag.data + tag.pos, tag.bytes_left(), &data))
		return leave_out(ctx, id, "the zlib-compressed pixels are damaged or short");
	swf_bitmap bitmap{width, height, std::vector<uint32_t>(size_t{width} * height)};
	std::vector<uint32_t> palette(256, 0);
	for (uint32_t i = 0; i < colors; i++) {
		const uint8_t *c = data.data() + i * entry;
		palette[i] = premultiplied(version == 2 ? c[3] : 255, c[0], c[1], c[2]);
	}
	for (uint32_t y = 0; y < height; y++) {
		const uint8_t *in = data.data() + map + y * row;
		uint32_t *out = bitmap.pixels.data() + size_t{y} * width;
		for (uint32_t x = 0; x < width; x++) {
			if (format == 3) {
				out[x] = palette[in[x]];
			} else if (format == 4) {
				uint32_t v = in[2 * x] << 8 | in[2 * x + 1];
				uint32_t r = (v >> 10 & 31) * 255 / 31, g = (v >> 5 & 31) * 255 / 31, b = (v & 31) * 255 / 31;
				out[x] = 0xff000000u | r << 16 | g << 8 | b;
			} else {
				const uint8_t *p = in + 4 * x;
				uint32_t a = version == 2 ? p[0] : 255;
				// Premultiplied already: a colour above its alpha is kept within it.
				uint32_t r = std::min<uint32_t>(p[1], a), g = std::min<uint32_t>(p[2], a);
				uint32_t b = std::min<uint32_t>(p[3], a);
				out[x] = a << 24 | r << 16 | g << 8 | b;
			}
		}
	}
	return add_bitmap(ctx, id, std::move(bitmap));
}

bool read_define_bits_lossless(read_context &ctx, swf_bits &tag)
{
	return read_lossless_bitmap(ctx, tag, 1);
}

bool read_define_bits_lossless_2(read_context &ctx, swf_bits &tag)
{
	return read_lossless_bitmap(ctx, tag, 2);
}
