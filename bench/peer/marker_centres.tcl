# Finds the marker spheres of a framing picture: for each expected screen
# point, the centre of the bright pixels within 40 pixels of it.
#
# Usage: tclsh marker_centres.tcl picture.ppm x y [x y ...]
# Prints one line per point: "x y" of the centre found, or "none".
# Reads binary 8-bit PPM (P6) files, as both programs write them.

set path [lindex $argv 0]
set f [open $path rb]
set data [read $f]
close $f
# Header: magic, width, height, maxval, each followed by white space.
if {![regexp {^P6\s+(\d+)\s+(\d+)\s+255\s} $data header width height]} {
    puts stderr "marker_centres: $path is no 8-bit binary PPM"
    exit 1
}
set raster [string range $data [string length $header] end]
binary scan $raster cu* bytes

foreach {x y} [lrange $argv 1 end] {
    set sx 0.0; set sy 0.0; set n 0
    set x0 [expr {max(0, int($x) - 40)}]; set x1 [expr {min($width - 1, int($x) + 40)}]
    set y0 [expr {max(0, int($y) - 40)}]; set y1 [expr {min($height - 1, int($y) + 40)}]
    for {set j $y0} {$j <= $y1} {incr j} {
        for {set i $x0} {$i <= $x1} {incr i} {
            set k [expr {3 * ($i + $width * $j)}]
            if {[lindex $bytes $k] + [lindex $bytes $k+1] + [lindex $bytes $k+2] > 384} {
                set sx [expr {$sx + $i}]; set sy [expr {$sy + $j}]; incr n
            }
        }
    }
    if {$n == 0} { puts none } else { puts [format "%.1f %.1f" [expr {$sx / $n}] [expr {$sy / $n}]] }
}
