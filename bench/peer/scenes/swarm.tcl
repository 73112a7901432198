# A 10 x 10 x 10 lattice of spheres, all reached through the spatial index,
# lit by one light.
raycam -from 0 -4 -26 -lookat 0 -4.5 0 -fog_color 0.1 0.1 0.15 -fog_start 20 -fog_depth 40
raymat ball -color 0.9 0.7 0.3 -self_ilum 1
for {set i 0} {$i < 10} {incr i} {
    for {set j 0} {$j < 10} {incr j} {
        for {set k 0} {$k < 10} {incr k} {
            rayobj ball -auxcreate sphere -radius 0.35 \
                -center [expr {$i - 4.5}] [expr {$j - 9}] [expr {$k - 4.5}]
        }
    }
}
raylight 0 -position 8 -14 -12 -color 200 200 200
