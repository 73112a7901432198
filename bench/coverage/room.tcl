# A room of planes (floor, ceiling, three walls) whose back wall is a
# mirror, a mirror ball and two plain balls, one light.
source [file join [file dirname [info script]] common.tcl]
raycam -from 0 -2 -7 -lookat 0 -1.5 0 -fog_color 0.5 0.6 0.8 -fog_start 1000
raymat mirror -color 0.1 0.1 0.1 -self_ilum $::coverage_lit -reflect 1.5
rayobj floor -create plane -normal 0 -1 0 -mov 0
rayobj c10 -create plane -normal 0 1 0 -mov -4
rayobj c20 -create plane -normal 1 0 0 -mov -4
rayobj c30 -create plane -normal -1 0 0 -mov -4
rayobj mirror -create plane -normal 0 0 -1 -mov -4
rayobj mirror -create sphere -center 1.2 -1 0 -radius 1
rayobj c40 -create sphere -center -1.5 -0.6 -1 -radius 0.6
rayobj c50 -create sphere -center -0.3 -0.3 2 -radius 0.3
raylight 0 -position 0 -3.5 -3 -color 40 40 40
