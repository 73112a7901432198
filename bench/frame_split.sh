#!/bin/bash
# Where a one-core frame's processor time goes, part by part, through the
# real program: each scene run headless for 20 and for 320 frames, one
# tracing thread, the threads' fill, the software GL inline
# (LP_NUM_THREADS=0), pinned to one core, under `perf record` sampling
# every 0.25 ms of processor time with call graphs; bench/frame_split.py
# sorts the samples into parts (the grid corners' rays, the edge pixels'
# rays, the fill, the walk's own work, the hand-over to the GL, Tcl, the
# kernel) and prints each part's milliseconds a frame from the
# difference of the two runs, so start-up cancels.
#
# Call graphs need frame pointers: the program is built for this into
# its own folder (default build-frames, configured here when missing,
# -fno-omit-frame-pointer; the edge cells' walk keeps 40 KB on its stack,
# more than perf's stack copies reach, so DWARF unwinding loses them).
#
# Usage: bench/frame_split.sh [--build DIR] [--size WxH] [scene.tcl ...]
#   default scenes: the four of bench/peer/scenes
# Installs perf (Debian package linux-perf) with apt-get when it is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-frames"
size=800x600
while [ $# -gt 0 ]; do
  case "$1" in
    --build) mkdir -p "$2"; build="$(cd "$2" && pwd)"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    -*) echo "usage: $0 [--build DIR] [--size WxH] [scene.tcl ...]" >&2; exit 2 ;;
    *) break ;;
  esac
done
scenes=()
for scene in "$@"; do scenes+=("$(realpath "$scene")"); done
[ ${#scenes[@]} -gt 0 ] || scenes=("$root"/bench/peer/scenes/{spheres,swarm,mirrors,textured}.tcl)

if ! command -v perf > /dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y linux-perf > /dev/null || {
    $sudo apt-get update > /dev/null
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y linux-perf > /dev/null
  }
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="-fno-omit-frame-pointer -mno-omit-leaf-frame-pointer" > /dev/null
fi
cmake --build "$build" --target raytracer -j "$(nproc)" > /dev/null
bin="$build/bin/raytracer"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
first_frames=20
last_frames=320
sample_ms=0.25

# Records a run of $2 frames in the folder $1 into $1/$2.txt.
record() {
  local dir="$1" frames="$2"
  (cd "$dir" && perf record -q -o "perf-$frames.data" -e cpu-clock -c $((250000)) --call-graph fp \
      env LP_NUM_THREADS=0 taskset -c 0 "$bin" --headless --quiet --threads 1 --fill cpu \
      --size "$size" --frames "$frames" defs.tcl > /dev/null 2> err.txt) || {
    echo "frame_split: failed in $dir" >&2; cat "$dir/err.txt" >&2; exit 1; }
  perf script -i "$dir/perf-$frames.data" -F ip,sym,dso 2> /dev/null > "$dir/$frames.txt"
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg); ms a frame, one core, ${size/x/ x }"
for scene in "${scenes[@]}"; do
  name="$(basename "$scene" .tcl)"
  dir="$work/$name"
  mkdir -p "$dir"
  { echo "cd {$(dirname "$scene")}"; echo "source {$scene}"; echo "rayctl -force_fps 0"; } > "$dir/defs.tcl"
  record "$dir" $first_frames
  record "$dir" $last_frames
  echo "$name"
  python3 "$root/bench/frame_split.py" "$dir/$first_frames.txt" "$dir/$last_frames.txt" \
      $((last_frames - first_frames)) $sample_ms
done
