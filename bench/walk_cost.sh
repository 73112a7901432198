#!/bin/bash
# Processor time of a frame for two builds of the program side by side, on
# the peer scenes and a mesh scene: each program pinned to CPU 0, tracing
# on one thread (--threads 1) and the software GL inline (LP_NUM_THREADS=0),
# headless; a frame's cost is the processor time (user + system) of a run
# of 220 frames less that of a run of 20, over 200, so start-up cancels;
# the least of the repeats (other work on the machine only ever adds).
#
# Usage: bench/walk_cost.sh BEFORE_BIN AFTER_BIN [repeats, default 3]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 BEFORE_BIN AFTER_BIN [repeats]" >&2; exit 2; }
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
before="$(absolute "$1")"
after="$(absolute "$2")"
repeats="${3:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# cpu_ms PROGRAM SCENE FRAMES: processor milliseconds of one run.
cpu_ms() {
  printf 'source {%s}\nrayctl -force_fps 0\n' "$2" >"$work/scene.tcl"
  local out
  out=$( { cd "$work" && LP_NUM_THREADS=0 /usr/bin/time -f "%U %S" taskset -c 0 "$1" --headless \
    --threads 1 --frames "$3" scene.tcl >/dev/null 2>"$work/err.txt"; } 2>&1; tail -1 "$work/err.txt")
  echo "$out" | tail -1 | awk '{ printf "%.0f", ($1 + $2) * 1000 }'
}

# frame_ms PROGRAM SCENE: least over the repeats of a frame's cost.
frame_ms() {
  local best=""
  for _ in $(seq "$repeats"); do
    local short long ms
    short=$(cpu_ms "$1" "$2" 20)
    long=$(cpu_ms "$1" "$2" 220)
    ms=$(awk -v a="$long" -v b="$short" 'BEGIN { printf "%.2f", (a - b) / 200 }')
    if [ -z "$best" ] || awk -v a="$ms" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$ms; fi
  done
  echo "$best"
}

printf "%-10s %10s %10s %7s\n" "scene" "before ms" "after ms" "ratio"
for scene in spheres mirrors swarm textured; do
  file="$root/bench/peer/scenes/$scene.tcl"
  b=$(frame_ms "$before" "$file")
  a=$(frame_ms "$after" "$file")
  printf "%-10s %10s %10s %7s\n" "$scene" "$b" "$a" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
done
file="$root/bench/coverage/torus.tcl"
b=$(frame_ms "$before" "$file")
a=$(frame_ms "$after" "$file")
printf "%-10s %10s %10s %7s\n" "torus" "$b" "$a" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
