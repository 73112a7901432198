# A torus of 2,000 indexed triangles (50 around, 20 across its tube) lying
# on a floor under two lights.
source [file join [file dirname [info script]] common.tcl]
raycam -from 0 -5 -7 -lookat 0 -0.7 0 -fog_color 0.5 0.6 0.8 -fog_start 1000
rayobj floor -create plane -normal 0 -1 0 -mov 0
set big 2.0
set small 0.7
set nu 50
set nv 20
set pi 3.14159265358979
proc torus_point {u v} {
    global big small nu nv pi
    set a [expr {2 * $pi * $u / $nu}]
    set b [expr {2 * $pi * $v / $nv}]
    set r [expr {$big + $small * cos($b)}]
    return [list [expr {$r * cos($a)}] [expr {-$small - $small * sin($b)}] [expr {$r * sin($a)}]]
}
set k 0
for {set u 0} {$u < $nu} {incr u} {
    for {set v 0} {$v < $nv} {incr v} {
        set p00 [torus_point $u $v]
        set p10 [torus_point [expr {$u + 1}] $v]
        set p01 [torus_point $u [expr {$v + 1}]]
        set p11 [torus_point [expr {$u + 1}] [expr {$v + 1}]]
        foreach tri [list [list $p00 $p10 $p11] [list $p00 $p11 $p01]] {
            lassign $tri a b c
            lassign $a ax ay az
            lassign $b bx by bz
            lassign $c cx cy cz
            set e1 [list [expr {$bx - $ax}] [expr {$by - $ay}] [expr {$bz - $az}]]
            set e2 [list [expr {$cx - $ax}] [expr {$cy - $ay}] [expr {$cz - $az}]]
            lassign $e1 x1 y1 z1
            lassign $e2 x2 y2 z2
            set nx [expr {$y1 * $z2 - $z1 * $y2}]
            set ny [expr {$z1 * $x2 - $x1 * $z2}]
            set nz [expr {$x1 * $y2 - $y1 * $x2}]
            # Outward: away from the tube's centre line under the triangle.
            set mx [expr {($ax + $bx + $cx) / 3.0}]
            set my [expr {($ay + $by + $cy) / 3.0}]
            set mz [expr {($az + $bz + $cz) / 3.0}]
            set ring [expr {sqrt($mx * $mx + $mz * $mz)}]
            set ox [expr {$mx - $big * $mx / $ring}]
            set oy [expr {$my + $small}]
            set oz [expr {$mz - $big * $mz / $ring}]
            if {$nx * $ox + $ny * $oy + $nz * $oz < 0} {
                set nx [expr {-$nx}]; set ny [expr {-$ny}]; set nz [expr {-$nz}]
            }
            set nl [expr {sqrt($nx * $nx + $ny * $ny + $nz * $nz)}]
            set nx [expr {$nx / $nl}]; set ny [expr {$ny / $nl}]; set nz [expr {$nz / $nl}]
            rayobj tri -material [mat_of $k] -auxcreate triangle -v0 {*}$a -v1 {*}$b -v2 {*}$c \
                -normal $nx $ny $nz
            incr k
        }
    }
}
raylight 0 -position 4 -8 -5 -color 70 70 70
raylight 1 -position -5 -6 -3 -color 40 40 50
