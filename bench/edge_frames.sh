#!/bin/bash
# Whole frames with pixel edges and without (rayctl -pixel_edges 0), through
# the real program, at 800 x 600 and 1280 x 720, on the peer scenes and the
# demo: a frame's processor time from runs of 20 and 220 frames (start-up
# cancels), pinned to one core, one tracing thread, the software GL
# inline (LP_NUM_THREADS=0), the threads' fill; the least of the repeats.
# Then edge_bench's points traced and walk-and-fill time for the same
# scenes.
#
# Usage: bench/edge_frames.sh [--build DIR] [--repeats N] [scene.tcl ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
repeats=3
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --repeats) repeats="$2"; shift 2 ;;
    -*) echo "usage: $0 [--build DIR] [--repeats N] [scene.tcl ...]" >&2; exit 2 ;;
    *) break ;;
  esac
done
scenes=()
for scene in "$@"; do scenes+=("$(realpath "$scene")"); done
if [ ${#scenes[@]} -eq 0 ]; then
  scenes=("$root"/bench/peer/scenes/{spheres,swarm,mirrors,textured}.tcl "$root/examples/demo/defs.tcl")
fi
bin="$build/bin/raytracer"
[ -x "$bin" ] || { echo "edge_frames: no program at $bin; build first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Processor seconds (user + system) of one run of the program in $1.
cpu_seconds() {
  local dir="$1"; shift
  local TIMEFORMAT="%U %S" times
  times=$( { time (cd "$dir" && env LP_NUM_THREADS=0 taskset -c 0 "$bin" --headless --quiet \
      --threads 1 --fill cpu "$@" > /dev/null 2> "$dir/err.txt"); } 2>&1 ) || {
    echo "edge_frames: failed in $dir: $*" >&2; cat "$dir/err.txt" >&2; exit 1; }
  awk '{ printf "%.4f\n", $1 + $2 }' <<< "$times"
}

# Milliseconds a frame: the least over the repeats of (220-frame run -
# 20-frame run) / 200.
frame_ms() {
  local dir="$1" size="$2" r a b best=""
  for ((r = 0; r < repeats; r++)); do
    a=$(cpu_seconds "$dir" --size "$size" --frames 20) || exit 1
    b=$(cpu_seconds "$dir" --size "$size" --frames 220) || exit 1
    best=$(awk -v a="$a" -v b="$b" -v best="$best" \
        'BEGIN { ms = (b - a) / 200 * 1000; if (best == "" || ms < best) best = ms; printf "%.2f\n", best }')
  done
  echo "$best"
}

printf "%-10s %-9s | %9s %9s | %6s\n" scene window "no edges" "edges" ratio
for scene in "${scenes[@]}"; do
  name=$(basename "$scene" .tcl)
  [ "$name" = defs ] && name=$(basename "$(dirname "$scene")")
  for edges in 0 1; do
    mkdir -p "$work/$name-$edges"
    { echo "cd {$work/$name-$edges}"; echo "source {$scene}"
      echo "rayctl -force_fps 0 -pixel_edges $edges"; } > "$work/$name-$edges/defs.tcl"
  done
  for size in 800x600 1280x720; do
    without=$(frame_ms "$work/$name-0" "$size") || exit 1
    with=$(frame_ms "$work/$name-1" "$size") || exit 1
    printf "%-10s %-9s | %9s %9s | %6.2f\n" "$name" "$size" "$without" "$with" \
        "$(awk -v a="$without" -v b="$with" 'BEGIN { print b / a }')"
  done
done
echo
if [ -x "$build/bin/edge_bench" ]; then
  taskset -c 0 "$build/bin/edge_bench" 1 "${scenes[@]}"
fi
