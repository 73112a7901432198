// Fuzz target: the PPM reader and the texel conversion on arbitrary file
// contents.  Each input is the whole file.  Besides memory errors and
// undefined behaviour it stops on answers that contradict each other: a
// failure without a reason, a negative size, a texel block from an image
// that read_ppm would not give at 256 x 256 or more, or texels that are not
// the image's top-left pixels.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/ppm.h"
#include "scene/scene.h"

// The file the readers open: an in-memory file reached through its
// descriptor's path, so nothing is left on disk.
static int file_descriptor = -1;
static char file_path[64];
// Where the raster's sum goes, so that reading it is not optimised away.
static volatile unsigned raster_sum;

// A copy of standard error taken at start-up: -close_fd_mask=2 closes
// standard error (to keep the reader's "Picture:" lines out), but why a
// check failed must still be seen.
static int report_fd = 2;

static void fail(const char *what)
{
    dprintf(report_fd, "fuzz_ppm: %s\n", what);
    std::abort();
}

static void write_input(const uint8_t *data, size_t size)
{
    if (file_descriptor < 0) {
        file_descriptor = memfd_create("fuzz_ppm", 0);
        if (file_descriptor < 0) fail("no in-memory file");
        std::snprintf(file_path, sizeof file_path, "/proc/self/fd/%d", file_descriptor);
    }
    if (ftruncate(file_descriptor, 0) != 0) fail("cannot empty the input file");
    size_t written = 0;
    while (written < size) {
        ssize_t n =
            pwrite(file_descriptor, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0) fail("cannot write the input file");
        written += static_cast<size_t>(n);
    }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    report_fd = dup(2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    write_input(data, size);

    std::string error;
    image_block *image = read_ppm(file_path, &error);
    if (!image) {
        if (error.empty()) fail("read_ppm failed without a reason");
    } else {
        if (image->width < 0 || image->height < 0) fail("negative image size");
        bool empty = image->width == 0 || image->height == 0;
        if (empty ? image->kept_width != 0 || image->kept_height != 0
                  : image->kept_width != image->width || image->kept_height != image->height) {
            fail("read_ppm kept other than the whole image");
        }
        // Reading every byte lets the address checker see a raster shorter
        // than its size says.
        size_t bytes = size_t(image->width) * size_t(image->height) * 3;
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; i++) sum += image->raster[i];
        raster_sum = sum;
    }

    std::string texel_error;
    uint8_t *texels = load_ppm_texels(file_path, &texel_error);
    bool large_enough = image && image->width >= texture_size && image->height >= texture_size;
    if (!texels) {
        if (texel_error.empty()) fail("load_ppm_texels failed without a reason");
        if (large_enough) fail("load_ppm_texels refused an image read_ppm reads at full size");
    } else {
        if (!large_enough) fail("load_ppm_texels made a texture read_ppm does not support");
        for (int y = 0; y < texture_size; y++) {
            for (int x = 0; x < texture_size; x++) {
                const uint8_t *texel = texels + 4 * (x + texture_size * y);
                const uint8_t *pixel = image->raster + 3 * (x + size_t(image->width) * y);
                if (texel[0] != pixel[0] || texel[1] != pixel[1] || texel[2] != pixel[2] ||
                    texel[3] != 255) {
                    fail("a texel differs from its image pixel");
                }
            }
        }
        delete[] texels;
    }
    free_image(image);
    return 0;
}
