# 2,000 small indexed spheres far away over a floor (each smaller than a
# block of the trace grid), one light.
source [file join [file dirname [info script]] common.tcl]
raycam -from 0 -3 -20 -lookat 0 -2 40 -fog_color 0.5 0.6 0.8 -fog_start 1000
rayobj floor -create plane -normal 0 -1 0 -mov 0
expr {srand(7)}
for {set k 0} {$k < 2000} {incr k} {
    rayobj [mat_of $k] -auxcreate sphere -radius 0.12 \
        -center [expr {30 * rand() - 15}] [expr {-0.2 - 6 * rand()}] [expr {20 + 40 * rand()}]
}
raylight 0 -position 10 -30 -10 -color 2000 2000 2000
