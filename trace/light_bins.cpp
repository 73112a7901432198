// Indexed objects binned by their direction from a light (light_bins.h).

#include "trace/light_bins.h"

#include <cmath>

#include "trace/primitives.h"

// The ball around an object's bounds: its own for a ball kind, else its
// box's.  0: removed, unmade or without finite bounds.
static int object_ball(const scene_object *obj, double centre[3], double *radius)
{
    const object_kind *kind = kind_of_object(obj);
    if (!kind) return 0;
    const double lo[3] = {obj->min_x, obj->min_y, obj->min_z};
    const double hi[3] = {obj->max_x, obj->max_y, obj->max_z};
    for (int a = 0; a < 3; a++) {
        if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) return 0;
    }
    if (kind->shape & shape_ball) {
        centre[0] = obj->center.x;
        centre[1] = obj->center.y;
        centre[2] = obj->center.z;
        *radius = std::fabs(obj->radius);
    } else {
        double half2 = 0;
        for (int a = 0; a < 3; a++) {
            centre[a] = 0.5 * (lo[a] + hi[a]);
            half2 += 0.25 * (hi[a] - lo[a]) * (hi[a] - lo[a]);
        }
        *radius = std::sqrt(half2);
    }
    return std::isfinite(centre[0]) && std::isfinite(centre[1]) && std::isfinite(centre[2]) &&
           std::isfinite(*radius);
}

// The box of cells (lo[a] .. hi[a] on each axis) holding the directions
// from the light within the ball's angle, widened a thousandth and a
// millionth of a radian for rounding.  0: the ball holds the light, or
// its box would have more than `most` cells.
// Also sets the unit direction to the ball's centre and that angle.
static int ball_cells(const vec3 &light, const double centre[3], double radius, int most, int lo[3],
                      int hi[3], float direction[3], float *covered)
{
    const double d[3] = {centre[0] - light.x, centre[1] - light.y, centre[2] - light.z};
    const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(radius < 0.999 * distance)) return 0;
    const double angle = std::asin(radius / distance) * 1.001 + 1e-6;
    *covered = static_cast<float>(angle);
    const double scale = 0.5 * light_bin_cells;
    long cells = 1;
    for (int a = 0; a < 3; a++) {
        const double at = d[a] / distance;
        direction[a] = static_cast<float>(at);
        lo[a] = static_cast<int>(std::floor((at - angle + 1) * scale));
        hi[a] = static_cast<int>(std::floor((at + angle + 1) * scale));
        if (lo[a] < 0) lo[a] = 0;
        if (hi[a] > light_bin_cells - 1) hi[a] = light_bin_cells - 1;
        cells *= hi[a] - lo[a] + 1;
    }
    return cells <= most;
}

static uint32_t cell_number(int x, int y, int z)
{
    return (static_cast<uint32_t>(x) * light_bin_cells + static_cast<uint32_t>(y)) *
               light_bin_cells +
           static_cast<uint32_t>(z);
}

static int bucket_of(uint32_t cell) { return static_cast<int>((cell * 2654435761u) >> 20); }

static_assert(light_bin_buckets == 1 << 12, "bucket_of keeps the top 12 bits");

void make_light_bins(light_bins *bins, const vec3 &light)
{
    bins->usable = 0;
    bins->entry_count = 0;
    bins->everywhere_count = 0;
    for (int b = 0; b <= light_bin_buckets; b++) bins->first[b] = 0;
    // Counted into first[bucket + 1], then summed into starts, then filled.
    for (int pass = 0; pass < 2; pass++) {
        for (int k = aux_base; k < aux_object_count; k++) {
            double centre[3], radius;
            int lo[3], hi[3];
            float direction[3], angle;
            const scene_object *obj = &object_pool[k];
            if (!object_ball(obj, centre, &radius)) {
                if (!kind_of_object(obj)) continue;
            } else if (ball_cells(light, centre, radius, max_object_light_bins, lo, hi, direction,
                                  &angle)) {
                for (int x = lo[0]; x <= hi[0]; x++) {
                    for (int y = lo[1]; y <= hi[1]; y++) {
                        for (int z = lo[2]; z <= hi[2]; z++) {
                            const uint32_t cell = cell_number(x, y, z);
                            const int b = bucket_of(cell);
                            if (pass == 0) {
                                if (++bins->entry_count > max_light_bin_entries) return;
                                bins->first[b + 1]++;
                            } else {
                                bins->entries[bins->first[b]++] = light_bin_entry{
                                    cell, k, {direction[0], direction[1], direction[2]}, angle};
                            }
                        }
                    }
                }
                continue;
            }
            if (pass == 1) continue;
            if (bins->everywhere_count == max_everywhere_objects) return;
            bins->everywhere[bins->everywhere_count++] = k;
        }
        if (pass == 0) {
            for (int b = 0; b < light_bin_buckets; b++) bins->first[b + 1] += bins->first[b];
        }
    }
    // Filling moved each start to the next bucket's: back by one bucket.
    for (int b = light_bin_buckets; b > 0; b--) bins->first[b] = bins->first[b - 1];
    bins->first[0] = 0;
    bins->usable = 1;
}

// Biggest box of cells a search looks through.
static const int most_searched_cells = 512;

int visit_light_bins(const light_bins *bins, const vec3 &light, const vec3 &centre, double radius,
                     uint32_t *stamp, uint32_t *pass, int (*visit)(int k, void *context),
                     void *context)
{
    if (!bins->usable) return -1;
    const double c[3] = {centre.x, centre.y, centre.z};
    int lo[3], hi[3];
    float direction[3], angle;
    if (!ball_cells(light, c, radius, most_searched_cells, lo, hi, direction, &angle)) return -1;
    if (++*pass == 0) {
        for (int k = 0; k < max_objects; k++) stamp[k] = 0;
        *pass = 1;
    }
    for (int i = 0; i < bins->everywhere_count; i++) {
        if (visit(bins->everywhere[i], context)) return 1;
    }
    for (int x = lo[0]; x <= hi[0]; x++) {
        for (int y = lo[1]; y <= hi[1]; y++) {
            for (int z = lo[2]; z <= hi[2]; z++) {
                const uint32_t cell = cell_number(x, y, z);
                const int b = bucket_of(cell);
                for (int e = bins->first[b]; e < bins->first[b + 1]; e++) {
                    const light_bin_entry &entry = bins->entries[e];
                    if (entry.cell != cell || stamp[entry.object] == *pass) continue;
                    stamp[entry.object] = *pass;
                    // Directions a chord apart lie at least that angle
                    // apart; a hundred-thousandth more for the floats.
                    const float apart = angle + entry.angle + 1e-5f;
                    const float dx = entry.direction[0] - direction[0];
                    const float dy = entry.direction[1] - direction[1];
                    const float dz = entry.direction[2] - direction[2];
                    if (dx * dx + dy * dy + dz * dz > apart * apart) continue;
                    if (visit(entry.object, context)) return 1;
                }
            }
        }
    }
    return 0;
}
