// Snapshots of the drawn frame as PNG or binary PPM files.

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "display/frame_readback.h"
#include "display/window.h"

// Opens a picture file for writing, made or emptied.  A FIFO is opened
// without waiting: with no reader it fails (ENXIO) instead of blocking the
// frame for good; with one it is written like a file.  Null with errno set
// on failure.
static FILE *open_for_writing(const char *path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        int error = errno;
        close(fd);
        errno = error;
    }
    return f;
}

// Rows top first, 3 bytes per pixel.
static int write_ppm(const char *path, const std::vector<uint8_t> &rgb, int w, int h)
{
    FILE *f = open_for_writing(path);
    if (!f) return 0;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    size_t written = std::fwrite(rgb.data(), 1, rgb.size(), f);
    return std::fclose(f) == 0 && written == rgb.size();
}

int write_png_rgb(const char *path, const uint8_t *rgb, int w, int h, int compression)
{
    FILE *f = open_for_writing(path);
    if (!f) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 0;
    }
    png_init_io(png, f);
    if (compression >= 0) png_set_compression_level(png, compression);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++) {
        png_write_row(png, const_cast<png_bytep>(&rgb[size_t(y) * w * 3]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

int write_snapshot(const std::string &path, std::string *error)
{
    const char *dot = std::strrchr(path.c_str(), '.');
    int png = dot && strcasecmp(dot, ".png") == 0;
    int ppm = dot && strcasecmp(dot, ".ppm") == 0;
    if (!png && !ppm) {
        *error = "the snapshot file must end in .png or .ppm";
        return 0;
    }
    std::vector<uint8_t> rgb;
    int w, h;
    read_frame_rgb(&rgb, &w, &h);
    errno = 0;
    int ok = png ? write_png_rgb(path.c_str(), rgb.data(), w, h, -1)
                 : write_ppm(path.c_str(), rgb, w, h);
    if (!ok) {
        *error =
            "cannot write " + path + ": " + (errno ? std::strerror(errno) : "the write failed");
    }
    return ok;
}
