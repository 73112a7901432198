// Choosing who fills the picture.

#include "display/fill_path.h"

#include <cstring>

fill_path frame_fill = fill_gl;
fill_path start_fill = fill_gl;
int every_pixel_fill = 0;

int software_renderer(const char *renderer)
{
    // A null renderer string counts as hardware, so choose_fill_path falls back to the GL path.
    if (!renderer) return 0;
    // Mesa's older software rasteriser calls itself "Software Rasterizer".
    static const char *const software[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"};
    // A substring match, so a longer renderer string that contains one of these names still
    // returns 1.
    for (const char *name : software) {
        if (std::strstr(renderer, name)) return 1;
    }
    return 0;
}

fill_path choose_fill_path(fill_path asked, const char *renderer)
{
    // An explicit choice wins; only fill_unset looks at the renderer.
    if (asked != fill_unset) return asked;
    return software_renderer(renderer) ? fill_cpu : fill_gl;
}

fill_path fill_for_frame(int asked)
{
    if (every_pixel_fill) return fill_cpu;
    // Any other int, fill_unset included, falls back to start_fill.
    return asked == fill_gl || asked == fill_cpu ? static_cast<fill_path>(asked) : start_fill;
}

const char *fill_path_name(fill_path path) { return path == fill_cpu ? "cpu" : "gl"; }

fill_path fill_path_named(const char *word)
{
    // Case-sensitive, so "GL" gives fill_unset.
    if (std::strcmp(word, "gl") == 0) return fill_gl;
    if (std::strcmp(word, "cpu") == 0) return fill_cpu;
    return fill_unset;
}
