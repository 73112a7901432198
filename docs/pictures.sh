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
snap examples/meshes 3 docs/meshes.png
for scene in flares mirrors swarm textures; do
    snap "examples/$scene" 60 "$work/$scene.png"
    convert "$work/$scene.png" -resize 400x300 "$work/$scene.small.png"
done
convert \( "$work/flares.small.png" "$work/mirrors.small.png" +append \) \
        \( "$work/swarm.small.png" "$work/textures.small.png" +append \) -append docs/examples.png
# -self_ilum 0, 1 and 2 on the same red, left to right, under one light;
# the middle band of the picture.
mkdir "$work/self_ilum"
cat > "$work/self_ilum/defs.tcl" <<'SCENE'
raycam -from 0 -2 -8 -lookat 0 -1 0 -fog_color 0.55 0.65 0.8 -fog_start 1e9
raymat floor -color 0.8 0.8 0.8 -self_ilum 1
raymat w0 -color 1 0.3 0.2 -self_ilum 0
raymat w1 -color 1 0.3 0.2 -self_ilum 1
raymat w2 -color 1 0.3 0.2 -self_ilum 2
rayobj floor -create plane -normal 0 -1 0 -mov 0
rayobj w0 -create sphere -center -2.6 -1 0 -radius 1
rayobj w1 -create sphere -center 0 -1 0 -radius 1
rayobj w2 -create sphere -center 2.6 -1 0 -radius 1
raylight 0 -position -4 -7 -5 -color 110 110 110
SCENE
snap "$work/self_ilum" 30 "$work/self_ilum.png"
convert "$work/self_ilum.png" -crop 800x330+0+150 +repage docs/self_ilum.png
# A sphere's edge at 1280 x 720: blended across grid cells (-pixel_edges 0),
# traced at the pixels (the default) and every pixel traced, left to
# right; 160 x 120 pixels of each, magnified 3 times without smoothing.
mkdir "$work/edges"
cat > "$work/edges/defs.tcl" <<'SCENE'
raycam -from 0 -2 -7 -lookat 0 -1 0 -fog_color 0.55 0.65 0.8 -fog_start 1e9
raymat floor -color 0.8 0.8 0.8 -self_ilum 1
raymat ball -color 1 0.3 0.2 -self_ilum 1
rayobj floor -create plane -normal 0 -1 0 -mov 0
rayobj ball -create sphere -center 0 -1 0 -radius 1
raylight 0 -position -4 -7 -5 -color 110 110 110
SCENE
{ cat "$work/edges/defs.tcl"; echo "rayctl -pixel_edges 0"; } > "$work/edges/blended.tcl"
edge_snap() {  # edge_snap SCRIPT OUT [OPTION]
    LP_NUM_THREADS=0 "$raytracer" --headless --quiet --fill cpu --size 1280x720 --frames 3 \
        --snapshot "$2" "${@:3}" "$1" > /dev/null
    convert "$2" -crop 160x120+515+225 +repage -filter point -resize 300% "$2"
}
edge_snap "$work/edges/blended.tcl" "$work/blended.png"
edge_snap "$work/edges/defs.tcl" "$work/pixel_edges.png"
edge_snap "$work/edges/defs.tcl" "$work/every_pixel.png" --every-pixel
convert "$work/blended.png" "$work/pixel_edges.png" "$work/every_pixel.png" \
        -bordercolor white -border 4 +append docs/edges.png
echo "wrote docs/demo.png, docs/meshes.png, docs/examples.png, docs/self_ilum.png and docs/edges.png"
