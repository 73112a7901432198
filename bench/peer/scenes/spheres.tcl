# Nine spheres on a floor under four lights, each casting hard shadows.
raycam -from 0 -4 -12 -lookat 0 -1 0 -fog_color 0.55 0.65 0.85 -fog_start 1000 -fog_depth 100
raymat floor -color 0.85 0.82 0.75 -self_ilum 1
raymat red -color 1 0.25 0.2 -self_ilum 1
raymat green -color 0.3 0.9 0.35 -self_ilum 1
raymat blue -color 0.3 0.45 1 -self_ilum 1
rayobj floor -create plane -normal 0 -1 0 -mov 0
set colours {red green blue}
for {set i 0} {$i < 3} {incr i} {
    for {set j 0} {$j < 3} {incr j} {
        rayobj [lindex $colours [expr {($i + $j) % 3}]] -create sphere \
            -center [expr {2.6 * ($i - 1)}] -0.8 [expr {2.6 * ($j - 1)}] -radius 0.8
    }
}
raylight 0 -position 5 -7 -3 -color 50 45 40
raylight 1 -position -6 -8 -5 -color 45 45 55
raylight 2 -position 0 -10 8 -color 60 60 60
raylight 3 -position -3 -5 -9 -color 20 20 20
