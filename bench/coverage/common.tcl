# Shared by the coverage scenes: 250 materials c0 .. c249 of distinct
# colours, a floor material and the camera's fog.  With ::env(COVERAGE_UNLIT)
# set to 1 every material shows its colour unlit (self_ilum 0), so a
# picture tells which object (by its material) each pixel shows; else they
# are lit.  mat_of k names the material of the k-th object of a scene.
set ::coverage_unlit [expr {[info exists ::env(COVERAGE_UNLIT)] && $::env(COVERAGE_UNLIT)}]
set ::coverage_lit [expr {$::coverage_unlit ? 0 : 1}]
for {set i 0} {$i < 250} {incr i} {
    # Colours 0.2 .. 1 on each channel, far apart for neighbouring numbers.
    set r [expr {0.2 + 0.8 * (($i * 37) % 250) / 249.0}]
    set g [expr {0.2 + 0.8 * (($i * 101 + 50) % 250) / 249.0}]
    set b [expr {0.2 + 0.8 * (($i * 163 + 120) % 250) / 249.0}]
    raymat c$i -color $r $g $b -self_ilum $::coverage_lit
}
raymat floor -color 0.5 0.5 0.5 -self_ilum $::coverage_lit
proc mat_of {k} { return c[expr {$k % 250}] }
