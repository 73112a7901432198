# The soak scene: an animated scene whose per-frame command keeps making,
# changing and removing objects.  bench/soak.sh runs it and reads the SOAK
# lines.  Each frame:
#   - moves the light and the eye;
#   - direct spheres: while filling, makes 20 (a call on the full pool is
#     refused, and caught, and the pool starts to empty); while emptying,
#     removes the 20 oldest (rayedit handle -delete).  One fill and empty
#     of the 1000 direct slots takes 100 frames;
#   - indexed spheres: makes 40 while filling and removes 40 while emptying,
#     between 0 and 4000 of them, the index rebuilt each frame;
#   - changes 10 live objects of each kind with rayedit: moves them,
#     resizes them and gives them another material;
#   - every third frame adds a material, until the table is full;
#   - every fifth frame loads a flare sprite into one of three slots
#     again, alternating two images.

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
set ::removed 0
set ::edited 0
set ::materials {ball mirror floor}
# Live handles, oldest first, and whether each kind is filling or emptying.
set ::direct {}
set ::indexed {}
set ::direct_filling 1
set ::indexed_filling 1
expr {srand(7)}

proc random_point {} {
    list [expr {rand() * 16 - 8}] [expr {-rand() * 6}] [expr {rand() * 20}]
}

# Makes or removes count objects of one kind (create: -create or
# -auxcreate) whose handles are in the list variable handles; turns to
# emptying when the pool refuses a call or the list reaches limit, and to
# filling when it is empty.
proc cycle {handles filling create count limit} {
    upvar #0 $handles live $filling fill
    for {set k 0} {$k < $count} {incr k} {
        if {$fill} {
            if {[llength $live] >= $limit ||
                [catch {rayobj ball $create sphere -center {*}[random_point] -radius 0.05} h]} {
                if {[llength $live] < $limit} { incr ::refused }
                set fill 0
                return
            }
            lappend live $h
            incr ::made
        } else {
            if {[llength $live] == 0} {
                set fill 1
                return
            }
            rayedit [lindex $live 0] -delete
            set live [lrange $live 1 end]
            incr ::removed
        }
    }
}

# Moves, resizes and recolours count live objects of the list.
proc edit_some {handles count} {
    upvar #0 $handles live
    set n [llength $live]
    if {$n == 0} return
    for {set k 0} {$k < $count} {incr k} {
        set h [lindex $live [expr {int(rand() * $n)}]]
        set m [lindex $::materials [expr {int(rand() * [llength $::materials])}]]
        rayedit $h -center {*}[random_point] -radius [expr {0.03 + rand() * 0.05}] -material $m
        incr ::edited
    }
}

proc soak_frame {} {
    set f [incr ::frame]
    set a [expr {$f * 0.01}]
    raylight 0 -position [expr {6 * cos($a)}] -8 [expr {10 + 2 * sin($a)}]
    raycam -from [expr {sin($a * 0.3)}] -3 -12
    # The direct pool's limit is the program's (1000 slots), met by a
    # refused call; the indexed one is this scene's.
    cycle ::direct ::direct_filling -create 20 100000
    cycle ::indexed ::indexed_filling -auxcreate 40 4000
    edit_some ::direct 10
    edit_some ::indexed 10
    if {$f % 3 == 0} {
        if {[catch {raymat m$f -color 0.5 0.5 0.5 -self_ilum 1}]} {
            incr ::refused
        } else {
            lappend ::materials m$f
        }
    }
    if {$f % 5 == 0} {
        set image [expr {$f % 10 == 0 ? "sprite_a.ppm" : "sprite_b.ppm"}]
        rayflare $image -flare [expr {1 + $f % 3}] -mul [expr {$f % 256 - 128}] -res 24
    }
}
