# Orbits: three planets circle a mirror ball, the outer one with a moon of
# its own, while four balls bounce round the edge of the floor, changing
# colour each time they land.  Every object is moved with rayedit through
# the handle rayobj returned, and every position is worked out from
# ::ray(time), the animation time in seconds, never from a count of
# frames: the scene runs at the same speed however fast the machine
# draws, and a capture shows it at exactly its own pace.
#
# To record ten seconds of it as a video (30 frames a second), from the
# repository's top folder:
#
#   build/bin/raytracer --headless --record orbits.mp4 --frames 300 examples/orbits
#
# (--record-fps 60 --frames 600 for a smoother one; --record shots/ for
# numbered PNGs.)  Without --headless the capture runs in the window and
# Esc ends it; the video is finished either way.
#
# The world's y axis points down: the floor is the plane y = 0, things
# above it have negative y.  Lights fall off with the square of the
# distance, so their colours are large numbers.

catch {wm withdraw .}

raycam -from 0 -7.5 -13 -lookat 0 -1.2 1 \
       -fog_color 0.55 0.62 0.78 -fog_start 14 -fog_depth 40

raymat floor  -color 0.86 0.8 0.7 -self_ilum 1
raymat mirror -color 0.12 0.12 0.15 -self_ilum 1 -reflect 1.6
raymat planet0 -color 1 0.45 0.2  -self_ilum 1
raymat planet1 -color 0.3 0.8 0.45 -self_ilum 1
raymat planet2 -color 0.35 0.5 1  -self_ilum 1
raymat moon    -color 0.85 0.85 0.8 -self_ilum 1

# The colours a bouncing ball takes in turn, one per landing.
set bounce_colors {
    {1 0.25 0.3} {1 0.8 0.2} {0.3 0.85 1} {0.75 0.4 1} {0.4 1 0.5}
}
set i 0
foreach rgb $bounce_colors {
    raymat bounce$i -color {*}$rgb -self_ilum 1
    incr i
}

rayobj floor -create plane -normal 0 -1 0 -mov 0
set sun [rayobj sun -material mirror -create sphere -center 0 -1.8 0 -radius 1.3]

# A planet: its handle, the radius of its orbit, its speed in radians a
# second, its starting angle, its height over the floor and its size.
set planets {}
foreach {name orbit speed phase height size} {
    planet0 3.0  0.9  0.0 1.6 0.45
    planet1 4.6  0.55 2.1 2.2 0.6
    planet2 6.4  0.35 4.2 1.9 0.75
} {
    set h [rayobj $name -create sphere -center $orbit -$height 0 -radius $size]
    lappend planets [list $h $orbit $speed $phase $height]
}
set moon [rayobj moon -create sphere -center 0 -2 0 -radius 0.25]

# A bouncing ball: its handle, where it stands (x, z), how high it jumps,
# the seconds a bounce takes and how far into its first bounce it starts.
set balls {}
set i 0
foreach {x z jump period offset} {
     4.3  2.5  2.4 1.3  0.0
    -4.6  3.5  3.2 1.6  0.5
    -3.2 -3.6  2.0 1.1  0.3
     2.8 -4.4  2.8 1.45 0.8
} {
    set h [rayobj bounce$i -create sphere -center $x -0.5 $z -radius 0.5]
    lappend balls [list $h $x $z $jump $period $offset]
    incr i
}

raylight 0 -position 6 -11 -6   -color 95 88 72
raylight 1 -position -8 -9 -4   -color 42 45 60
raylight 2 -position 0 -14 10   -color 60 60 66

# Everything below depends on the time t alone.
proc place_everything {t} {
    # The mirror ball bobs gently.
    rayedit $::sun -center 0 [expr {-1.8 - 0.15 * sin(1.3 * $t)}] 0

    # Planets on circles round the mirror ball; each circle is tilted a
    # little, so they rise and sink as they go round.
    foreach p $::planets {
        lassign $p h orbit speed phase height
        set a [expr {$phase + $speed * $t}]
        set x [expr {$orbit * cos($a)}]
        set z [expr {$orbit * sin($a)}]
        set y [expr {-$height - 0.4 * sin($a + $phase)}]
        rayedit $h -center $x $y $z
    }
    # The moon circles the outer planet, quickly.
    lassign [lindex $::planets 2] h orbit speed phase height
    set a [expr {$phase + $speed * $t}]
    set b [expr {2.6 * $t}]
    set x [expr {$orbit * cos($a) + 1.3 * cos($b)}]
    set z [expr {$orbit * sin($a) + 1.3 * sin($b)}]
    set y [expr {-$height - 0.4 * sin($a + $phase) - 0.3 * sin($b)}]
    rayedit $::moon -center $x $y $z

    # A bounce is a parabola: height jump * 4 s (1 - s) over the part s of
    # the bounce done.  Each landing picks the next colour.
    set i 0
    foreach b $::balls {
        lassign $b h x z jump period offset
        set u [expr {$t / $period + $offset}]
        set s [expr {$u - floor($u)}]
        set y [expr {-0.5 - $jump * 4 * $s * (1 - $s)}]
        set color [expr {(int(floor($u)) + $i) % [llength $::bounce_colors]}]
        rayedit $h -center $x $y $z -material bounce$color
        incr i
    }

    # Light 0 swings slowly to and fro, so the shadows move too.
    raylight 0 -position [expr {7 * cos(0.25 * $t)}] -11 [expr {-6 + 3 * sin(0.25 * $t)}]
}

place_everything 0
rayctl -trace_quality 8 -force_fps 25 -command {place_everything $::ray(time)}
