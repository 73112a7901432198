#!/bin/bash
# The picture the walk threads fill (--fill cpu) against the one the GL
# draws from quads (--fill gl): every example and peer scene at block edges
# 8, 3 and 1, headless at 800 x 600, the grid held, three frames on the
# capture's fixed clock (so animated scenes show the same moment on both
# paths).  For each, prints the share of pixels within 2 levels on every
# channel, the pixels beyond and the largest difference; with a pictures
# folder, writes each pair's mask of the pixels beyond there.
#
# Usage: bench/fill_compare.sh [build dir, default build] [pictures folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" 2> /dev/null && pwd)" || { echo "fill_compare: no build folder ${1:-}" >&2; exit 1; }
masks="${2:-}"
[ -z "$masks" ] || { mkdir -p "$masks"; masks="$(cd "$masks" && pwd)"; }
bin="$build/bin/raytracer"
diff="$build/bin/picture_diff"
[ -x "$bin" ] && [ -x "$diff" ] || { echo "fill_compare: build raytracer and picture_diff first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

scenes=()
for d in "$root"/examples/*/; do scenes+=("$d/defs.tcl"); done
for f in "$root"/bench/peer/scenes/*.tcl; do scenes+=("$f"); done

printf '%-22s %4s %10s %8s %8s\n' scene edge "within 2" beyond largest
for scene in "${scenes[@]}"; do
  folder="$(dirname "$scene")"
  name="$(basename "$folder")"
  [ "$name" = scenes ] && name="peer $(basename "$scene" .tcl)"
  for edge in 8 3 1; do
    dir="$work/${name// /-}-$edge"
    mkdir -p "$dir"
    # The scene runs in its own folder (its textures and files), or in the
    # work folder for the peer scenes, which write their texture there.
    if [ "$(basename "$folder")" = scenes ]; then cd_to="$dir"; else cd_to="$folder"; fi
    printf 'cd {%s}\nsource {%s}\nrayctl -force_fps 0 -trace_quality %d\n' "$cd_to" "$scene" "$edge" > "$dir/defs.tcl"
    for fill in gl cpu; do
      (cd "$dir" && LP_NUM_THREADS=0 "$bin" --headless --quiet --no-reload --fill "$fill" --threads 2 \
        --frames 3 --record "$dir/rec-$fill/" --snapshot "$dir/$fill.ppm" > "$dir/$fill.out" 2>&1) ||
        { echo "fill_compare: $name edge $edge --fill $fill failed:" >&2; cat "$dir/$fill.out" >&2; exit 1; }
    done
    mask=()
    [ -z "$masks" ] || mask=(2 "$masks/${name// /-}-$edge.ppm")
    read -r share beyond largest < <("$diff" "$dir/gl.ppm" "$dir/cpu.ppm" "${mask[@]}")
    printf '%-22s %4d %9s%% %8d %8d\n' "$name" "$edge" "$share" "$beyond" "$largest"
  done
done
