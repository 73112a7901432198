#!/bin/bash
# Makes docs/orbits.gif, the README's moving picture: examples/orbits
# captured through the real program (headless, --record at 15 frames a
# second of animation time), then made into a looping GIF by the ffmpeg
# program with one palette for the whole clip.
#
# Usage: docs/orbits_gif.sh [build dir, default build] [seconds, default 4]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-4}"
fps=15
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

frames=$((seconds * fps))
LP_NUM_THREADS=0 "$build/bin/raytracer" --headless --quiet --record "$work/frames/" \
  --record-fps "$fps" --frames "$frames" "$root/examples/orbits" > "$work/run.log"
# Half size, 400 x 300, in 128 colours: the GIF stays near 1 MB.  Bayer
# dithering softens the banding of the shaded balls and compresses far
# better than error diffusion (which doubles the file).
ffmpeg -v error -y -framerate "$fps" -i "$work/frames/frame%04d.png" \
  -vf "scale=400:-1:flags=lanczos,split[a][b];[a]palettegen=max_colors=128:stats_mode=full[p];[b][p]paletteuse=dither=bayer:bayer_scale=4:diff_mode=rectangle" \
  -loop 0 "$root/docs/orbits.gif"
echo "docs/orbits.gif: $frames frames, $(stat -c %s "$root/docs/orbits.gif") bytes"
