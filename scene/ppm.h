// Binary PPM ("P6") images and their conversion into texture blocks.
#pragma once

#include <cstdint>
#include <string>

// What read_ppm returns: the size and the raster, one byte per sample,
// red, green, blue, row after row.  Samples are as they stand in the file
// when its maxval is 255, otherwise scaled to 0 .. 255.
struct image_block {
    int32_t width;
    int32_t height;
    uint8_t *raster;  // width * height * 3 bytes, owned
};

// Reads a P6 image.  Returns null with the reason in *error for a file
// that cannot be opened, is no readable P6 image, or holds less raster than
// its size says (also printing "BAD PPM:short file!" on standard output);
// prints the "Picture: ..." line for every image whose size it reads.
// Free with free_image.
image_block *read_ppm(const char *path, std::string *error);
void free_image(image_block *image);

// A new 256 x 256 texel block (new[], owned by the caller) from an image
// of at least that size (its top-left 256 x 256 pixels).  Returns null
// with the reason in *error.
uint8_t *load_ppm_texels(const char *path, std::string *error);
