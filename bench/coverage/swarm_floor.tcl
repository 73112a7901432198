# The 1,000 indexed spheres of the peer swarm (radius 0.3) over a floor
# under four lights.
source [file join [file dirname [info script]] common.tcl]
raycam -from 0 -4 -26 -lookat 0 -4.5 0 -fog_color 0.1 0.1 0.15 -fog_start 20 -fog_depth 40
rayobj floor -create plane -normal 0 -1 0 -mov 0.5
set k 0
for {set i 0} {$i < 10} {incr i} {
    for {set j 0} {$j < 10} {incr j} {
        for {set m 0} {$m < 10} {incr m} {
            rayobj [mat_of $k] -auxcreate sphere -radius 0.3 \
                -center [expr {$i - 4.5}] [expr {$j - 9}] [expr {$m - 4.5}]
            incr k
        }
    }
}
raylight 0 -position 8 -14 -12 -color 200 200 200
raylight 1 -position -9 -12 -10 -color 150 150 170
raylight 2 -position 0 -16 10 -color 120 120 120
raylight 3 -position -4 -6 -16 -color 60 60 60
