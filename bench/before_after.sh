#!/bin/bash
# Whole frames of two builds of the program side by side in one run, on
# the scenes that the spatial index, the shadows through it and the block
# walk's refinement touch: for each scene, the milliseconds per frame of
# the "before" and the "after" program (mean over the measured frames,
# after 20 frames of warm-up, headless, LP_NUM_THREADS=0) and their ratio.
# The after program also runs each scene that has indexed objects with
# rayctl -index_shadows 0, and the lattice with one indexed ball added in
# every frame, which rebuilds the index before each frame.
#
# Usage: bench/before_after.sh BEFORE_BIN AFTER_BIN [frames, default 60]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 BEFORE_BIN AFTER_BIN [frames]" >&2; exit 2; }
# A program's absolute path, since each run changes to a folder of its own.
absolute() {
  [ -x "$1" ] && [ -f "$1" ] || { echo "before_after: no program at $1" >&2; return 1; }
  echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}
before="$(absolute "$1")"
after="$(absolute "$2")"
frames="${3:-60}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The measuring per-frame command, as in frame_bench.sh; $1 is extra Tcl
# run in every frame.
harness() {
  cat <<TCL
rayctl -force_fps 0 -command {
    $1
    incr ::bench_frame
    if {\$::bench_frame == 20} { set ::bench_start [clock microseconds] }
    if {\$::bench_frame == 20 + $frames} {
        set ms [expr {([clock microseconds] - \$::bench_start) / 1000.0 / $frames}]
        puts [format "BENCH %.2f" \$ms]
        exit 0
    }
}
set ::bench_frame 0
TCL
}

run() {  # binary, tag, scene file, extra setup line, extra per-frame Tcl
  local dir="$work/$2"
  mkdir -p "$dir"
  { echo "cd {$(dirname "$3")}"; echo "source {$3}"; echo "cd {$dir}"; echo "$4"
    harness "$5"; } > "$dir/defs.tcl"
  local ms
  if ! (cd "$dir" && LP_NUM_THREADS=0 "$1" --headless > out.txt 2>&1) ||
     ! ms=$(grep '^BENCH' "$dir/out.txt" | cut -d' ' -f2) || [ -z "$ms" ]; then
    echo "before_after: $1 on $2 gave no figure:" >&2
    tail -5 "$dir/out.txt" >&2
    exit 1
  fi
  echo "$ms"
}

# A ball far behind the camera, so the picture does not change.
grow='rayobj ball -auxcreate sphere -center 0 0 -500 -radius 0.1'

printf "%-44s %10s %10s %7s\n" "scene" "before ms" "after ms" "ratio"
for entry in "uniform plane:$root/bench/scenes/uniform.tcl" \
             "demo (light held):$root/examples/demo/defs.tcl" \
             "mirrors:$root/bench/scenes/mirrors.tcl" \
             "1000 indexed balls, one light:$root/bench/peer/scenes/swarm.tcl"; do
  name="${entry%%:*}"; scene="${entry#*:}"
  b=$(run "$before" "b-$name" "$scene" "" "")
  a=$(run "$after" "a-$name" "$scene" "" "")
  printf "%-44s %10s %10s %7s\n" "$name" "$b" "$a" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
  if grep -q auxcreate "$scene"; then
    s=$(run "$after" "s-$name" "$scene" "rayctl -index_shadows 0" "")
    printf "%-44s %10s %10s %7s\n" "  after, -index_shadows 0" "$b" "$s" \
      "$(awk -v a="$s" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
  fi
done
# The before program never rebuilds: its column is the after program
# without the added ball, so the ratio is what the rebuilds cost.
scene="$root/bench/peer/scenes/swarm.tcl"
b=$(run "$after" "a-still" "$scene" "" "")
a=$(run "$after" "a-grow" "$scene" "" "$grow")
printf "%-44s %10s %10s %7s\n" "after: index rebuilt every frame" "$b" "$a" \
  "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
