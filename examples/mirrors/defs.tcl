# A hall of mirrors: two mirror walls face each other across a row of
# coloured balls, with a mirror ball among them, so each ball is seen
# again and again down the hall, fainter with every bounce.  The eye
# drifts slowly and a warm light circles under the ceiling.
#
# The world's y axis points down: the floor is the plane y = 0, things
# above it have negative y.  Lights fall off with the square of the
# distance, so their colours are large numbers.  A mirror shows what it
# reflects most strongly when seen head on, and a ray bounces at most
# three times, so the farthest reflections end in black.

catch {wm withdraw .}

raytex tiles -perlin 200 190 175 20 3
raytex plaster -perlin 256 200 150 64 4

raycam -from 0 -2.4 -11 -lookat 1.2 -2 10 \
       -fog_color 0.05 0.06 0.1 -fog_start 30 -fog_depth 60

raymat floor   -color 1 1 1 -self_ilum 1 -texture tiles
raymat plaster -color 0.6 0.6 0.6 -self_ilum 1 -texture plaster
raymat velvet  -color 0.55 0.12 0.2 -self_ilum 1
raymat mirror  -color 0.03 0.035 0.045 -self_ilum 1 -reflect 4
raymat gold    -color 1 0.75 0.25 -self_ilum 1
raymat ruby    -color 1 0.2 0.25 -self_ilum 1
raymat jade    -color 0.25 0.9 0.5 -self_ilum 1
raymat ice     -color 0.35 0.6 1 -self_ilum 1
raymat chrome  -color 0.08 0.08 0.1 -self_ilum 1 -reflect 2.5

rayobj floor -create plane -normal 0 -1 0 -mov 0
# Ceiling and end wall.  Planes take texture coordinates from x and z, so
# only the level ceiling is textured.
rayobj plaster -create plane -normal 0 1 0 -mov -7
rayobj velvet -create plane -normal 0 0 -1 -mov -24
# The mirror walls, 9 units apart.  Their normals face into the hall,
# toward the eye; a mirror facing away would reflect nothing.
rayobj mirror -create plane -normal 1 0 0 -mov -4.5
rayobj mirror -create plane -normal -1 0 0 -mov -4.5

rayobj ruby   -create sphere -center -2 -1 -2 -radius 1
rayobj gold   -create sphere -center 2.2 -1.3 3 -radius 1.3
rayobj jade   -create sphere -center -1.8 -0.8 8 -radius 0.8
rayobj ice    -create cube   -center 1.5 -0.9 13 -radius 0.9
rayobj chrome -create sphere -center -0.3 -1.6 5 -radius 1.6
rayobj ruby   -create sphere -center -2.5 -1.1 18 -radius 1.1

raylight 0 -position 0 -6 3 -color 120 100 75
raylight 1 -position 0 -6 -8 -color 60 64 80
raylight 2 -position 0 -6 14 -color 70 75 95

set ::t 0.0
rayctl -trace_quality 8 -force_fps 25 -command {
    set ::t [expr {$::t + 0.02}]
    raylight 0 -position [expr {3.0 * cos($::t)}] -6 [expr {5 + 5.0 * sin($::t)}]
    raycam -from [expr {1.5 * sin($::t * 0.4)}] -2.4 -11 \
           -lookat [expr {1.2 - 2.0 * sin($::t * 0.4)}] -2 10
}
