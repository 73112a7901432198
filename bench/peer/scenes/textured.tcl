# A floor with a picture texture, spheres and a cube on it, two lights and
# fog that fades into a pale sky.  The script writes its texture, a
# 256 x 256 PPM of coloured squares, into the working folder.
set f [open tiles.ppm wb]
puts -nonewline $f "P6\n256 256\n255\n"
for {set y 0} {$y < 256} {incr y} {
    set row {}
    for {set x 0} {$x < 256} {incr x} {
        if {(($x >> 5) + ($y >> 5)) & 1} {
            append row [binary format c3 [list [expr {200 - $y / 4}] 60 [expr {40 + $x / 4}]]]
        } else {
            append row [binary format c3 {230 225 210}]
        }
    }
    puts -nonewline $f $row
}
close $f

raytex tiles -ppm tiles.ppm
raycam -from 0 -3.5 -11 -lookat 0 -1 0 -fog_color 0.62 0.7 0.85 -fog_start 8 -fog_depth 40
raymat floor -color 1 1 1 -self_ilum 1 -texture tiles
raymat red -color 1 0.25 0.2 -self_ilum 1
raymat green -color 0.3 0.9 0.35 -self_ilum 1
raymat blue -color 0.3 0.45 1 -self_ilum 1
rayobj floor -create plane -normal 0 -1 0 -mov 0
rayobj red -create sphere -center -2.6 -1 1 -radius 1
rayobj green -create sphere -center 2.4 -0.8 2 -radius 0.8
rayobj blue -create cube -center 0.3 -0.6 -1.5 -radius 0.6
raylight 0 -position 5 -7 -3 -color 60 55 45
raylight 1 -position -6 -9 -6 -color 50 50 60
