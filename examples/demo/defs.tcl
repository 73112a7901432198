# The demo: three spheres and a mirror ball on a chequer-free floor, three
# lights with hard shadows, a ring in the floor, fog that fades into a pale
# sky, and a light that circles the scene.
#
# The world's y axis points down: the floor is the plane y = 0, things
# above it have negative y.  Lights fall off with the square of the
# distance, so their colours are large numbers.

catch {wm withdraw .}

raycam -from 0 -3.5 -11 -lookat 0 -1 0 \
       -fog_color 0.62 0.7 0.85 -fog_start 8 -fog_depth 60

raymat floor  -color 0.85 0.82 0.75 -self_ilum 1
raymat ring   -color 0.95 0.6 0.2  -self_ilum 1
raymat red    -color 1 0.25 0.2    -self_ilum 1
raymat green  -color 0.3 0.9 0.35  -self_ilum 1
raymat blue   -color 0.3 0.45 1    -self_ilum 1
raymat mirror -color 0.15 0.15 0.15 -self_ilum 1 -reflect 1.6

# The ring lies in the floor's plane.  Made first, it wins wherever the
# two are hit at the same distance, so it shows on the floor with no gap
# and no shadow strip under it.
rayobj ring  -create disc  -normal 0 -1 0 -mov 0
rayobj floor -create plane -normal 0 -1 0 -mov 0
rayobj red   -create sphere -center -2.6 -1 1 -radius 1
rayobj green -create sphere -center 2.4 -0.8 2 -radius 0.8
rayobj blue  -create cube   -center 0.6 -0.6 -2.2 -radius 0.6
rayobj ball  -material mirror -create sphere -center 0 -1.5 3.5 -radius 1.5

raylight 0 -position 5 -7 -3   -color 60 55 45
raylight 1 -position -6 -9 -6  -color 50 50 60
raylight 2 -position 0 -12 10  -color 80 80 80

# Light 0 circles the scene; its shadows sweep round with it.
set ::angle 0.0
rayctl -trace_quality 8 -force_fps 25 -command {
    set ::angle [expr {$::angle + 0.04}]
    raylight 0 -position [expr {6.0 * cos($::angle)}] -7 [expr {6.0 * sin($::angle)}]
}
