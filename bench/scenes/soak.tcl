# The soak scene: an animated scene whose per-frame command keeps adding to
# it.  Each frame moves the light and the eye and makes a direct sphere
# (until the 1000 direct slots are full; after that every frame's call is
# refused, and caught); every second frame makes an indexed sphere, which
# rebuilds the spatial index; every third frame adds a material (until the
# table is full); every fifth frame loads a flare sprite into one of three
# slots again, alternating two images.  bench/soak.sh runs it and reads the
# SOAK lines.

catch {wm withdraw .}

proc write_sprite {path r g b} {
    set f [open $path wb]
    puts -nonewline $f "P6\n256 256\n255\n"
    puts -nonewline $f [string repeat [binary format c3 [list $r $g $b]] 65536]
    close $f
}
write_sprite sprite_a.ppm 200 120 40
write_sprite sprite_b.ppm 40 120 200

raytex marble -perlin 200 180 160 32 3
raycam -from 0 -3 -12 -lookat 0 -1 0 -fog_color 0.5 0.6 0.8 -fog_start 8 -fog_depth 60
raymat floor -color 0.8 0.8 0.7 -self_ilum 1 -texture marble
raymat ball -color 1 0.3 0.2 -self_ilum 1
raymat mirror -color 0.1 0.1 0.1 -self_ilum 1 -reflect 1.5
rayobj floor -create plane -normal 0 -1 0 -mov 0
rayobj mirror -create sphere -center 0 -1.2 2 -radius 1.2
raylight 0 -position 4 -8 10 -color 300 300 300
raylight 1 -position -5 -6 -2 -color 40 40 50
for {set slot 1} {$slot <= 3} {incr slot} {
    rayflare sprite_a.ppm -flare $slot -mul [expr {$slot * 60 - 120}] -res 24
}

# Counters the measuring command reads.
set ::frame 0
set ::refused 0
set ::made 0
expr {srand(7)}

proc soak_frame {} {
    set f [incr ::frame]
    set a [expr {$f * 0.01}]
    raylight 0 -position [expr {6 * cos($a)}] -8 [expr {10 + 2 * sin($a)}]
    raycam -from [expr {sin($a * 0.3)}] -3 -12
    set x [expr {rand() * 16 - 8}]
    set y [expr {-rand() * 6}]
    set z [expr {rand() * 20}]
    if {[catch {rayobj ball -create sphere -center $x $y $z -radius 0.05}]} {
        incr ::refused
    } else {
        incr ::made
    }
    if {$f % 2 == 0} {
        rayobj ball -auxcreate sphere -center $z $y $x -radius 0.04
        incr ::made
    }
    if {$f % 3 == 0 && [catch {raymat m$f -color 0.5 0.5 0.5 -self_ilum 1}]} { incr ::refused }
    if {$f % 5 == 0} {
        set image [expr {$f % 10 == 0 ? "sprite_a.ppm" : "sprite_b.ppm"}]
        rayflare $image -flare [expr {1 + $f % 3}] -mul [expr {$f % 256 - 128}] -res 24
    }
}
