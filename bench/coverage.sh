#!/bin/bash
# The block walk's default picture against the full trace
# (rayctl -trace_quality 1) on the coverage scenes and the peer swarm,
# through the real program: share of pixels within 16/255, PSNR, and for
# the scenes with distinct unlit colours the share of the full trace's
# object pixels that show the same object (see coverage_compare.py).
#
# Usage: bench/coverage.sh [PROGRAM, default build/bin/raytracer] [scene ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(cd "$(dirname "${1:-$root/build/bin/raytracer}")" && pwd)/$(basename "${1:-$root/build/bin/raytracer}")"
shift || true
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(blob torus spiral flake flake_indexed far room swarm_floor swarm)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# shot SCENE_FILE OUT.ppm UNLIT QUALITY_LINE
shot() {
  local dir="$work/run$RANDOM$RANDOM"
  mkdir -p "$dir"
  printf 'set ::env(COVERAGE_UNLIT) %s\nsource {%s}\n%s\nrayctl -force_fps 0\n' \
    "$3" "$1" "$4" >"$dir/scene.tcl"
  (cd "$dir" && LP_NUM_THREADS=0 "$program" --headless --size 640x480 --frames 3 \
    --snapshot "$2" scene.tcl >/dev/null 2>"$dir/err") ||
    { echo "coverage: $1 failed:" >&2; tail -5 "$dir/err" >&2; exit 1; }
}

for name in "${scenes[@]}"; do
  if [ "$name" = swarm ]; then file="$root/bench/peer/scenes/swarm.tcl"; else file="$root/bench/coverage/$name.tcl"; fi
  shot "$file" "$work/d.ppm" 0 ""
  shot "$file" "$work/f.ppm" 0 "rayctl -trace_quality 1"
  if [ "$name" = swarm ] || [ "$name" = swarm_floor ]; then
    printf '%-14s %s\n' "$name" "$(python3 "$root/bench/coverage_compare.py" "$work/d.ppm" "$work/f.ppm")"
  else
    shot "$file" "$work/du.ppm" 1 ""
    shot "$file" "$work/fu.ppm" 1 "rayctl -trace_quality 1"
    printf '%-14s %s\n' "$name" "$(python3 "$root/bench/coverage_compare.py" "$work/d.ppm" "$work/f.ppm" "$work/du.ppm" "$work/fu.ppm")"
  fi
done
