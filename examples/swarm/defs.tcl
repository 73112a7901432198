# A swarm: 576 balls floating over a floor in a 24 x 24 lattice
# whose heights follow two crossing waves, coloured by height.  The balls
# are made with -auxcreate, so rays find them through the spatial index
# instead of testing each one; the eye circles the swarm.
#
# The world's y axis points down: the floor is the plane y = 0, things
# above it have negative y.  Lights fall off with the square of the
# distance, so their colours are large numbers.

catch {wm withdraw .}

raycam -from 0 -8.5 -22 -lookat 0 -2.5 0 \
       -fog_color 0.08 0.09 0.14 -fog_start 20 -fog_depth 45

raytex slate -perlin 120 130 150 40 4
raymat floor -color 1 1 1 -self_ilum 1 -texture slate

# Eight colours, from deep blue for the highest balls to red for the lowest.
set palette {
    {0.15 0.25 0.9} {0.1 0.5 0.95} {0.1 0.75 0.8} {0.2 0.85 0.45}
    {0.55 0.9 0.2} {0.9 0.85 0.15} {1 0.6 0.15} {1 0.3 0.2}
}
set level 0
foreach rgb $palette {
    raymat ball$level -color {*}$rgb -self_ilum 1
    incr level
}

rayobj floor -create plane -normal 0 -1 0 -mov 0

# The waves lift the balls between 1 and 4 units over the floor; the
# height picks the colour.
set n 24
set spacing 0.8
for {set i 0} {$i < $n} {incr i} {
    for {set j 0} {$j < $n} {incr j} {
        set x [expr {($i - ($n - 1) / 2.0) * $spacing}]
        set z [expr {($j - ($n - 1) / 2.0) * $spacing}]
        set wave [expr {(sin($x * 0.9) + cos($z * 0.7 + $x * 0.3)) / 2.0}]
        set y [expr {-2.5 - 1.5 * $wave}]
        set level [expr {min(7, max(0, int((1 - $wave) / 2.0 * 8)))}]
        rayobj ball$level -auxcreate sphere -center $x $y $z -radius 0.34
    }
}

raylight 0 -position 6 -12 -8 -color 150 140 120
raylight 1 -position -8 -10 6 -color 90 95 130

# The eye circles the swarm at a fixed height.
set ::angle 0.0
rayctl -trace_quality 4 -force_fps 25 -command {
    set ::angle [expr {$::angle + 0.01}]
    raycam -from [expr {22.0 * sin($::angle)}] -8.5 [expr {-22.0 * cos($::angle)}] \
           -lookat 0 -2.5 0
}
