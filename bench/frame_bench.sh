#!/bin/bash
# Whole frames through the real program, headless: tracing, the block
# walk, handing the quads to the software GL and finishing the frame.
# For each scene, at grid 256 with block edge 8 and with edge 1 (every
# grid point traced), prints the untextured quads per frame, the
# milliseconds per frame (mean over the measured frames, after warm-up)
# and the memory of the process: its peak resident size (VmHWM) and, at
# the end, its resident memory split into its own (anonymous) pages and
# file-backed ones (shared libraries, above all the software GL's
# compiler), from /proc/PID/smaps_rollup.
#
# Usage: bench/frame_bench.sh [build dir, default build] [frames, default 100] [scene ...]
#   scene: uniform, demo, swarm or mirrors (default: all four)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Absolute, since each run changes to a folder of its own.
build="$(cd "${1:-$root/build}" 2> /dev/null && pwd)" || { echo "frame_bench: no build folder ${1:-}" >&2; exit 1; }
frames="${2:-100}"
shift $(($# < 2 ? $# : 2))
bin="$build/bin/raytracer"
[ -x "$bin" ] || { echo "frame_bench: no program at $bin; build first" >&2; exit 1; }
declare -A scene_files=([uniform]="$root/bench/scenes/uniform.tcl" [demo]="$root/examples/demo/defs.tcl"
                        [swarm]="$root/bench/peer/scenes/swarm.tcl" [mirrors]="$root/bench/scenes/mirrors.tcl")
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(uniform demo swarm mirrors)
for name in "${scenes[@]}"; do
  [ -n "${scene_files[$name]:-}" ] || { echo "frame_bench: no scene $name (uniform, demo, swarm, mirrors)" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The measuring per-frame command: 20 frames of warm-up, then $frames
# timed ones; prints the figures and ends the program.
harness() {
  cat <<TCL
rayctl -trace_quality $1 -force_fps 0 -command {
    incr ::bench_frame
    if {\$::bench_frame == 20} { set ::bench_start [clock microseconds] }
    if {\$::bench_frame == 20 + $frames} {
        set ms [expr {([clock microseconds] - \$::bench_start) / 1000.0 / $frames}]
        set f [open /proc/[pid]/status]
        regexp {VmHWM:\s+(\d+)} [read \$f] -> peak
        close \$f
        set f [open /proc/[pid]/smaps_rollup]
        set rollup [read \$f]
        close \$f
        regexp {\nRss:\s+(\d+)} \$rollup -> rss
        regexp {\nAnonymous:\s+(\d+)} \$rollup -> anon
        puts [format "BENCH %.2f %d %d %d" \$ms [expr {\$peak / 1024}] [expr {\$anon / 1024}] \
                  [expr {(\$rss - \$anon) / 1024}]]
        exit 0
    }
}
set ::bench_frame 0
TCL
}

run() {  # name, scene file, block edge
  local dir="$work/$1-$3"
  mkdir -p "$dir"
  { echo "cd {$(dirname "$2")}"; echo "source {$2}"; echo "cd {$dir}"; harness "$3"; } > "$dir/defs.tcl"
  local quads figures
  if ! (cd "$dir" && LP_NUM_THREADS=0 "$bin" --headless > out.txt 2>&1) ||
     ! figures=$(grep '^BENCH' "$dir/out.txt" | cut -d' ' -f2-) || [ -z "$figures" ]; then
    echo "frame_bench: $1 at block edge $3 gave no figures:" >&2
    tail -5 "$dir/out.txt" >&2
    exit 1
  fi
  quads=$(grep ' vertex pos' "$dir/out.txt" | tail -1 | cut -d' ' -f1)
  echo "$quads $figures"
}

echo "MiB: peak resident, own (anonymous) and file-backed resident at the end"
printf "%-10s %38s | %38s | %s\n" "" "edge 8: quads ms/frame  MiB: peak own file" "edge 1: quads ms/frame  MiB: peak own file" "ratio"
for name in "${scenes[@]}"; do
  scene="${scene_files[$name]}"
  row8=$(run "$name" "$scene" 8)
  row1=$(run "$name" "$scene" 1)
  read -r q8 ms8 mb8 an8 fi8 <<< "$row8"
  read -r q1 ms1 mb1 an1 fi1 <<< "$row1"
  ratio=$(awk -v a="$ms1" -v b="$ms8" 'BEGIN { printf "%.1f", a / b }')
  printf "%-10s %13s %9s %10s %4s %4s | %13s %9s %10s %4s %4s | %s\n" "$name" "$q8" "$ms8" "$mb8" \
         "$an8" "$fi8" "$q1" "$ms1" "$mb1" "$an1" "$fi1" "$ratio"
done
