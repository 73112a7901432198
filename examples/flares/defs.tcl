# Lens flares: a low sun sweeps across a dusk sky, and a string of glows,
# rings and ghost discs follows it along the line from the sun through the
# middle of the screen.  When the sun passes behind the stone pillar every
# flare goes out at once.
#
# The world's y axis points down: the floor is the plane y = 0, things
# above it have negative y.  Lights fall off with the square of the
# distance, and so do the flares: the sun, about 45 units from the eye,
# needs a colour near 45 * 45 to show its flares at full strength.

catch {wm withdraw .}

# Flare sprites are 256 x 256 binary PPM images that this script draws
# itself.  Each shape is a brightness from 0 to 1 by the distance rho from
# the middle of the image (1 at the edge of the inscribed circle); the
# corners stay black, so the squares the sprites are drawn on never show.
proc glow_shape {rho dx dy} {
    expr {$rho >= 1 ? 0.0 : pow(1 - $rho, 3)}
}
proc ring_shape {rho dx dy} {
    expr {exp(-pow(($rho - 0.78) / 0.07, 2)) + 0.15 * exp(-pow(($rho - 0.6) / 0.2, 2))}
}
proc ghost_shape {rho dx dy} {
    # A disc a little brighter toward its rim, with a soft edge.
    if {$rho >= 1} { return 0.0 }
    set edge [expr {$rho < 0.8 ? 1.0 : (1 - $rho) / 0.2}]
    expr {(0.45 + 0.35 * $rho * $rho) * $edge}
}
proc star_shape {rho dx dy} {
    # Four thin rays and a faint wide haze.
    if {$rho >= 1} { return 0.0 }
    set fade [expr {pow(1 - $rho, 2)}]
    set rays [expr {exp(-abs($dy) * 40) + exp(-abs($dx) * 40)}]
    expr {min(1.0, ($rays + 0.25) * $fade)}
}

# Writes a sprite of the given shape in the colour r g b (0 .. 255 at full
# brightness).
proc write_sprite {path shape r g b} {
    set bytes {}
    for {set y 0} {$y < 256} {incr y} {
        set dy [expr {($y - 127.5) / 128.0}]
        for {set x 0} {$x < 256} {incr x} {
            set dx [expr {($x - 127.5) / 128.0}]
            set v [$shape [expr {sqrt($dx * $dx + $dy * $dy)}] $dx $dy]
            lappend bytes [expr {int($r * $v)}] [expr {int($g * $v)}] [expr {int($b * $v)}]
        }
    }
    set f [open $path wb]
    puts -nonewline $f "P6\n256 256\n255\n"
    puts -nonewline $f [binary format c* $bytes]
    close $f
}

# The scene's own textures come first, so that they take the low texture
# names that the surface batches use; flares are drawn apart from those.
raytex sand -perlin 256 215 160 96 5
raytex stone -perlin 170 160 150 24 4

raycam -from 0 -2.5 -14 -lookat 0 -4 0 \
       -fog_color 0.2 0.2 0.38 -fog_start 18 -fog_depth 70

raymat sand   -color 1 0.9 0.75 -self_ilum 0.9 -texture sand
raymat stone  -color 1 1 1 -self_ilum 0.9 -texture stone
raymat copper -color 0.9 0.45 0.25 -self_ilum 1
raymat chrome -color 0.1 0.1 0.12 -self_ilum 1 -reflect 2

rayobj sand -create plane -normal 0 -1 0 -mov 0

# The pillar the sun passes behind: five stacked blocks.
for {set i 0} {$i < 5} {incr i} {
    rayobj stone -create cube -center -7 [expr {-1.2 - 2.4 * $i}] 14 -radius 1.2
}
rayobj copper -create sphere -center 4 -1.4 2 -radius 1.4
rayobj chrome -create sphere -center -1.5 -1 -3 -radius 1
rayobj copper -create sphere -center 9 -2.5 16 -radius 2.5

# The sun (light 0) gives the flares; a dim blue fill from behind the eye
# keeps the shadows from going black.
raylight 0 -position 0 -14 30 -color 1500 1350 1100
raylight 1 -position -4 -12 -20 -color 200 220 320

# Sprites: the sun's glow, halo and star sit on the sun ("-mul" 128);
# the ghosts spread from beside the sun, through the middle of the screen
# ("-mul" 0), to the far side ("-mul" below 0).  Slot 0 is never drawn.
set tmp [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}]
set sprites {
    1  glow_shape  255 225 170  128  110
    2  ring_shape   70  90 140  128   80
    3  star_shape  255 235 200  128  190
    4  ghost_shape  40  90  60   80   14
    5  ghost_shape  30  50 110   45   26
    6  ring_shape   60  40 110    0   34
    7  glow_shape  150  70  30  -35   18
    8  ghost_shape  30  70 120  -90   44
    9  ring_shape   40 110  60 -150   60
    10 ghost_shape 110  80  30 -215   20
}
foreach {slot shape r g b mul size} $sprites {
    set file [file join $tmp flare-[pid]-$slot.ppm]
    write_sprite $file $shape $r $g $b
    rayflare $file -flare $slot -mul $mul -res $size
    file delete $file
}

# The sun swings from left to right and back, low over the horizon.
set ::angle -0.6
rayctl -trace_quality 8 -force_fps 25 -command {
    set ::angle [expr {$::angle + 0.012}]
    raylight 0 -position [expr {22.0 * sin($::angle)}] \
        [expr {-12.0 - 3.0 * cos($::angle)}] 30
}
