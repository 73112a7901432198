/*
 * Scales the trace grid's edge by last second's frame rate, and turns cycle counts into a halving
 * MHz average.
 */
#include "app/frame_rate.h"

int next_grid_edge(int grid_edge, int frames, int force_fps, float *ratio)
{
    if (force_fps <= 0) {
        *ratio = 1.0f;
        return grid_edge;
    }
    float r = static_cast<float>(static_cast<double>(frames) / force_fps);
    *ratio = r;
    if (0.9 > r) r = 0.9f;
    if (!(r <= 1.1)) r = 1.1f;
    // An edge of 100 at 45 frames for a target of 30 gives ratio 1.5, clamped to 1.1, and so an
    // edge of 110.
    float w = static_cast<float>(grid_edge) * r;
    if (64 > w) w = 64;
    if (!(w <= 256)) w = 256;
    return static_cast<int>(w);
}

int32_t cycles_to_mhz(uint64_t cycles) { return static_cast<int32_t>(cycles / 1000000u); }

int32_t average_mhz(int32_t average, int32_t mhz)
{
    if (average == 0) return mhz;
    return average / 2 + mhz / 2;
}
