#!/bin/bash
# The long run: bench/scenes/soak.tcl for many frames through the real
# program, headless, with the scene growing and flare sprites reloaded
# every few frames.  Every tenth of the run (1000 frames of 10,000) prints the resident memory (VmRSS),
# the minor page faults per frame and the milliseconds per frame since the
# last line, the objects and materials in the tables and the refused calls.
#
# Usage: bench/soak.sh [build dir, default build] [frames, default 10000]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
frames="${2:-10000}"
every=$(( frames / 10 > 0 ? frames / 10 : 1 ))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/defs.tcl" <<TCL
source {$root/bench/scenes/soak.tcl}

proc status_kib {field} {
    set f [open /proc/[pid]/status]
    regexp "\$field:\\\\s+(\\\\d+)" [read \$f] -> kib
    close \$f
    return \$kib
}
proc minor_faults {} {
    set f [open /proc/[pid]/stat]
    set text [read \$f]
    close \$f
    return [lindex [split [string trim [string range \$text [string last ")" \$text]+1 end]]] 7]
}
set ::last_faults [minor_faults]
set ::last_time [clock microseconds]
rayctl -force_fps 0 -command {
    soak_frame
    if {\$::frame % $every == 0} {
        set faults [minor_faults]
        set now [clock microseconds]
        puts [format "SOAK %d %.1f %.1f %.2f %d %d" \$::frame \\
            [expr {[status_kib VmRSS] / 1024.0}] \\
            [expr {(\$faults - \$::last_faults) / double($every)}] \\
            [expr {(\$now - \$::last_time) / 1000.0 / $every}] \$::made \$::refused]
        set ::last_faults \$faults
        set ::last_time \$now
        flush stdout
    }
    if {\$::frame >= $frames} { exit 0 }
}
TCL

printf "%6s %9s %13s %9s %9s %15s\n" frame "RSS MiB" "faults/frame" "ms/frame" objects "refused calls"
(cd "$work" && LP_NUM_THREADS=0 "$build/bin/raytracer" --headless 2> err.txt) |
  grep --line-buffered '^SOAK' |
  while read -r _ frame rss faults ms made refused; do
    printf "%6d %9s %13s %9s %9s %15s\n" "$frame" "$rss" "$faults" "$ms" "$made" "$refused"
  done || { tail -20 "$work/err.txt" >&2; exit 1; }
