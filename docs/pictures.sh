#!/bin/bash
# Makes the README's pictures of the demo and of four examples again:
#   docs/pictures.sh [BUILD_DIR]      (default: build)
# Each picture is a headless snapshot at 800 x 600 after a fixed number of
# frames; the four examples are halved and set two by two (ImageMagick).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
raytracer="$build/bin/raytracer"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

snap() {  # snap SCENE FRAMES OUT
    LP_NUM_THREADS=0 "$raytracer" --headless --quiet --size 800x600 --frames "$2" \
        --snapshot "$3" "$1" > /dev/null
}

snap examples/demo 60 docs/demo.png
for scene in flares mirrors swarm textures; do
    snap "examples/$scene" 60 "$work/$scene.png"
    convert "$work/$scene.png" -resize 400x300 "$work/$scene.small.png"
done
convert \( "$work/flares.small.png" "$work/mirrors.small.png" +append \) \
        \( "$work/swarm.small.png" "$work/textures.small.png" +append \) -append docs/examples.png
echo "wrote docs/demo.png and docs/examples.png"
