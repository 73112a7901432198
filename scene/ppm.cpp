// The PPM reader and the conversion of images into texel blocks.
//
// Read is the binary "P6" form of netpbm: the magic "P6", then the width,
// the height and maxval as decimal numbers, separated by whitespace (blanks,
// tabs, carriage returns, line ends) and comments (from '#' to the end of
// the line) in any number and anywhere, then exactly one whitespace byte and
// the raster.  Samples are one byte each up to maxval 255 and two bytes
// (most significant first) above; the raster is kept as bytes on the
// 0 .. 255 scale.

#include "scene/ppm.h"

#include "scene/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scene/scene.h"

// The longest header word kept: more than any number of pixels or maxval
// has digits.  A longer word is no number; its first bytes are shown.
static const size_t max_word_length = 24;

static bool is_whitespace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Bytes as they can stand inside an error message: in quotes, with quotes,
// backslashes and every byte outside printable ASCII escaped (\n, \xNN), so
// raster bytes or a NUL read as header never reach a console raw.
static std::string quoted(const std::string &bytes)
{
    std::string text = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text + "\"";
}

// The reason a stream failed: a read error or the end of the file.
static std::string stream_failure(FILE *file, const std::string &at_end)
{
    if (std::ferror(file)) return std::string("cannot read it: ") + std::strerror(errno);
    return at_end;
}

// Skips whitespace and comments.  Returns the first byte of what follows
// (left unread), EOF at the end of the file.
static int skip_to_word(FILE *file)
{
    for (;;) {
        int c = std::fgetc(file);
        if (c == '#') {
            while ((c = std::fgetc(file)) != EOF && c != '\n' && c != '\r') {
            }
        }
        if (c == EOF) return EOF;
        if (!is_whitespace(c) && c != '#') {
            std::ungetc(c, file);
            return c;
        }
    }
}

// Reads the next header number, which the message calls what.  A word
// ends at whitespace or a comment; its byte after (*delimiter, EOF at the
// end of the file) is read too, except for a comment's '#'.  False with
// the reason in *error for a missing word or one that is not a decimal
// number of 0 .. INT32_MAX.
static bool read_header_number(FILE *file, const char *what, int *value, int *delimiter,
                               std::string *error)
{
    if (skip_to_word(file) == EOF) {
        *error = stream_failure(file, std::string("it ends before the ") + what);
        return false;
    }
    std::string word;
    int c;
    while ((c = std::fgetc(file)) != EOF && !is_whitespace(c) && c != '#') {
        word += static_cast<char>(c);
        if (word.size() > max_word_length) break;
    }
    if (c == '#') std::ungetc(c, file);
    *delimiter = c;
    int64_t number = 0;
    bool digits = !word.empty() && word.size() <= 10;
    for (char d : word) {
        if (d < '0' || d > '9') digits = false;
        if (digits) number = number * 10 + (d - '0');
    }
    if (!digits || number > INT32_MAX) {
        if (word.size() > max_word_length) word += "...";
        *error = std::string("the ") + what + " " + quoted(word) +
                 " is not a whole number (0 .. 2147483647)";
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

// Reads the header.  On success the file stands at the first raster byte.
// Prints the "Picture:" line (unless the console is quiet) once the size is known and maxval has been
// read (0 when it could not be), before maxval is checked.
static bool read_header(FILE *file, const char *path, int *width, int *height, int *maxval,
                        std::string *error)
{
    char magic[2];
    size_t got = std::fread(magic, 1, 2, file);
    if (got == 0) {
        *error = stream_failure(file, "it is empty");
        return false;
    }
    if (got < 2 || magic[0] != 'P' || magic[1] != '6') {
        *error = "it does not begin with \"P6\" (only binary PPM images are read)";
        return false;
    }
    int delimiter;
    if (!read_header_number(file, "width", width, &delimiter, error) ||
        !read_header_number(file, "height", height, &delimiter, error)) {
        return false;
    }
    *maxval = 0;
    bool maxval_read = read_header_number(file, "maxval", maxval, &delimiter, error);
    if (!console_quiet) {
        std::fprintf(stderr, "Picture: %s(%d x %d) (maxval=%d)\n", path, *width, *height, *maxval);
    }
    if (!maxval_read) return false;
    if (*maxval < 1 || *maxval > 65535) {
        *error = "the maxval " + std::to_string(*maxval) + " is not a number in 1..65535";
        return false;
    }
    if (delimiter == '#') {
        *error =
            "the maxval is followed by a comment, not by the one whitespace byte before "
            "the raster";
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

// Reads count samples from the file into out, scaled to bytes; bytes is a
// buffer of count * 2 bytes for samples that need converting.  Returns the
// file bytes it read (fewer than asked at the end of the file).
static size_t read_samples(FILE *file, uint8_t *out, size_t count, int maxval, uint8_t *bytes)
{
    if (maxval == 255) return std::fread(out, 1, count, file);
    size_t sample_bytes = maxval > 255 ? 2 : 1;
    size_t got = std::fread(bytes, 1, count * sample_bytes, file);
    if (got < count * sample_bytes) return got;
    for (size_t k = 0; k < count; k++) {
        unsigned sample = sample_bytes == 2 ? (bytes[2 * k] << 8) | bytes[2 * k + 1] : bytes[k];
        out[k] = scale_sample(sample, static_cast<unsigned>(maxval));
    }
    return got;
}

// Opens a file for reading without waiting: a FIFO with no writer would
// block an ordinary open.  Returns null with the reason in *error, also
// for anything but a regular file or a folder (whose read then fails).
static FILE *open_image_file(const char *path, struct stat *status, std::string *error)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        return nullptr;
    }
    if (fstat(fd, status) != 0) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(status->st_mode) && !S_ISDIR(status->st_mode)) {
        *error = "it is a device or a pipe, not an image file";
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        close(fd);
    }
    return file;
}

// Reads the top-left part of a P6 image into a new image_block.  Returns
// null with the reason in *error; nothing half-read is kept.  The size is
// checked against the file's length before the raster is allocated, so a
// header that claims a huge picture costs no memory.
image_block *read_ppm(const char *path, std::string *error, int32_t keep_width, int32_t keep_height)
{
    struct stat status;
    FILE *file = open_image_file(path, &status, error);
    if (!file) return nullptr;
    int width, height, maxval;
    if (!read_header(file, path, &width, &height, &maxval, error)) {
        std::fclose(file);
        return nullptr;
    }
    int64_t sample_bytes = maxval > 255 ? 2 : 1;
    int64_t pixel_bytes = 3 * sample_bytes;
    int kept_width = width < keep_width ? width : keep_width;
    int kept_height = height < keep_height ? height : keep_height;
    // A part without pixels keeps no rows (nor columns) either: a
    // 0 x 2000000000 image has nothing to walk through.
    if (kept_width <= 0 || kept_height <= 0) kept_width = kept_height = 0;
    // Sizes whose raster would not fit a file, and kept parts beyond the
    // limit.
    if ((width > 0 && height > INT64_MAX / pixel_bytes / width) ||
        (kept_width > 0 && kept_height > max_ppm_raster_bytes / 3 / kept_width)) {
        *error = "its size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is too large to read (the part kept may take at most " +
                 std::to_string(max_ppm_raster_bytes >> 30) + " GiB)";
        std::fclose(file);
        return nullptr;
    }
    int64_t row_bytes = width * pixel_bytes;
    int64_t raster_bytes = row_bytes * height;
    off_t raster_start = ftello(file);
    if (S_ISREG(status.st_mode) && raster_start >= 0 &&
        status.st_size - raster_start < raster_bytes) {
        *error = short_raster(status.st_size - raster_start, raster_bytes, width, height);
        std::fclose(file);
        return nullptr;
    }
    size_t kept_samples = size_t(kept_width) * 3;
    uint8_t *raster = static_cast<uint8_t *>(std::malloc(kept_samples * kept_height + 1));
    uint8_t *bytes = static_cast<uint8_t *>(std::malloc(kept_samples * 2 + 1));
    if (!raster || !bytes) {
        *error = "no memory for its " + std::to_string(kept_width) + " x " +
                 std::to_string(kept_height) + " pixels";
        std::free(raster);
        std::free(bytes);
        std::fclose(file);
        return nullptr;
    }
    // Row after row, skipping the part of each that is not kept.
    int64_t kept_row_bytes = kept_width * pixel_bytes;
    for (int y = 0; y < kept_height; y++) {
        size_t got = read_samples(file, raster + kept_samples * y, kept_samples, maxval, bytes);
        int64_t skip = row_bytes - kept_row_bytes;
        if (int64_t(got) < kept_row_bytes ||
            (skip > 0 && y + 1 < kept_height && fseeko(file, skip, SEEK_CUR) != 0)) {
            *error = std::ferror(file)
                         ? std::string("cannot read it: ") + std::strerror(errno)
                         : short_raster(y * row_bytes + int64_t(got), raster_bytes, width, height);
            std::free(raster);
            std::free(bytes);
            std::fclose(file);
            return nullptr;
        }
    }
    std::free(bytes);
    std::fclose(file);
    return new image_block{width, height, kept_width, kept_height, raster};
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
    image_block *image = read_ppm(path, error, texture_size, texture_size);
    if (!image) return nullptr;
    if (image->width < texture_size || image->height < texture_size) {
        *error = "it is " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                 " pixels, smaller than the 256 x 256 of a texture";
        free_image(image);
        return nullptr;
    }
    uint8_t *texels = new uint8_t[texel_block_bytes];
    for (int y = 0; y < texture_size; y++) {
        for (int x = 0; x < texture_size; x++) {
            const uint8_t *pixel = image->raster + 3 * (x + int64_t(image->kept_width) * y);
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
