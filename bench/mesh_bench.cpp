// What a loaded mesh costs, file by file, on one core: reading the model
// (the OBJ or PLY reader alone), raymesh as a script runs it (reading,
// making the corners' normals, writing the pool), building the spatial
// index over it, the process's resident memory raymesh and the build add
// (the pool's tables are static: pages count once they are first written,
// so run one file a process for that column, as bench/mesh_bench.sh does),
// and rayedit -translate of the whole mesh with the index rebuild that
// follows.  A model larger than the pool's room for indexed objects is
// only read.
// Times are processor time (which other work on a shared machine changes
// far less than wall-clock time); no window.
//
//   mesh_bench model.obj|model.ply ...   (bench/make_mesh.py writes them)

#include <time.h>

#include <cstdio>
#include <string>

#include "app/interpreter.h"
#include "scene/mesh_model.h"
#include "tests/support/trace_scenes.h"
#include "trace/object_pool.h"
#include "trace/spatial_index.h"

namespace {

double processor_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The process's resident memory in bytes.
double resident_bytes()
{
    long size = 0, resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * 4096;
}

// The bytes the model's arrays hold.
double model_bytes(const mesh_model &model)
{
    return static_cast<double>(model.positions.capacity() * sizeof(vec3) +
                               model.normals.capacity() * sizeof(vec3) +
                               model.texcoords.capacity() * sizeof(mesh_texcoord) +
                               model.corners.capacity() * sizeof(mesh_corner));
}

// Runs a script line; 0 with the message printed when it fails.
int run(Tcl_Interp *interp, const std::string &line)
{
    if (Tcl_Eval(interp, line.c_str()) == TCL_OK) return 1;
    std::fprintf(stderr, "mesh_bench: %s: %s\n", line.c_str(), Tcl_GetStringResult(interp));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mesh_bench model.obj|model.ply ...\n");
        return 1;
    }
    std::printf("%-16s %9s %8s %9s | %9s %9s %8s %9s | %10s %10s\n", "file", "triangles", "read ms",
                "B/tri", "raymesh", "index ms", "nodes", "RSS B/tri", "rayedit ms", "reindex ms");
    for (int i = 1; i < argc; i++) {
        const char *path = argv[i];
        std::string name = path;
        name = name.substr(name.find_last_of('/') + 1);
        mesh_model model;
        std::string error;
        double start = processor_seconds();
        if (!read_mesh_file(path, &model, &error)) {
            std::fprintf(stderr, "mesh_bench: %s\n", error.c_str());
            return 1;
        }
        const double read_ms = 1000 * (processor_seconds() - start);
        const size_t triangles = model.corners.size() / 3;
        std::printf("%-16s %9zu %8.0f %9.0f |", name.c_str(), triangles, read_ms,
                    model_bytes(model) / static_cast<double>(triangles));
        model = mesh_model{};
        if (triangles > static_cast<size_t>(max_objects - aux_base)) {
            std::printf(" more than the pool's %d indexed objects\n", max_objects - aux_base);
            continue;
        }

        reset_trace_scene();
        Tcl_Interp *interp = create_interpreter(0);
        const double resident = resident_bytes();
        start = processor_seconds();
        if (!run(interp, std::string("raymesh m -file {") + path + "}")) return 1;
        const double load_ms = 1000 * (processor_seconds() - start);
        start = processor_seconds();
        refresh_index();
        const double index_ms = 1000 * (processor_seconds() - start);
        const double added = resident_bytes() - resident;
        start = processor_seconds();
        if (!run(interp, "rayedit mesh1 -translate 0 -1 0")) return 1;
        const double edit_ms = 1000 * (processor_seconds() - start);
        start = processor_seconds();
        refresh_index();
        const double reindex_ms = 1000 * (processor_seconds() - start);
        std::printf(" %9.0f %9.0f %8d %9.0f | %10.1f %10.0f\n", load_ms, index_ms, node_count,
                    added / static_cast<double>(triangles), edit_ms, reindex_ms);
        Tcl_DeleteInterp(interp);
    }
    return 0;
}
