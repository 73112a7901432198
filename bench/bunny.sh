#!/bin/bash
# A scanned model: the Stanford bunny of the npm package "bunny" (public
# domain, 3,674 triangles), each triangle cut into four twice (58,784
# triangles, the surface itself unchanged), standing on a floor under two
# lights at 800 x 600 with default settings.  Prints its frames a second
# with one tracing thread and with two (wall clock after 5 frames of
# warm-up; with and without pixel edges), and how its default picture
# agrees with the full trace (-trace_quality 1) and with --every-pixel:
# the share of pixels within 16 levels, the pixels outside and the largest
# difference (picture_diff).  Writes the three pictures to DIR when asked.
#
# Usage: bench/bunny.sh [--build DIR] [--frames N] [--pictures DIR]
# Installs node and npm (Debian packages nodejs, npm) when missing and
# fetches the package with npm pack.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
frames=40
pictures=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --pictures) pictures="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    *) echo "usage: bench/bunny.sh [--build DIR] [--frames N] [--pictures DIR]" >&2; exit 2 ;;
  esac
done
bin="$build/bin/raytracer"
diff="$build/bin/picture_diff"
[ -x "$bin" ] && [ -x "$diff" ] || { echo "bunny: build raytracer and picture_diff first" >&2; exit 1; }

if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y nodejs npm > /dev/null || {
    $sudo apt-get update > /dev/null
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y nodejs npm > /dev/null
  }
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack --silent bunny > /dev/null
tar xzf bunny-*.tgz

# Each triangle into four at its edges' midpoints, twice; then the model
# 5 units tall, standing on y = 0 with y pointing down (the scene's up is
# -y), centred in x and z.
cat > cut.js <<'JS'
const model = require('./package');
let points = model.positions.map(p => p.slice());
let cells = model.cells.map(c => c.slice());
for (let level = 0; level < 2; level++) {
  const middles = new Map();
  const middle = (a, b) => {
    const key = a < b ? a + ',' + b : b + ',' + a;
    if (!middles.has(key)) {
      points.push(points[a].map((v, i) => (v + points[b][i]) / 2));
      middles.set(key, points.length - 1);
    }
    return middles.get(key);
  };
  const cut = [];
  for (const [a, b, c] of cells) {
    const ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
    cut.push([a, ab, ca], [ab, b, bc], [ca, bc, c], [ab, bc, ca]);
  }
  cells = cut;
}
const low = [Infinity, Infinity, Infinity], high = [-Infinity, -Infinity, -Infinity];
for (const p of points) for (let i = 0; i < 3; i++) {
  low[i] = Math.min(low[i], p[i]);
  high[i] = Math.max(high[i], p[i]);
}
const scale = 5 / (high[1] - low[1]);
const lines = points.map(p => 'v ' + [(p[0] - (low[0] + high[0]) / 2) * scale,
                                      -(p[1] - low[1]) * scale,
                                      (p[2] - (low[2] + high[2]) / 2) * scale]
                                         .map(v => v.toFixed(5)).join(' '));
// Flipping y turns the winding: keep the faces' outside outward.
for (const [a, b, c] of cells) lines.push(`f ${a + 1} ${c + 1} ${b + 1}`);
require('fs').writeFileSync('bunny.obj', lines.join('\n') + '\n');
console.log(`bunny.obj: ${points.length} vertices, ${cells.length} triangles`);
JS
node cut.js

cat > scene.tcl <<TCL
source {$root/bench/scenes/model_stage.tcl}
raymat clay -color 0.85 0.7 0.6 -self_ilum 1
raymesh bunny -file bunny.obj -material clay
TCL

run() {  # output file, program options ...
  local out="$1"
  shift
  LP_NUM_THREADS=0 "$bin" --headless --size 800x600 --script-limit 0 "$@" > "$out" 2>&1 ||
    { tail -5 "$out" >&2; exit 1; }
}

printf "%-24s %14s %14s\n" "800 x 600" "fps, 1 thread" "fps, 2 threads"
for edges in 1 0; do
  row=""
  for threads in 1 2; do
    { cat scene.tcl
      cat <<TCL
rayctl -pixel_edges $edges
set ::bench_frames $frames
source {$root/bench/frame_rate.tcl}
TCL
    } > timed.tcl
    run timed.txt --threads "$threads" timed.tcl
    row="$row $(grep '^BENCH' timed.txt | cut -d' ' -f2)"
  done
  read -r one two <<< "$row"
  printf "%-24s %14s %14s\n" "pixel edges $edges" "$one" "$two"
done

(cat scene.tcl; echo "rayctl -trace_quality 1") > full.tcl
run shot.txt --frames 3 --snapshot default.ppm scene.tcl
run shot.txt --frames 3 --snapshot full.ppm full.tcl
run shot.txt --frames 3 --every-pixel --snapshot every.ppm scene.tcl
echo
echo "default picture against   within 16/255 %  pixels outside  largest difference"
for reference in full every; do
  read -r share outside largest <<< "$("$diff" default.ppm "$reference.ppm" 16)"
  printf "%-25s %16s %15s %19s\n" "$reference" "$share" "$outside" "$largest"
done
[ -z "$pictures" ] || cp default.ppm full.ppm every.ppm "$pictures"/
