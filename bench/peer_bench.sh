#!/bin/bash
# Our program against a peer CPU ray tracer, Tachyon, on the same scenes.
#
# For each scene of bench/peer/scenes: writes it as a Tachyon scene
# (bench/peer/tachyon_scene.tcl: same geometry, lights, camera, fog,
# resolution 800 x 600, mirror depth, no anti-aliasing, hard shadows; our
# y axis points down, so the scene is mirrored), checks that both programs
# frame it alike (marker spheres at known screen points must land within
# 2 pixels of each other), then times both, the least of the repeats:
#   - one core: both pinned to CPU 0, the peer with one thread, our
#     software GL rendering inline (LP_NUM_THREADS=0), our tracing on one
#     thread (--threads 1); processor time (user
#     + system), which other work on the machine hardly changes.  Ours: a
#     frame's cost from two runs of 20 and 220 frames, so start-up cancels.
#     The peer's: a run at 800 x 600 less a run of the same scene at 1 x 1,
#     so parsing and start-up cancel.
#   - all cores: wall-clock time, no pinning, the peer with one thread per
#     core, our tracing with one thread per core (--threads) and our
#     software GL with its default threads.  Ours from the same
#     two frame counts; the peer's, as on one core, a run at 800 x 600
#     less a run at 1 x 1, so both columns take the same share of its work
#     (its own "Ray Tracing Time" leaves out writing the picture, which on
#     one core the processor time holds: 90.3 of its 99 ms on the spheres).
#     The peer's own tracing time is printed after the row ("trace").
# Prints first what a plain loop gains on all cores at the moment
# (bench/core_check, when built), then milliseconds and the ratio peer / ours (how many times faster we
# are) for each scene, and our frame's leaf blocks: the untextured quads
# it reports ("N vertex pos"; textured blocks count once, by their fog).
# --fill passes a fill path to ours (default: the program's own choice).
#
# Usage: bench/peer_bench.sh [--build DIR] [--repeats N] [--pictures DIR] [--fill gl|cpu] [scene ...]
#   --build DIR     our build folder (default: build)
#   --repeats N     timing runs of each kind (default 3)
#   --fill PATH     who fills our picture (--fill of the program)
#   --pictures DIR  also write, per scene, ours and the peer's picture side
#                   by side (ours left) as DIR/NAME.png, half size
#   scene ...       names of scenes in bench/peer/scenes (default: all four)
# Installs the peer (Debian package tachyon) with apt-get when it is
# missing; needs ImageMagick's convert for --pictures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
repeats=3
pictures=""
fill=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --repeats) repeats="$2"; shift 2 ;;
    --pictures) mkdir -p "$2"; pictures="$(cd "$2" && pwd)"; shift 2 ;;
    --fill) fill=(--fill "$2"); shift 2 ;;
    -*) echo "usage: $0 [--build DIR] [--repeats N] [--pictures DIR] [--fill gl|cpu] [scene ...]" >&2; exit 2 ;;
    *) break ;;
  esac
done
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(spheres swarm mirrors textured)
for scene in "${scenes[@]}"; do
  [ -f "$root/bench/peer/scenes/$scene.tcl" ] || { echo "peer_bench: no scene $scene" >&2; exit 2; }
done
bin="$build/bin/raytracer"
[ -x "$bin" ] || { echo "peer_bench: no program at $bin; build first" >&2; exit 1; }

if ! command -v tachyon > /dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y tachyon > /dev/null || {
    $sudo apt-get update > /dev/null
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y tachyon > /dev/null
  }
fi

# Debian's tcl8.6 has tclsh8.6; plain tclsh comes with another package.
tclsh="$(command -v tclsh8.6 || command -v tclsh)" || { echo "peer_bench: no tclsh" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
first_frames=20
last_frames=220

# Runs "$@" with the working folder $1; prints its wall-clock and processor
# (user + system) seconds, or fails with its error output.
run_timed() {
  local dir="$1"; shift
  local TIMEFORMAT="%R %U %S" times
  times=$( { time (cd "$dir" && "$@" > "$dir/out.txt" 2> "$dir/err.txt"); } 2>&1 ) || {
    echo "peer_bench: failed in $dir: $*" >&2; cat "$dir/err.txt" >&2; exit 1; }
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<< "$times"
}

# The least of a column of numbers.
min() { sort -n | head -1; }

# One scene: frame check, timings, picture.  Prints one table row.
bench_scene() {
  local name="$1" scene="$2"
  local dir="$work/$name"
  mkdir -p "$dir/markers" "$dir/ours"
  (cd "$dir" && "$tclsh" "$root/bench/peer/tachyon_scene.tcl" "$scene" scene.dat \
      markers/defs.tcl markers.dat > points.txt)
  echo "rayctl -trace_quality 1 -force_fps 0" >> "$dir/markers/defs.tcl"

  # Framing: every marker found in both pictures, within 2 pixels.
  (cd "$dir/markers" && LP_NUM_THREADS=0 "$bin" --headless --frames 2 \
      --snapshot "$dir/markers/ours.ppm" > /dev/null 2>&1)
  (cd "$dir" && tachyon markers.dat -format PPM -o markers/peer.ppm > /dev/null 2>&1)
  local points
  points=$(tr '\n' ' ' < "$dir/points.txt")
  # shellcheck disable=SC2086
  paste <("$tclsh" "$root/bench/peer/marker_centres.tcl" "$dir/markers/ours.ppm" $points) \
        <("$tclsh" "$root/bench/peer/marker_centres.tcl" "$dir/markers/peer.ppm" $points) \
      > "$dir/centres.txt"
  local framing
  framing=$(awk '/none/ { bad = 1 } { d = sqrt(($1 - $3)^2 + ($2 - $4)^2); if (d > m) m = d }
                 END { if (bad) print "none"; else printf "%.1f\n", m }' "$dir/centres.txt")
  if [ "$framing" = none ] || awk -v m="$framing" 'BEGIN { exit !(m > 2) }'; then
    echo "peer_bench: $name: the two programs frame the scene differently:" >&2
    cat "$dir/centres.txt" >&2
    exit 1
  fi

  { echo "cd {$dir}"; echo "source {$scene}"; echo "rayctl -force_fps 0"; } > "$dir/ours/defs.tcl"

  local row="" mode traces=""
  for mode in one all; do
    local ours_prefix=(env LP_NUM_THREADS=0 taskset -c 0) peer_prefix=(taskset -c 0)
    local threads=1
    if [ "$mode" = all ]; then
      ours_prefix=(env -u LP_NUM_THREADS); peer_prefix=(env); threads=$cores
    fi
    local ours_threads=(--threads $threads "${fill[@]}")
    local a=() b=() p=() q=() t=() r
    for ((r = 0; r < repeats; r++)); do
      a+=("$(run_timed "$dir/ours" "${ours_prefix[@]}" "$bin" --headless "${ours_threads[@]}" \
               --frames $first_frames)")
      b+=("$(run_timed "$dir/ours" "${ours_prefix[@]}" "$bin" --headless "${ours_threads[@]}" \
               --frames $last_frames)")
      p+=("$(run_timed "$dir" "${peer_prefix[@]}" tachyon scene.dat -numthreads $threads \
               -format PPM -o peer-timed.ppm)")
      t+=("$(tr '\r' '\n' < "$dir/out.txt" | awk '/Ray Tracing Time:/ { print $4 }')")
      q+=("$(run_timed "$dir" "${peer_prefix[@]}" tachyon scene.dat -numthreads $threads \
               -res 1 1 -format PPM -o peer-timed.ppm)")
    done
    # Column 1 of a run is wall-clock, column 2 processor time.
    local column=2
    [ "$mode" = all ] && column=1
    local ta tb ours peer
    ta=$(printf '%s\n' "${a[@]}" | cut -d' ' -f$column | min)
    tb=$(printf '%s\n' "${b[@]}" | cut -d' ' -f$column | min)
    ours=$(awk -v a="$ta" -v b="$tb" -v n=$((last_frames - first_frames)) \
               'BEGIN { printf "%.2f", (b - a) / n * 1000 }')
    peer=$(awk -v a="$(printf '%s\n' "${p[@]}" | cut -d' ' -f$column | min)" \
               -v b="$(printf '%s\n' "${q[@]}" | cut -d' ' -f$column | min)" \
               'BEGIN { printf "%.1f", (a - b) * 1000 }')
    traces+=" $(printf '%s\n' "${t[@]}" | min | awk '{ printf "%.1f", $1 * 1000 }')"
    row+=$(printf " %8s %8s %6s |" "$ours" "$peer" \
           "$(awk -v p="$peer" -v o="$ours" 'BEGIN { printf "%.1f", p / o }')")
  done
  local quads
  quads=$(cd "$dir/ours" && LP_NUM_THREADS=0 "$bin" --headless --frames 3 "${fill[@]}" 2> /dev/null |
            awk '/vertex pos/ { n = $1 } END { print n }')
  printf "%-10s %7s |%s %7s  %s\n" "$name" "$framing" "$row" "$quads" "$traces"

  if [ -n "$pictures" ]; then
    (cd "$dir/ours" && LP_NUM_THREADS=0 "$bin" --headless --frames 3 \
        --snapshot "$dir/ours.png" > /dev/null 2>&1)
    (cd "$dir" && tachyon scene.dat -format PNG -o peer.png > /dev/null 2>&1)
    convert "$dir/ours.png" "$dir/peer.png" -resize 50% +append "$pictures/$name.png"
  fi
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
# What the all-core column can reach at best at the moment.
[ -x "$build/bin/core_check" ] && "$build/bin/core_check" "$cores"
echo "ms: ours per frame (grid 256, block edge 8, 800 x 600), the peer's trace of one 800 x 600 picture;"
echo "one core: processor time; all cores: wall-clock time; ratio: peer / ours"
echo "trace: the peer's own \"Ray Tracing Time\" on one core and on all (ms), which leaves out writing its picture"
echo "framing: largest distance in pixels between the markers in the two pictures"
printf "%-10s %7s | %8s %8s %6s | %8s %8s %6s |\n" "" "" "one core" "" "" "all $cores" "" ""
printf "%-10s %7s | %8s %8s %6s | %8s %8s %6s | %7s  %s\n" scene framing ours peer ratio ours peer ratio quads trace
for scene in "${scenes[@]}"; do
  bench_scene "$scene" "$root/bench/peer/scenes/$scene.tcl"
done
