#!/bin/bash
# What re-indexing costs when indexed objects move: lattices of 1,000 and
# 60,000 indexed spheres (bench/scenes/lattice.tcl, block edge 4) run
# headless through the real program (LP_NUM_THREADS=0), side by side:
#   still      nothing moves; the index is never rebuilt
#   1 moved    the per-frame command moves one sphere with rayedit, so the
#              index is rebuilt before every frame
#   1% moved   it moves one sphere in a hundred (10 or 600 rayedit calls a
#              frame): still one rebuild a frame, plus the calls
# Each figure is the processor time per frame, the mean over the measured
# frames after 20 frames of warm-up, the least of a few runs.  Then reindex_bench times the rebuild alone on the same
# lattices, without a window or an interpreter.  Moves are a thousandth
# of a unit to and fro, so the picture stays the same.
#
# Usage: bench/reindex_bench.sh [build dir, default build] [frames, default 100]
#                              [repeats, default 3]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
frames="${2:-100}"
repeats="${3:-3}"
ticks="$(getconf CLK_TCK)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The measuring per-frame command; $1 is Tcl run first in every frame.
# It times the process's processor time (user + system, from
# /proc/PID/stat in clock ticks), which other work on a shared machine
# changes far less than wall-clock time; LP_NUM_THREADS=0 keeps the
# software GL's work on the program's own thread, so that time is the
# whole frame's.
harness() {
  cat <<TCL
proc ::cpu_ms {} {
    set f [open /proc/[pid]/stat]
    set line [read \$f]
    close \$f
    set fields [string range \$line [expr {[string last ")" \$line] + 2}] end]
    return [expr {([lindex \$fields 11] + [lindex \$fields 12]) * 1000.0 / $ticks}]
}
rayctl -command {
    $1
    incr ::bench_frame
    if {\$::bench_frame == 20} { set ::bench_start [::cpu_ms] }
    if {\$::bench_frame == 20 + $frames} {
        puts [format "BENCH %.2f" [expr {([::cpu_ms] - \$::bench_start) / $frames}]]
        exit 0
    }
}
set ::bench_frame 0
TCL
}

# Moves every step-th sphere (by creation) a thousandth along x, to and fro.
moves() {
  cat <<TCL
set dx [expr {\$::bench_frame % 2 ? 0.001 : -0.001}]
for {set m 0} {\$m < [llength \$::balls]} {incr m $1} {
    set c \$::centers(\$m)
    rayedit [lindex \$::balls \$m] -center [expr {[lindex \$c 0] + \$dx}] {*}[lrange \$c 1 2]
}
TCL
}

# The lattice's centres, as lattice.tcl places them, by creation order.
centres() {
  cat <<'TCL'
lassign $::lattice nx ny nz
set m 0
for {set i 0} {$i < $nx} {incr i} {
    for {set j 0} {$j < $ny} {incr j} {
        for {set k 0} {$k < $nz} {incr k} {
            set ::centers($m) [list [expr {$i - 0.5 * ($nx - 1)}] [expr {-0.5 - $j}] \
                                    [expr {$k - 0.5 * ($nz - 1)}]]
            incr m
        }
    }
}
TCL
}

run() {  # tag, lattice, per-frame Tcl
  local dir="$work/$1"
  mkdir -p "$dir"
  { echo "set ::lattice {$2}"; echo "source {$root/bench/scenes/lattice.tcl}"; centres
    harness "$3"; } > "$dir/defs.tcl"
  (cd "$dir" && LP_NUM_THREADS=0 "$build/bin/raytracer" --headless > out.txt 2>&1)
  grep '^BENCH' "$dir/out.txt" | cut -d' ' -f2
}

# The least of the repeats, which are interleaved so that a spell of
# heavy load elsewhere falls on all three columns alike.
least() { printf "%s\n" "$@" | sort -g | head -1; }

printf "%-10s %8s | %9s %9s %9s | processor ms/frame, least of %d\n" "lattice" "objects" \
  "still" "1 moved" "1% moved" "$repeats"
for lattice in "10 10 10" "50 40 30"; do
  read -r nx ny nz <<< "$lattice"
  n=$((nx * ny * nz))
  still=(); one=(); some=()
  for ((r = 0; r < repeats; r++)); do
    still+=("$(run "still-$n" "$lattice" "")")
    one+=("$(run "one-$n" "$lattice" "$(moves "$n")")")
    some+=("$(run "some-$n" "$lattice" "$(moves 100)")")
  done
  printf "%-10s %8d | %9s %9s %9s |\n" "${nx}x${ny}x${nz}" "$n" "$(least "${still[@]}")" \
    "$(least "${one[@]}")" "$(least "${some[@]}")"
done
echo
"$build/bin/reindex_bench" 2
