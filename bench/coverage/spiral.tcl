# 500 indexed spheres on a rising spiral over a floor, one light.
source [file join [file dirname [info script]] common.tcl]
raycam -from 0 -6 -14 -lookat 0 -2.5 0 -fog_color 0.5 0.6 0.8 -fog_start 1000
rayobj floor -create plane -normal 0 -1 0 -mov 0
for {set k 0} {$k < 500} {incr k} {
    set a [expr {$k * 0.13}]
    set r [expr {1 + 3.5 * $k / 500.0}]
    rayobj [mat_of $k] -auxcreate sphere -radius 0.16 \
        -center [expr {$r * cos($a)}] [expr {-0.2 - 5.0 * $k / 500.0}] [expr {$r * sin($a)}]
}
raylight 0 -position 5 -10 -6 -color 120 120 120
