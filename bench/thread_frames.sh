#!/bin/bash
# Wall-clock time of a frame on one tracing thread against two (or more),
# for one or two builds of the program, on the peer scenes and the
# 1000-sphere lattice: headless, not pinned, the software GL with its
# default threads.  A frame's time is that of a run of 220 frames less a
# run of 20, over 200, so start-up cancels.  The runs take turns (each
# build, one thread then several), repeat after repeat, so a change in the
# machine's load falls on all of them; each keeps the least of its
# repeats.  Prints the load average before and after, and what a plain
# loop gains from the threads then (bench/core_check): on a shared machine
# a second thread is only a second core when nothing else runs.
#
# Usage: bench/thread_frames.sh [--threads N] [--repeats N] BIN [BIN2] [-- scene.tcl ...]
#   --threads N   the threads set against one (default 2)
#   --repeats N   rounds of runs (default 3)
#   BIN, BIN2     programs to time (BIN2: a second build, e.g. before and after)
#   scene.tcl     scenes (default: the four peer scenes and bench/scenes/lattice.tcl)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
threads=2
repeats=3
while [ $# -gt 0 ]; do
  case "$1" in
    --threads) threads="$2"; shift 2 ;;
    --repeats) repeats="$2"; shift 2 ;;
    *) break ;;
  esac
done
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bins=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do bins+=("$(absolute "$1")"); shift; done
[ $# -gt 0 ] && shift
[ ${#bins[@]} -ge 1 ] || {
  echo "usage: $0 [--threads N] [--repeats N] BIN [BIN2] [-- scene.tcl ...]" >&2
  exit 2
}
scenes=("$@")
if [ ${#scenes[@]} -eq 0 ]; then
  for scene in spheres swarm mirrors textured; do scenes+=("$root/bench/peer/scenes/$scene.tcl"); done
  scenes+=("$root/bench/scenes/lattice.tcl")
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# wall_ms PROGRAM SCENE FRAMES THREADS: wall-clock milliseconds of one run.
wall_ms() {
  printf 'source {%s}\nrayctl -force_fps 0\n' "$(absolute "$2")" >"$work/scene.tcl"
  local start end
  start=$(date +%s%N)
  (cd "$work" && "$1" --headless --threads "$4" --frames "$3" scene.tcl >/dev/null 2>&1)
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# frame_ms PROGRAM SCENE THREADS: one repeat's wall-clock time of a frame.
frame_ms() {
  local short long
  short=$(wall_ms "$1" "$2" 20 "$3")
  long=$(wall_ms "$1" "$2" 220 "$3")
  awk -v a="$long" -v b="$short" 'BEGIN { printf "%.2f", (a - b) / 200 / 1000 }'
}

least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

# What the machine gives at the moment: a plain loop on the threads against
# one (bench/core_check), the best the program's ratio can be.
cores_now() {
  if [ -x "$root/build/bin/core_check" ]; then "$root/build/bin/core_check" "$threads"
  else echo "(build core_check to see how many cores the machine gives)"; fi
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(cores_now)"
printf "%-10s" "scene"
for i in "${!bins[@]}"; do printf " | %9s %9s %6s" "bin$((i + 1)) 1 th" "$threads th" "ratio"; done
printf "\n"
for file in "${scenes[@]}"; do
  declare -A best=()
  for _ in $(seq "$repeats"); do
    for i in "${!bins[@]}"; do
      for t in 1 "$threads"; do
        best[$i.$t]=$(least "$(frame_ms "${bins[$i]}" "$file" "$t")" "${best[$i.$t]:-}")
      done
    done
  done
  printf "%-10s" "$(basename "$file" .tcl)"
  for i in "${!bins[@]}"; do
    one=${best[$i.1]} many=${best[$i.$threads]}
    printf " | %9s %9s %6s" "$one" "$many" "$(awk -v a="$one" -v b="$many" 'BEGIN { printf "%.2f", a / b }')"
  done
  printf "\n"
  unset best
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg); $(cores_now)"
