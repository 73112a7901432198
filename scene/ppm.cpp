// The PPM reader and the conversion of images into texel blocks.
//
// Read is the binary "P6" form as image tools write it: the line "P6",
// any number of comment lines starting with '#', a line holding the width
// and the height, a line holding maxval, then the raster.  Samples are one
// byte each up to maxval 255 and two bytes (most significant first) above;
// the raster is kept as bytes on the 0 .. 255 scale.

#include "scene/ppm.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scene/scene.h"

// The largest raster read, in bytes: 1 GiB, far beyond any texture
// source, so that a corrupt size line cannot ask for all memory.
static const int64_t max_raster_bytes = int64_t(1) << 30;
// Header lines longer than this are cut; the rest of the line is skipped.
static const int header_line_size = 100;

// Reads one line into line (NUL-terminated, without its end) and skips
// what does not fit.  Returns false at the end of the file or on a read
// error, with nothing read.
static bool read_header_line(FILE *file, char *line)
{
    if (!std::fgets(line, header_line_size, file)) return false;
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
        line[length - 1] = '\0';
        return true;
    }
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
    }
    return true;
}

static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

static const char *skip_blanks(const char *text)
{
    while (is_blank(*text)) text++;
    return text;
}

// A decimal integer at text (after blanks); *end moves past it.  False
// when there are no digits or the number does not fit an int.
static bool read_integer(const char *text, const char **end, int *value)
{
    text = skip_blanks(text);
    char *stop;
    errno = 0;
    long number = std::strtol(text, &stop, 10);
    if (stop == text || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
    *value = static_cast<int>(number);
    *end = stop;
    return true;
}

// The reason a stream failed: a read error or the end of the file.
static std::string stream_failure(FILE *file, const char *at_end)
{
    if (std::ferror(file)) return std::string("cannot read it: ") + std::strerror(errno);
    return at_end;
}

// Reads the header up to the end of the maxval line.  On success the
// file stands at the first raster byte.  Prints the "Picture:" line once
// the three numbers are known, before they are checked.
static bool read_header(FILE *file, const char *path, int *width, int *height, int *maxval,
                        std::string *error)
{
    char line[header_line_size];
    if (!read_header_line(file, line)) {
        *error = stream_failure(file, "it is empty");
        return false;
    }
    if (std::strncmp(line, "P6", 2) != 0) {
        *error = "it does not begin with \"P6\" (only binary PPM images are read)";
        return false;
    }
    const char *rest = skip_blanks(line + 2);
    if (*rest != '\0' && *rest != '#') {
        *error = "the size must stand on a line of its own after \"P6\"";
        return false;
    }

    do {
        if (!read_header_line(file, line)) {
            *error = stream_failure(file, "it ends before the size line");
            return false;
        }
    } while (line[0] == '#');

    // The height is read after the first blank; a line holding only the
    // width gives the height 0.
    const char *after;
    if (!read_integer(line, &after, width)) {
        *error = std::string("the size line \"") + line + "\" does not begin with a width";
        return false;
    }
    *height = 0;
    const char *height_text = skip_blanks(after);
    if (*height_text != '\0') {
        if (!read_integer(height_text, &after, height) || *skip_blanks(after) != '\0') {
            *error = std::string("the size line \"") + line +
                     "\" is not a width and a height (maxval goes on the next line)";
            return false;
        }
    }

    if (!read_header_line(file, line)) {
        *error = stream_failure(file, "it ends before the maxval line");
        return false;
    }
    *maxval = 0;
    bool maxval_read = read_integer(line, &after, maxval) && *skip_blanks(after) == '\0';

    std::fprintf(stderr, "Picture: %s(%d x %d) (maxval=%d)\n", path, *width, *height, *maxval);

    if (!maxval_read || *maxval < 1 || *maxval > 65535) {
        *error = std::string("the maxval line \"") + line + "\" is not a number in 1..65535";
        return false;
    }
    if (*width < 0 || *height < 0) {
        *error =
            "its size " + std::to_string(*width) + " x " + std::to_string(*height) + " is negative";
        return false;
    }
    return true;
}

// A sample on the 0 .. maxval scale brought to 0 .. 255, rounded to the
// nearest; samples above maxval count as maxval.
static uint8_t scale_sample(unsigned sample, unsigned maxval)
{
    if (sample > maxval) sample = maxval;
    return static_cast<uint8_t>((sample * 255u + maxval / 2) / maxval);
}

// What a raster that ends early is refused with: how much of it there is.
static std::string short_raster(int64_t available, int64_t needed, int width, int height)
{
    std::printf("BAD PPM:short file!\n");
    if (available < 0) available = 0;
    return "its raster ends after " + std::to_string(available) + " of the " +
           std::to_string(needed) + " bytes that " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels need";
}

// Reads the raster of sample_count samples into raster.  Returns the bytes
// of the file it read (*read_bytes) and false when they are fewer than the
// raster needs, or when a temporary buffer for two-byte samples cannot be
// had (then *read_bytes is -1).
static bool read_raster(FILE *file, uint8_t *raster, size_t sample_count, int maxval,
                        int64_t *read_bytes)
{
    if (maxval == 255) {
        size_t got = std::fread(raster, 1, sample_count, file);
        *read_bytes = static_cast<int64_t>(got);
        return got == sample_count;
    }
    size_t sample_bytes = maxval > 255 ? 2 : 1;
    uint8_t *bytes = static_cast<uint8_t *>(std::malloc(sample_count * sample_bytes + 1));
    if (!bytes) {
        *read_bytes = -1;
        return false;
    }
    size_t got = std::fread(bytes, 1, sample_count * sample_bytes, file);
    *read_bytes = static_cast<int64_t>(got);
    if (got < sample_count * sample_bytes) {
        std::free(bytes);
        return false;
    }
    for (size_t k = 0; k < sample_count; k++) {
        unsigned sample = sample_bytes == 2 ? (bytes[2 * k] << 8) | bytes[2 * k + 1] : bytes[k];
        raster[k] = scale_sample(sample, static_cast<unsigned>(maxval));
    }
    std::free(bytes);
    return true;
}

// Reads a P6 image into a new image_block.  Returns null with the reason
// in *error when the file cannot be opened or read, is a device or a pipe
// (an endless stream without a line end would never finish the header),
// is no P6 image, has a header this reader cannot make sense of, or holds
// less raster than its size says; nothing half-read is kept.  The size is
// checked against the file's length before the raster is allocated, so a
// header that claims a huge picture costs no memory.
image_block *read_ppm(const char *path, std::string *error)
{
    FILE *file = std::fopen(path, "rb");
    if (!file) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        *error = "it is a device or a pipe, not an image file";
        std::fclose(file);
        return nullptr;
    }
    int width, height, maxval;
    if (!read_header(file, path, &width, &height, &maxval, error)) {
        std::fclose(file);
        return nullptr;
    }
    int64_t sample_bytes = maxval > 255 ? 2 : 1;
    if (width > 0 && height > max_raster_bytes / (3 * sample_bytes) / width) {
        *error = "its size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is too large to read";
        std::fclose(file);
        return nullptr;
    }
    int64_t sample_count = int64_t(width) * height * 3;
    int64_t raster_bytes = sample_count * sample_bytes;
    long raster_start = std::ftell(file);
    if (S_ISREG(status.st_mode) && raster_start >= 0 &&
        status.st_size - raster_start < raster_bytes) {
        *error = short_raster(status.st_size - raster_start, raster_bytes, width, height);
        std::fclose(file);
        return nullptr;
    }
    uint8_t *raster = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(sample_count) + 1));
    int64_t read_bytes = 0;
    if (!raster ||
        !read_raster(file, raster, static_cast<size_t>(sample_count), maxval, &read_bytes)) {
        if (raster && read_bytes >= 0) {
            *error = short_raster(read_bytes, raster_bytes, width, height);
        } else {
            *error = "no memory for its " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels";
        }
        std::free(raster);
        std::fclose(file);
        return nullptr;
    }
    std::fclose(file);
    return new image_block{width, height, raster};
}

void free_image(image_block *image)
{
    if (!image) return;
    std::free(image->raster);
    delete image;
}

// Makes a new texel block (new[], owned by the caller) from the top-left
// 256 x 256 pixels of an image; the fourth byte of each texel is 255.
// Returns null with the reason in *error when the image cannot be read or
// is smaller than that.
uint8_t *load_ppm_texels(const char *path, std::string *error)
{
    image_block *image = read_ppm(path, error);
    if (!image) return nullptr;
    if (image->width < texture_size || image->height < texture_size) {
        *error = "it is " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                 " pixels, smaller than the 256 x 256 of a texture";
        // What a size split over two lines reads as.
        if (image->height == 0) *error += " (width and height must stand on one line)";
        free_image(image);
        return nullptr;
    }
    uint8_t *texels = new uint8_t[texel_block_bytes];
    for (int y = 0; y < texture_size; y++) {
        for (int x = 0; x < texture_size; x++) {
            const uint8_t *pixel = image->raster + 3 * (x + int64_t(image->width) * y);
            uint8_t *texel = texels + 4 * (x + texture_size * y);
            texel[0] = pixel[0];
            texel[1] = pixel[1];
            texel[2] = pixel[2];
            texel[3] = 255;
        }
    }
    free_image(image);
    return texels;
}
