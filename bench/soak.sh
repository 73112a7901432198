#!/bin/bash
# The long run: bench/scenes/soak.tcl for many frames through the real
# program, headless, making, changing and removing objects through the
# pools' limits and reloading flare sprites (see the scene's header).
# Every tenth of the run (1000 frames of 10,000) prints the resident
# memory (VmRSS) and the process's own part of it (RssAnon, the heap and
# other anonymous pages; the rest is mapped files such as Mesa's code), the
# minor and major page faults per frame and the milliseconds per frame
# since the last line, the live objects, and the objects made, changed and
# removed and the calls refused so far.
#
# Usage: bench/soak.sh [build dir, default build] [frames, default 10000]
#                      [window size, default 800x600]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
frames="${2:-10000}"
size="${3:-800x600}"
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
# Minor and major page faults so far (fields 10 and 12 of /proc/PID/stat).
proc page_faults {} {
    set f [open /proc/[pid]/stat]
    set text [read \$f]
    close \$f
    set fields [split [string trim [string range \$text [string last ")" \$text]+1 end]]]
    return [list [lindex \$fields 7] [lindex \$fields 9]]
}
set ::last_faults [page_faults]
set ::last_time [clock microseconds]
rayctl -force_fps 0 -command {
    soak_frame
    if {\$::frame % $every == 0} {
        set faults [page_faults]
        set now [clock microseconds]
        puts [format "SOAK %d %.1f %.1f %.2f %.3f %.2f %d %d %d %d %d" \$::frame \\
            [expr {[status_kib VmRSS] / 1024.0}] [expr {[status_kib RssAnon] / 1024.0}] \\
            [expr {([lindex \$faults 0] - [lindex \$::last_faults 0]) / double($every)}] \\
            [expr {([lindex \$faults 1] - [lindex \$::last_faults 1]) / double($every)}] \\
            [expr {(\$now - \$::last_time) / 1000.0 / $every}] \\
            [expr {[llength \$::direct] + [llength \$::indexed]}] \\
            \$::made \$::edited \$::removed \$::refused]
        set ::last_faults \$faults
        set ::last_time \$now
        flush stdout
    }
    if {\$::frame >= $frames} { exit 0 }
}
TCL

echo "soak: $frames frames at $size, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%6s %8s %8s %8s %8s %9s %6s %7s %7s %7s %7s\n" frame "RSS MiB" "anon MiB" \
  "minflt/f" "majflt/f" "ms/frame" live made edited removed refused
(cd "$work" && LP_NUM_THREADS=0 "$build/bin/raytracer" --headless --size "$size" 2> err.txt) |
  grep --line-buffered '^SOAK' |
  while read -r _ frame rss anon minor major ms live made edited removed refused; do
    printf "%6d %8s %8s %8s %8s %9s %6s %7s %7s %7s %7s\n" "$frame" "$rss" "$anon" "$minor" \
      "$major" "$ms" "$live" "$made" "$edited" "$removed" "$refused"
  done || { tail -20 "$work/err.txt" >&2; exit 1; }
if [ -s "$work/err.txt" ]; then
  echo "standard error (last lines):"; tail -5 "$work/err.txt"
fi
