# A sphere-flake of 820 spheres (a ball, 9 balls on it, 9 on each of
# those, 3 levels down) over a floor under two lights.  The spheres are
# direct objects, or indexed ones when ::flake_indexed is set to 1 before
# this script (flake_indexed.tcl).
source [file join [file dirname [info script]] common.tcl]
if {![info exists ::flake_indexed]} { set ::flake_indexed 0 }
set ::flake_create [expr {$::flake_indexed ? "-auxcreate" : "-create"}]
raycam -from 0 -3.2 -5.2 -lookat 0 -1.3 0 -fog_color 0.5 0.6 0.8 -fog_start 1000
rayobj floor -create plane -normal 0 -1 0 -mov 0
set ::flake_count 0
# The nine directions of the children: six around the equator and three
# above, as unit vectors in the frame of the parent's axis (its own
# direction from its parent).
proc flake {cx cy cz r ax ay az depth} {
    rayobj [mat_of $::flake_count] $::flake_create sphere -center $cx $cy $cz -radius $r
    incr ::flake_count
    if {$depth == 0} return
    # Two unit vectors across the axis.
    if {abs($ax) < 0.9} { set tx 1; set ty 0; set tz 0 } else { set tx 0; set ty 1; set tz 0 }
    set ux [expr {$ay * $tz - $az * $ty}]; set uy [expr {$az * $tx - $ax * $tz}]
    set uz [expr {$ax * $ty - $ay * $tx}]
    set l [expr {sqrt($ux * $ux + $uy * $uy + $uz * $uz)}]
    set ux [expr {$ux / $l}]; set uy [expr {$uy / $l}]; set uz [expr {$uz / $l}]
    set vx [expr {$ay * $uz - $az * $uy}]; set vy [expr {$az * $ux - $ax * $uz}]
    set vz [expr {$ax * $uy - $ay * $ux}]
    set child [expr {$r / 3.0}]
    set dirs {}
    for {set i 0} {$i < 6} {incr i} { lappend dirs [expr {$i * 1.0471976}] 0.0 }
    for {set i 0} {$i < 3} {incr i} { lappend dirs [expr {$i * 2.0943951 + 0.5}] 0.9 }
    foreach {phi lift} $dirs {
        set c [expr {cos($lift)}]
        set s [expr {sin($lift)}]
        set dx [expr {$c * (cos($phi) * $ux + sin($phi) * $vx) + $s * $ax}]
        set dy [expr {$c * (cos($phi) * $uy + sin($phi) * $vy) + $s * $ay}]
        set dz [expr {$c * (cos($phi) * $uz + sin($phi) * $vz) + $s * $az}]
        set d [expr {$r + $child}]
        flake [expr {$cx + $d * $dx}] [expr {$cy + $d * $dy}] [expr {$cz + $d * $dz}] \
            $child $dx $dy $dz [expr {$depth - 1}]
    }
}
flake 0 -1 0 1 0 -1 0 3
raylight 0 -position 4 -8 -5 -color 70 70 70
raylight 1 -position -5 -6 -3 -color 40 40 50
