#!/bin/bash
# Processor time of a frame for two builds of the program side by side, on
# the peer scenes and a mesh scene: each program pinned to CPU 0, tracing
# on one thread (--threads 1) and the software GL inline (LP_NUM_THREADS=0),
# headless; a frame's cost is the processor time (user + system) of a run
# of 220 frames less that of a run of 20, over 200, so start-up cancels.
# The two programs take turns, repeat after repeat, so a change in the
# machine's load falls on both; each keeps the least of its repeats
# (other work on the machine only ever adds).
#
# Usage: bench/walk_cost.sh [--after-line TCL] BEFORE_BIN AFTER_BIN [repeats, default 3] [scene.tcl ...]
#   --after-line TCL   a line the after program's scripts end with, such as
#                      'rayctl -pixel_edges 0' to leave out what the
#                      before program does not have
#   scene.tcl ...      the scenes (default: the four peer scenes and the torus)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
after_line=""
if [ "${1:-}" = "--after-line" ]; then
  after_line="$2"
  shift 2
fi
[ $# -ge 2 ] || {
  echo "usage: $0 [--after-line TCL] BEFORE_BIN AFTER_BIN [repeats] [scene.tcl ...]" >&2
  exit 2
}
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
before="$(absolute "$1")"
after="$(absolute "$2")"
repeats="${3:-3}"
shift $(($# < 3 ? $# : 3))
scenes=("$@")
if [ ${#scenes[@]} -eq 0 ]; then
  for scene in spheres mirrors swarm textured; do scenes+=("$root/bench/peer/scenes/$scene.tcl"); done
  scenes+=("$root/bench/coverage/torus.tcl")
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# cpu_ms PROGRAM SCENE FRAMES EXTRA_LINE: processor milliseconds of one run.
cpu_ms() {
  printf 'source {%s}\nrayctl -force_fps 0\n%s\n' "$(absolute "$2")" "$4" >"$work/scene.tcl"
  local out
  out=$( { cd "$work" && LP_NUM_THREADS=0 /usr/bin/time -f "%U %S" taskset -c 0 "$1" --headless \
    --threads 1 --frames "$3" scene.tcl >/dev/null 2>"$work/err.txt"; } 2>&1; tail -1 "$work/err.txt")
  echo "$out" | tail -1 | awk '{ printf "%.0f", ($1 + $2) * 1000 }'
}

# frame_ms PROGRAM SCENE EXTRA_LINE: one repeat's cost of a frame.
frame_ms() {
  local short long
  short=$(cpu_ms "$1" "$2" 20 "$3")
  long=$(cpu_ms "$1" "$2" 220 "$3")
  awk -v a="$long" -v b="$short" 'BEGIN { printf "%.2f", (a - b) / 200 }'
}

least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

printf "%-10s %10s %10s %7s\n" "scene" "before ms" "after ms" "ratio"
for file in "${scenes[@]}"; do
  b="" a=""
  for _ in $(seq "$repeats"); do
    b=$(least "$(frame_ms "$before" "$file" "")" "$b")
    a=$(least "$(frame_ms "$after" "$file" "$after_line")" "$a")
  done
  printf "%-10s %10s %10s %7s\n" "$(basename "$file" .tcl)" "$b" "$a" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
done
