# Meshes: a tube around a (2, 3) torus knot, loaded from torus_knot.obj
# with raymesh (6,400 triangles, shaded smooth with the file's vertex
# normals) and stood above a floor, beside the same model shaded flat and
# striped by a texture through the file's texture coordinates (once around
# the tube, six times along the knot).  make_knot.py beside this script
# writes the model; run it with other numbers for a finer or coarser tube.
#
# The world's y axis points down: the floor is the plane y = 0.  Lights
# fall off with the square of the distance, so their colours are large
# numbers.

catch {wm withdraw .}

set here [file dirname [info script]]

raycam -from 0 -7 -16 -lookat 0 -3 0 -fog_color 0.55 0.62 0.78 -fog_start 30

raymat floor -color 0.86 0.8 0.7 -self_ilum 1
raymat gold  -color 1 0.75 0.3 -self_ilum 1

# A 256 x 256 binary PPM of upright bands, a blue one after three white
# ones, written with Tcl alone: rings around the tube along the knot.
proc write_bands_ppm {path} {
    set row {}
    for {set x 0} {$x < 256} {incr x} {
        append row [binary format c3 [expr {($x / 32) % 4 == 3 ? {40 40 255} : {255 255 255}}]]
    }
    set f [open $path wb]
    puts -nonewline $f "P6\n256 256\n255\n[string repeat $row 256]"
    close $f
}
set tmp [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}]
set bands_file [file join $tmp bands-[pid].ppm]
write_bands_ppm $bands_file
raytex bands -ppm $bands_file
file delete $bands_file
raymat jade  -color 0.35 0.85 0.6 -self_ilum 1 -texture bands

raylight 0 -position -12 -18 -14 -color 500 500 480
raylight 1 -position 14 -10 -10 -color 160 170 200

rayobj floor -create plane -normal 0 -1 0 -mov 0

# Standing in the xy plane, turned a little about y, lifted off the floor.
raymesh knot -file [file join $here torus_knot.obj] -material gold \
    -rotate 0 25 0 -translate -3.6 -3.5 0
raymesh knot -file [file join $here torus_knot.obj] -material jade \
    -rotate 0 -25 0 -translate 3.8 -2.9 0 -scale 0.8 -flat
