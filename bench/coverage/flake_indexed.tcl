# The sphere-flake of flake.tcl with its 820 spheres in the spatial index.
set ::flake_indexed 1
source [file join [file dirname [info script]] flake.tcl]
