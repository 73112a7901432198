# Writes one of our scene scripts as a scene file of the Tachyon ray
# tracer, so that both programs render the same scene: same geometry,
# lights, camera, fog, resolution and mirror depth.  Also writes a pair of
# framing scenes (one for each program) that hold only marker spheres at
# known screen points, seen through the scene's camera.
#
# Usage: tclsh8.6 tachyon_scene.tcl scene.tcl scene.dat markers.tcl markers.dat
#
# Runs the scene script with our commands defined here as recorders, in
# the folder of scene.dat (a scene may write its texture files there).
# Knows planes, spheres and cubes, lights 0..3, PPM textures on planes,
# mirrors and fog; anything else is an error naming what it cannot carry.
#
# Our world's y axis points down the screen, Tachyon's up: every point and
# direction is written with y negated.  Everything else follows from our
# shading:
#   - a light adds color * (N . L) / d^2, so Tachyon's lights get quadratic
#     attenuation and the same colour;
#   - a material lit with weight w (-self_ilum) shows ((1 - w) + w * light)
#     * color: ambient 1 - w, diffuse w;
#   - a mirror adds reflect times up to 0.4 of what it sees (less at grazing
#     angles): Tachyon's constant reflection gets 0.4 * reflect;
#   - fog blends linearly from -fog_start over -fog_depth units of distance
#     along the ray; the fog colour is also the sky;
#   - the view is 45 degrees high, 1.4 times as wide as high, on an 800 x
#     600 screen; mirrors reflect three deep.

if {$argc != 4} {
    puts stderr "usage: tclsh tachyon_scene.tcl scene.tcl scene.dat markers.tcl markers.dat"
    exit 2
}
lassign $argv scene_file dat_file marker_script marker_dat
set scene_file [file normalize $scene_file]
foreach v {dat_file marker_script marker_dat} { set $v [file normalize [set $v]] }

# --- what the scene makes ------------------------------------------------
array set cam {from {0 -3 0} lookat {} fog_color {0 0 0} fog_start 0 fog_depth 100}
array set materials {}
array set textures {}
array set lights {}
set objects {}

proc fail {message} {
    puts stderr "tachyon_scene: $message"
    exit 1
}

# Options as name/value pairs; counts says how many words each takes.
proc options {command words counts} {
    set values [dict create]
    while {[llength $words] > 0} {
        set name [lindex $words 0]
        if {![dict exists $counts $name]} { fail "$command: cannot carry option $name" }
        set n [dict get $counts $name]
        dict set values $name [lrange $words 1 $n]
        set words [lrange $words [expr {$n + 1}] end]
    }
    return $values
}

proc raycam {args} {
    set o [options raycam $args {-from 3 -lookat 3 -fog_color 3 -fog_start 1 -fog_depth 1}]
    dict for {name value} $o { set ::cam([string range $name 1 end]) $value }
}

proc raymat {name args} {
    set o [options raymat $args {-color 3 -self_ilum 1 -reflect 1 -texture 1}]
    set m [dict create -color {1 1 1} -self_ilum 0 -reflect 0 -texture {}]
    set ::materials($name) [dict merge $m $o]
}

proc raytex {name args} {
    set o [options raytex $args {-ppm 1 -perlin 5}]
    if {[dict exists $o -perlin]} { fail "raytex $name: Perlin textures have no peer form" }
    set ::textures($name) [file normalize [dict get $o -ppm]]
}

proc raylight {n args} {
    set o [options raylight $args {-position 3 -color 3 -maxdist 1 -remove 0}]
    if {[dict exists $o -remove]} { unset -nocomplain ::lights($n); return }
    if {![info exists ::lights($n)]} { set ::lights($n) [dict create -position {0 0 0} -color {0 0 0}] }
    set ::lights($n) [dict merge $::lights($n) $o]
}

proc rayobj {name args} {
    set material $name
    if {[lindex $args 0] eq "-material"} {
        set material [lindex $args 1]
        set args [lrange $args 2 end]
    }
    set kind [lindex $args 1]
    if {[lindex $args 0] ni {-create -auxcreate} || $kind ni {sphere plane cube}} {
        fail "rayobj $name: cannot carry \"$args\""
    }
    set o [options rayobj [lrange $args 2 end] {-center 3 -radius 1 -normal 3 -mov 1}]
    lappend ::objects [dict merge [dict create kind $kind material $material] $o]
}

proc rayctl {args} {}
proc wm {args} {}

# --- geometry of our camera ----------------------------------------------
proc vsub {a b} { lmap x $a y $b {expr {$x - $y}} }
proc vadd {a b} { lmap x $a y $b {expr {$x + $y}} }
proc vscale {a s} { lmap x $a {expr {$x * $s}} }
proc vdot {a b} { expr {[lindex $a 0]*[lindex $b 0] + [lindex $a 1]*[lindex $b 1] + [lindex $a 2]*[lindex $b 2]} }
proc vcross {a b} {
    lassign $a ax ay az
    lassign $b bx by bz
    list [expr {$ay*$bz - $az*$by}] [expr {$az*$bx - $ax*$bz}] [expr {$ax*$by - $ay*$bx}]
}
proc vunit {a} { vscale $a [expr {1.0 / sqrt([vdot $a $a])}] }
# Our y axis down, Tachyon's up.
proc flip {a} { lassign $a x y z; format "%.6g %.6g %.6g" $x [expr {-$y}] $z }

# tan of half the 45 degree view height, and the width over the height.
set half_height 0.41421357
set view_aspect 1.4
set screen_width 800
set screen_height 600

# The view axes our camera derives: dir, right = up x dir, up' = dir x
# right, with up (0, 1, 0).  Screen up is -up'.
proc camera_axes {} {
    set dir {0 0 1}
    if {$::cam(lookat) ne {}} { set dir [vunit [vsub $::cam(lookat) $::cam(from)]] }
    set right [vunit [vcross {0 1 0} $dir]]
    set up [vunit [vcross $dir $right]]
    list $dir $right $up
}

# The world point at distance d through grid point (gx, gy) of the
# 256 x 256 trace grid.
proc grid_point {gx gy d} {
    lassign [camera_axes] dir right up
    set sx [expr {($gx - 128) / 128.0 * $::half_height * $::view_aspect}]
    set sy [expr {($gy - 128) / 128.0 * $::half_height}]
    set ray [vunit [vadd $dir [vadd [vscale $right $sx] [vscale $up $sy]]]]
    vadd $::cam(from) [vscale $ray $d]
}

# --- writing -------------------------------------------------------------
proc texture_line {ambient diffuse specular color {texfunc 0}} {
    format "TEXTURE AMBIENT %.6g DIFFUSE %.6g SPECULAR %.6g OPACITY 1.0 COLOR %s TEXFUNC %s" \
        $ambient $diffuse $specular $color $texfunc
}

# Tachyon's zoom 1 shows a view 1 unit high at unit distance; its aspect
# ratio divides the screen's width over height.
proc camera_block {fog} {
    lassign [camera_axes] dir right up
    set zoom [expr {0.5 / $::half_height}]
    set aspect [expr {double($::screen_width) / $::screen_height / $::view_aspect}]
    set text "BEGIN_SCENE\n  RESOLUTION $::screen_width $::screen_height\n"
    append text "CAMERA\n  ZOOM [format %.7g $zoom]\n  ASPECTRATIO [format %.7g $aspect]\n"
    append text "  ANTIALIASING 0\n  RAYDEPTH 4\n"
    append text "  CENTER [flip $::cam(from)]\n  VIEWDIR [flip $dir]\n  UPDIR [flip [vscale $up -1]]\nEND_CAMERA\n"
    if {$fog} {
        set end [expr {$::cam(fog_start) + $::cam(fog_depth)}]
        append text "BACKGROUND $::cam(fog_color)\n"
        append text "FOG LINEAR START $::cam(fog_start) END $end DENSITY 1.0 COLOR $::cam(fog_color)\n"
    } else {
        append text "BACKGROUND 0 0 0\n"
    }
    return $text
}

proc material_texture {name} {
    if {![info exists ::materials($name)]} {
        # A missing material draws black in our program.
        return [texture_line 1 0 0 "0 0 0"]
    }
    set m $::materials($name)
    set w [dict get $m -self_ilum]
    set specular [expr {min(1.0, 0.4 * [dict get $m -reflect])}]
    set tex [dict get $m -texture]
    if {$tex eq {}} { return [texture_line [expr {1 - $w}] $w $specular [dict get $m -color]] }
    if {![info exists ::textures($tex)]} { fail "raymat $name: no texture $tex" }
    # Our planar mapping: texel column 10 x, row 10 z, repeating every
    # 25.6 units.
    set map "9 $::textures($tex) CENTER 0 0 0 ROTATE 0 0 0 SCALE 0.0390625 0.0390625 0.0390625 UAXIS 1 0 0 VAXIS 0 0 1"
    return [texture_line [expr {1 - $w}] $w $specular [dict get $m -color] $map]
}

proc scene_text {} {
    set text [camera_block 1]
    foreach n [lsort -integer [array names ::lights]] {
        if {$n > 3} continue
        set l $::lights($n)
        append text "LIGHT CENTER [flip [dict get $l -position]] RAD 0 ATTENUATION CONSTANT 0 LINEAR 0 QUADRATIC 1 COLOR [dict get $l -color]\n"
    }
    foreach o $::objects {
        set tex [material_texture [dict get $o material]]
        switch [dict get $o kind] {
            sphere {
                append text "SPHERE CENTER [flip [dict get $o -center]] RAD [dict get $o -radius]\n  $tex\n"
            }
            cube {
                set c [dict get $o -center]
                set h [dict get $o -radius]
                set lo [flip [vsub $c [list $h $h $h]]]
                set hi [flip [vadd $c [list $h $h $h]]]
                append text "BOX MIN [lindex $lo 0] [lindex $hi 1] [lindex $lo 2] MAX [lindex $hi 0] [lindex $lo 1] [lindex $hi 2]\n  $tex\n"
            }
            plane {
                # normal . p = mov: the point mov / |n|^2 * n lies on it.
                set n [dict get $o -normal]
                set p [vscale $n [expr {[dict get $o -mov] / [vdot $n $n]}]]
                append text "PLANE CENTER [flip $p] NORMAL [flip $n]\n  $tex\n"
            }
        }
    }
    append text "END_SCENE\n"
}

# Marker spheres at grid points placed so that no mirror or turn of the
# picture maps the set onto itself, 12 units out, of radius 0.2 (about 12
# pixels on the screen).
set marker_points {{48 64} {200 40} {100 200} {128 128} {224 176}}
proc marker_texts {} {
    set ours "raycam -from $::cam(from)"
    if {$::cam(lookat) ne {}} { append ours " -lookat $::cam(lookat)" }
    append ours " -fog_color 0 0 0 -fog_start 100000\n"
    append ours "raymat marker -color 1 1 1 -self_ilum 0\n"
    set peer [camera_block 0]
    foreach p $::marker_points {
        set c [grid_point {*}$p 12]
        append ours "rayobj marker -create sphere -center $c -radius 0.2\n"
        append peer "SPHERE CENTER [flip $c] RAD 0.2\n  [texture_line 1 0 0 {1 1 1}]\n"
    }
    append peer "END_SCENE\n"
    list $ours $peer
}

proc write_text {path text} {
    set f [open $path w]
    puts -nonewline $f $text
    close $f
}

cd [file dirname $dat_file]
source $scene_file
write_text $dat_file [scene_text]
lassign [marker_texts] ours peer
write_text $marker_script $ours
write_text $marker_dat $peer
# The markers' expected screen points, in pixels.
foreach p $marker_points {
    lassign $p gx gy
    puts [format "%.1f %.1f" [expr {$gx * $screen_width / 256.0}] [expr {$gy * $screen_height / 256.0}]]
}
