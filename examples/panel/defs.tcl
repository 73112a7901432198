# A scene steered from a small Tk panel: sliders turn the camera round the
# scene, raise and lower it, move the light and thin or thicken the fog.
# Run it with --windowed so the panel and the picture sit side by side;
# without Tk (as with --headless) the scene keeps its starting values.

set ::orbit 20        ;# degrees round the y axis
set ::height 3.5      ;# eye above the floor
set ::light_angle 40  ;# degrees
set ::fog 60          ;# fog depth

raymat floor  -color 0.8 0.78 0.7 -self_ilum 1
raymat gold   -color 1 0.75 0.25 -self_ilum 1
raymat teal   -color 0.2 0.8 0.75 -self_ilum 1
raymat chrome -color 0.1 0.1 0.1 -self_ilum 1 -reflect 1.5

rayobj floor -create plane -normal 0 -1 0 -mov 0
rayobj gold  -create sphere -center -1.6 -1 0 -radius 1
rayobj teal  -create cube -center 1.7 -0.8 0.4 -radius 0.8
rayobj chrome -create sphere -center 0 -0.7 -2 -radius 0.7

raylight 1 -position -5 -9 -5 -color 40 40 48

# Places the eye, the moving light and the fog from the panel's values.
proc apply_panel {} {
    set a [expr {$::orbit * 3.14159265 / 180}]
    raycam -from [expr {10 * sin($a)}] [expr {-$::height}] [expr {-10 * cos($a)}] \
           -lookat 0 -0.8 0 -fog_color 0.6 0.68 0.82 -fog_start 6 -fog_depth $::fog
    set l [expr {$::light_angle * 3.14159265 / 180}]
    raylight 0 -position [expr {6 * cos($l)}] -7 [expr {6 * sin($l)}] -color 70 65 55
}
apply_panel

catch {
    wm title . "scene panel"
    foreach {var label from to} {
        orbit       "camera round"  -180 180
        height      "camera height" 0.5  10
        light_angle "light"         0    360
        fog         "fog depth"     5    200
    } {
        scale .$var -label $label -from $from -to $to -orient horizontal \
            -length 260 -resolution 0.5 -variable ::$var
        pack .$var -fill x
    }
}

rayctl -force_fps 30 -command apply_panel
