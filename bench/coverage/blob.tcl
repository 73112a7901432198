# A lumpy ball of 3,480 indexed triangles (60 around, 30 from pole to
# pole, its radius rippled; the 120 flat ones at the poles left out)
# resting on a floor under two lights.
source [file join [file dirname [info script]] common.tcl]
raycam -from 0 -3.5 -6 -lookat 0 -1.4 0 -fog_color 0.5 0.6 0.8 -fog_start 1000
rayobj floor -create plane -normal 0 -1 0 -mov 0
set nu 60
set nv 30
set pi 3.14159265358979
proc blob_point {u v} {
    global nu nv pi
    set a [expr {2 * $pi * $u / $nu}]
    set b [expr {$pi * $v / $nv}]
    set r [expr {1.3 + 0.12 * sin(5 * $a) * sin(4 * $b)}]
    return [list [expr {$r * sin($b) * cos($a)}] [expr {-1.45 - $r * cos($b)}] \
                 [expr {$r * sin($b) * sin($a)}]]
}
set k 0
for {set u 0} {$u < $nu} {incr u} {
    for {set v 0} {$v < $nv} {incr v} {
        set p00 [blob_point $u $v]
        set p10 [blob_point [expr {$u + 1}] $v]
        set p01 [blob_point $u [expr {$v + 1}]]
        set p11 [blob_point [expr {$u + 1}] [expr {$v + 1}]]
        foreach tri [list [list $p00 $p10 $p11] [list $p00 $p11 $p01]] {
            lassign $tri a b c
            lassign $a ax ay az
            lassign $b bx by bz
            lassign $c cx cy cz
            set x1 [expr {$bx - $ax}]; set y1 [expr {$by - $ay}]; set z1 [expr {$bz - $az}]
            set x2 [expr {$cx - $ax}]; set y2 [expr {$cy - $ay}]; set z2 [expr {$cz - $az}]
            set nx [expr {$y1 * $z2 - $z1 * $y2}]
            set ny [expr {$z1 * $x2 - $x1 * $z2}]
            set nz [expr {$x1 * $y2 - $y1 * $x2}]
            # Outward: away from the ball's centre (0, -1.45, 0).
            set ox [expr {$ax + $bx + $cx}]
            set oy [expr {$ay + $by + $cy + 3 * 1.45}]
            set oz [expr {$az + $bz + $cz}]
            if {$nx * $ox + $ny * $oy + $nz * $oz < 0} {
                set nx [expr {-$nx}]; set ny [expr {-$ny}]; set nz [expr {-$nz}]
            }
            set nl [expr {sqrt($nx * $nx + $ny * $ny + $nz * $nz)}]
            if {$nl == 0} continue  ;# the flat ones at the poles
            set nx [expr {$nx / $nl}]; set ny [expr {$ny / $nl}]; set nz [expr {$nz / $nl}]
            rayobj tri -material [mat_of $k] -auxcreate triangle -v0 {*}$a -v1 {*}$b \
                -v2 {*}$c -normal $nx $ny $nz
            incr k
        }
    }
}
raylight 0 -position 4 -8 -5 -color 70 70 70
raylight 1 -position -5 -6 -3 -color 40 40 50
