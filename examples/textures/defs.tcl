# Textures: a marble floor made of noise, and a ringed panel and ball whose
# picture this script draws itself into a PPM file before loading it.
#
# The world's y axis points down: the floor is the plane y = 0, things
# above it have negative y.  Floors take texture coordinates from x and z,
# 10 texels to a world unit, so a 256-texel texture repeats every 25.6
# units; a triangle spreads the whole texture from v0 (texel 0, 0) toward
# v1 (256, 0) and v2 (0, 256).

catch {wm withdraw .}

# A 256 x 256 binary PPM of coloured rings about the centre, written with
# Tcl alone.  The picture looks the same turned half round, so the two
# triangles of the panel, which each map it from an opposite corner, meet
# without a seam.
proc write_rings_ppm {path} {
    set f [open $path wb]
    puts -nonewline $f "P6\n256 256\n255\n"
    for {set y 0} {$y < 256} {incr y} {
        set row {}
        for {set x 0} {$x < 256} {incr x} {
            set d [expr {hypot($x - 127.5, $y - 127.5)}]
            if {int($d / 14) % 2} {
                set rgb [list 240 200 60]
            } else {
                set shade [expr {int(60 + $d)}]
                set rgb [list 40 [expr {min($shade, 255)}] 200]
            }
            append row [binary format c3 $rgb]
        }
        puts -nonewline $f $row
    }
    close $f
}

# The texture keeps its own copy of the texels, so the file can go.
set tmp [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}]
set rings_file [file join $tmp rings-[pid].ppm]
write_rings_ppm $rings_file
raytex rings -ppm $rings_file
file delete $rings_file

# Noise: warm marble with coarse cells, jade with finer ones.  Noise
# textures do not tile, so the scene stands inside one 25.6-unit tile of
# the floor (x and z from 0 to 25.6) and the fog hides the seams beyond.
raytex marble -perlin 256 230 190 128 5
raytex jade -perlin 90 256 150 48 4

raycam -from 12.8 -3.5 2 -lookat 12.8 -2 13 \
       -fog_color 0.55 0.62 0.75 -fog_start 10 -fog_depth 30

raymat floor -color 1 1 1 -self_ilum 1 -texture marble
raymat panel -color 1 1 1 -self_ilum 0.6 -texture rings
raymat ball  -color 1 1 1 -self_ilum 1 -texture jade

rayobj floor -create plane -normal 0 -1 0 -mov 0

# The panel: a 5 x 5 square standing on the floor, facing the camera.  A
# triangle maps v0 to texel (0, 0), v1 to (256, 0) and v2 to (0, 256);
# both triangles share v1 and v2, so the texture runs on across their
# common edge, and the second shows the first's half of the picture
# mirrored, which for rings about the centre is the other half.
rayobj -material panel -create triangle -normal 0 0 -1 \
       -v0 10.3 -5.5 16 -v1 15.3 -5.5 16 -v2 10.3 -0.5 16
rayobj -material panel -create triangle -normal 0 0 -1 \
       -v0 15.3 -0.5 16 -v1 15.3 -5.5 16 -v2 10.3 -0.5 16

rayobj ball -create sphere -center 8.8 -1.2 12 -radius 1.2

raylight 0 -position 16.8 -8 7  -color 70 65 55
raylight 1 -position 5.8 -6 9 -color 40 40 50

set ::angle 0.0
rayctl -trace_quality 8 -force_fps 25 -command {
    set ::angle [expr {$::angle + 0.03}]
    raylight 0 -position [expr {12.8 + 7.0 * sin($::angle)}] -8 [expr {13 - 6.0 * cos($::angle)}]
}
