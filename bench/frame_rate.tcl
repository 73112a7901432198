# Sourced last by a benchmark's scene: after 5 frames of warm-up, times
# ::bench_frames frames by the wall clock, prints "BENCH fps" and ends
# the program.  Takes the frame command (rayctl -command) for itself.
set ::bench_frame 0
rayctl -command {
    incr ::bench_frame
    if {$::bench_frame == 5} { set ::bench_start [clock microseconds] }
    if {$::bench_frame == 5 + $::bench_frames} {
        puts [format "BENCH %.1f" \
                  [expr {1e6 * $::bench_frames / ([clock microseconds] - $::bench_start)}]]
        exit 0
    }
}
