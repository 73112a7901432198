#!/bin/bash
# Meshes of about 1,000, 70,000, 1 million and 4 million triangles
# (bench/make_mesh.py: a torus knot tube, without normals), as OBJ and as
# binary PLY.  For each file, in a process of its own, mesh_bench gives
# the time to read it, to make the mesh and to build its hierarchy,
# raymesh's time, the scene index's, the bytes and the resident memory per
# triangle and what rayedit -translate of the whole mesh costs.  Then the
# meshes are rendered headless through the real program
# at 800 x 600 above a floor under two lights, default settings, with one
# tracing thread and with two (LP_NUM_THREADS=0), as frames a second:
# the mean over the measured frames after 5 frames of warm-up, wall
# clock, on a machine that should be otherwise idle; then the same with
# rayctl -pixel_edges 0.
#
# Usage: bench/mesh_bench.sh [build dir, default build] [frames, default 20]
#        [largest triangle count, default 4000000]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" 2> /dev/null && pwd)" || { echo "mesh_bench: no build folder ${1:-}" >&2; exit 1; }
frames="${2:-20}"
largest="${3:-4000000}"
for bin in mesh_bench raytracer; do
  [ -x "$build/bin/$bin" ] || { echo "mesh_bench: no $build/bin/$bin; build it first" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sizes=()
for n in 1000 70000 1000000 4000000; do [ "$n" -le "$largest" ] && sizes+=("$n"); done
for n in "${sizes[@]}"; do
  python3 "$root/bench/make_mesh.py" "$n" "$work/knot$n.obj" > /dev/null
  python3 "$root/bench/make_mesh.py" "$n" "$work/knot$n.ply" > /dev/null
done

first=1
for n in "${sizes[@]}"; do
  for kind in obj ply; do
    "$build/bin/mesh_bench" "$work/knot$n.$kind" > "$work/out.txt" 2>&1 ||
      { cat "$work/out.txt" >&2; exit 1; }
    grep -v '^mt:\|^achse:\|^nodes:' "$work/out.txt" | if [ $first = 1 ]; then cat; else tail -1; fi
    first=0
  done
done

scene() {  # mesh file, pixel edges
  cat <<TCL
source {$root/bench/scenes/model_stage.tcl}
raymat gold -color 1 0.75 0.3 -self_ilum 1
raymesh knot -file {$1} -material gold -translate 0 -2.5 0
rayctl -pixel_edges $2
set ::bench_frames $frames
source {$root/bench/frame_rate.tcl}
TCL
}

echo
printf "%-14s %14s %14s %24s\n" "800 x 600" "fps, 1 thread" "fps, 2 threads" \
  "pixel edges 0: 1, 2"
for n in "${sizes[@]}"; do
  row=""
  for run in "1 1" "1 2" "0 1" "0 2"; do
    read -r edges threads <<< "$run"
    scene "$work/knot$n.ply" "$edges" > "$work/defs.tcl"
    (cd "$work" && LP_NUM_THREADS=0 "$build/bin/raytracer" --headless --size 800x600 \
       --threads "$threads" --script-limit 0 defs.tcl > "$work/run.txt" 2>&1) ||
      { tail -5 "$work/run.txt" >&2; exit 1; }
    row="$row $(grep '^BENCH' "$work/run.txt" | cut -d' ' -f2)"
  done
  read -r one two flat_one flat_two <<< "$row"
  printf "%-14s %14s %14s %24s\n" "knot $n" "$one" "$two" "$flat_one, $flat_two"
done
