// Cost of rebuilding the spatial index, as a frame does after rayedit has
// moved an indexed object: lattices of indexed spheres (the geometry of
// bench/scenes/lattice.tcl) built straight into the tables, one sphere
// moved before each rebuild.  No window and no interpreter: the time is
// that of refresh_index alone, in processor time (which other work on a
// shared machine changes far less than wall-clock time).
//
//   reindex_bench [seconds per lattice, default 1] [NXxNYxNZ ...]
//   (default lattices 10x10x10 and 50x40x30: 1,000 and 60,000 spheres)

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/clocks.h"
#include "tests/support/trace_scenes.h"

namespace {

struct lattice_size {
    int nx, ny, nz;
};

// The lattice of lattice.tcl: spheres of radius 0.35 one unit apart,
// centred on the y axis, standing on the floor y = 0 (y points down).
// Returns the slot of the first sphere.
int build_lattice(lattice_size size)
{
    material *ball = scene_material("ball", vec3{0.9f, 0.7f, 0.3f}, 1);
    material *floor_mat = scene_material("floor", vec3{0.6f, 0.6f, 0.65f}, 1);
    add_plane(vec3{0, -1, 0}, 0, floor_mat);
    int first = -1;
    for (int i = 0; i < size.nx; i++) {
        for (int j = 0; j < size.ny; j++) {
            for (int k = 0; k < size.nz; k++) {
                vec3 center{i - 0.5f * (size.nx - 1), -0.5f - j, k - 0.5f * (size.nz - 1)};
                int slot = add_sphere(center, 0.35f, ball, 1);
                if (first < 0) first = slot;
            }
        }
    }
    build_index_quietly();
    return first;
}

// Moves the sphere in slot by a thousandth of a unit along x, to and fro,
// as rayedit -center does: new centre, new bounds, a rebuild requested.
void nudge(int slot, int step)
{
    scene_object *obj = &object_pool[slot];
    obj->center.x += step % 2 ? 0.001f : -0.001f;
    sphere_bounds(obj);
    request_index_rebuild();
}

// The process's processor time in seconds.
// Processor milliseconds per rebuild over at least `seconds` of it (and 3
// rebuilds), after one to warm the caches and grow the build's lists.
double measure_rebuilds(int slot, double seconds)
{
    nudge(slot, 0);
    refresh_index();
    double start = processor_seconds();
    int rebuilds = 0;
    double elapsed = 0;
    do {
        nudge(slot, rebuilds + 1);
        refresh_index();
        rebuilds++;
        elapsed = processor_seconds() - start;
    } while (elapsed < seconds || rebuilds < 3);
    return 1000 * elapsed / rebuilds;
}

}  // namespace

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    std::vector<lattice_size> sizes;
    for (int i = 2; i < argc; i++) {
        lattice_size s{};
        if (std::sscanf(argv[i], "%dx%dx%d", &s.nx, &s.ny, &s.nz) != 3 || s.nx < 1 || s.ny < 1 ||
            s.nz < 1 || long(s.nx) * s.ny * s.nz > max_objects - aux_base) {
            std::fprintf(stderr,
                         "reindex_bench: lattice \"%s\" is not NXxNYxNZ of at most "
                         "%d spheres\n",
                         argv[i], max_objects - aux_base);
            return 1;
        }
        sizes.push_back(s);
    }
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: reindex_bench [seconds per lattice] [NXxNYxNZ ...]\n");
        return 1;
    }
    if (sizes.empty()) sizes = {{10, 10, 10}, {50, 40, 30}};

    std::printf("%-10s %8s %8s %12s\n", "lattice", "objects", "nodes", "ms/rebuild");
    for (lattice_size s : sizes) {
        reset_trace_scene();
        int first = build_lattice(s);
        double ms = measure_rebuilds(first, seconds);
        std::string name =
            std::to_string(s.nx) + "x" + std::to_string(s.ny) + "x" + std::to_string(s.nz);
        std::printf("%-10s %8d %8d %12.3f\n", name.c_str(), s.nx * s.ny * s.nz, node_count, ms);
    }
    return 0;
}
