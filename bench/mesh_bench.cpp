// What a loaded mesh costs, file by file, on one core: reading the model
// (the OBJ or PLY reader alone), making the mesh (shared vertices, their
// normals, the hierarchy) and the hierarchy's build alone, the bytes a
// triangle the mesh holds, raymesh as a script runs it (all of it, and
// the scene's index over the one mesh object after it), the process's
// resident memory raymesh adds (run one file a process for that column,
// as bench/mesh_bench.sh does), and rayedit -translate of the whole mesh
// with the scene index's rebuild that follows.
// Times are processor time (which other work on a shared machine changes
// far less than wall-clock time); no window.
//
//   mesh_bench model.obj|model.ply ...   (bench/make_mesh.py writes them)

#include <time.h>

#include <cstdio>
#include <string>

#include "bench/clocks.h"
#include "app/interpreter.h"
#include "scene/mesh_model.h"
#include "tests/support/trace_scenes.h"
#include "trace/mesh.h"
#include "trace/object_pool.h"
#include "trace/spatial_index.h"

namespace {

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
    std::printf("%-16s %9s %8s %8s %8s %6s | %9s %8s %9s | %10s %10s\n", "file", "triangles",
                "read ms", "mesh ms", "build ms", "B/tri", "raymesh", "index ms", "RSS B/tri",
                "rayedit ms", "reindex ms");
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
        start = processor_seconds();
        auto shape = make_mesh_shape(model, 0);
        const double mesh_ms = 1000 * (processor_seconds() - start);
        model = mesh_model{};
        mesh_shape copy = *shape;
        start = processor_seconds();
        build_mesh_hierarchy(&copy);
        const double build_ms = 1000 * (processor_seconds() - start);
        const double bytes = static_cast<double>(mesh_shape_bytes(shape.get()));
        copy = mesh_shape{};
        shape.reset();
        std::printf("%-16s %9zu %8.0f %8.0f %8.0f %6.1f |", name.c_str(), triangles, read_ms,
                    mesh_ms, build_ms, bytes / static_cast<double>(triangles));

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
        std::printf(" %9.0f %8.2f %9.0f | %10.3f %10.2f\n", load_ms, index_ms,
                    added / static_cast<double>(triangles), edit_ms, reindex_ms);
        Tcl_DeleteInterp(interp);
    }
    return 0;
}
