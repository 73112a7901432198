# A lattice of indexed spheres, nx x ny x nz of them one unit apart, over
# a floor and under one light; the camera backs off as the lattice grows
# so that all of it is in view.  The sizes come from ::lattice (default
# 10 10 10); the handles are kept in ::balls, in creation order.
if {![info exists ::lattice]} { set ::lattice {10 10 10} }
lassign $::lattice nx ny nz
set far [expr {2.0 * max($nx, $ny, $nz)}]
raycam -from 0 [expr {-0.5 * $ny - 0.2 * $far}] [expr {-0.5 * $nz - $far}] \
       -lookat 0 [expr {-0.5 * $ny}] 0 \
       -fog_color 0.1 0.1 0.15 -fog_start $far -fog_depth [expr {2 * $far}]
rayctl -trace_quality 4 -force_fps 0
raymat ball -color 0.9 0.7 0.3 -self_ilum 1
raymat floor -color 0.6 0.6 0.65 -self_ilum 1
rayobj floor -create plane -normal 0 -1 0 -mov 0
set ::balls {}
for {set i 0} {$i < $nx} {incr i} {
    for {set j 0} {$j < $ny} {incr j} {
        for {set k 0} {$k < $nz} {incr k} {
            lappend ::balls [rayobj ball -auxcreate sphere -radius 0.35 \
                -center [expr {$i - 0.5 * ($nx - 1)}] [expr {-0.5 - $j}] \
                        [expr {$k - 0.5 * ($nz - 1)}]]
        }
    }
}
raylight 0 -position [expr {0.8 * $far}] [expr {-$ny - 0.6 * $far}] [expr {-0.6 * $far}] \
         -color [expr {2 * $far * $far}] [expr {2 * $far * $far}] [expr {2 * $far * $far}]
