// Binary PPM ("P6") images and their conversion into texture blocks.
#pragma once

#include <cstdint>
#include <string>

// What read_ppm returns: the image's size and the raster of its top-left
// kept_width x kept_height pixels, one byte per sample, red, green, blue,
// row after row.  Samples are as they stand in the file when its maxval is
// 255, otherwise scaled to 0 .. 255.
struct image_block {
    int32_t width;  // the image's size, as its header gives it
    int32_t height;
    int32_t kept_width;   // the part read: at most the size asked for, and
    int32_t kept_height;  // 0 x 0 when it has no pixels
    uint8_t *raster;      // kept_width * kept_height * 3 bytes, owned
};

// The largest raster read_ppm keeps, in bytes: 1 GiB, far beyond any
// texture source, so that a corrupt size cannot ask for all memory.
constexpr int64_t max_ppm_raster_bytes = int64_t(1) << 30;

// Reads a P6 image, keeping its top-left keep_width x keep_height pixels
// (all of it by default): the rest of each row is skipped and the rows
// below are not read, so a huge image costs no more than the part used.
// Returns null with the reason in *error for a file that cannot be opened,
// is a device or a pipe, is no readable P6 image, keeps more than
// max_ppm_raster_bytes, or holds less raster than its size says (also
// printing "BAD PPM:short file!" on standard output); prints the
// "Picture: ..." line on standard error for every image whose size it
// reads, unless the console is quiet.  Free with free_image.
image_block *read_ppm(const char *path, std::string *error, int32_t keep_width = INT32_MAX,
                      int32_t keep_height = INT32_MAX);
void free_image(image_block *image);

// A new 256 x 256 texel block (new[], owned by the caller) from an image
// of at least that size (its top-left 256 x 256 pixels).  Returns null
// with the reason in *error.
uint8_t *load_ppm_texels(const char *path, std::string *error);
