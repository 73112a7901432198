#!/bin/bash
# Whether two builds of the program draw the same picture, byte for byte:
# every example, the peer scenes and the 1000-sphere lattice at block
# edges 8, 3 and 1, headless at 800 x 600 through the threads' fill, two
# threads, three frames on the capture's fixed clock; the snapshots of the
# two programs are compared with cmp.  For changes meant to make a frame
# cheaper without changing a pixel (the fill's spans, the walk's order).
#
# Usage: bench/same_picture.sh BEFORE_BIN AFTER_BIN
# Prints each pair that differs and a count; exits 1 when any differs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -eq 2 ] || { echo "usage: $0 BEFORE_BIN AFTER_BIN" >&2; exit 2; }
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
before="$(absolute "$1")"
after="$(absolute "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

scenes=()
for d in "$root"/examples/*/; do scenes+=("$d/defs.tcl"); done
for f in "$root"/bench/peer/scenes/*.tcl "$root"/bench/scenes/lattice.tcl; do scenes+=("$f"); done

pairs=0
differ=0
for scene in "${scenes[@]}"; do
  folder="$(dirname "$scene")"
  name="$(basename "$folder")-$(basename "$scene" .tcl)"
  for edge in 8 3 1; do
    for which in before after; do
      dir="$work/$name-$edge-$which"
      mkdir -p "$dir"
      # An example runs in its own folder (its textures and files), a
      # bench scene in the work folder (the peer scenes write a texture).
      if [ "$(basename "$folder")" = scenes ]; then cd_to="$dir"; else cd_to="$folder"; fi
      printf 'cd {%s}\nsource {%s}\nrayctl -force_fps 0 -trace_quality %d\n' "$cd_to" "$scene" "$edge" \
        > "$dir/defs.tcl"
      bin="$before"
      [ "$which" = after ] && bin="$after"
      (cd "$dir" && LP_NUM_THREADS=0 "$bin" --headless --quiet --no-reload --fill cpu --threads 2 \
        --frames 3 --record "$dir/rec/" --snapshot "$dir/picture.ppm" > "$dir/out" 2>&1) ||
        { echo "same_picture: $name edge $edge ($which) failed:" >&2; cat "$dir/out" >&2; exit 1; }
    done
    pairs=$((pairs + 1))
    if ! cmp -s "$work/$name-$edge-before/picture.ppm" "$work/$name-$edge-after/picture.ppm"; then
      echo "differs: $name, block edge $edge"
      differ=$((differ + 1))
    fi
  done
done
echo "$pairs pairs, $differ differ"
[ "$differ" -eq 0 ]
