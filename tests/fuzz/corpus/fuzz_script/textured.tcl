raymat wood -color 1 0.9 0.8 -self_ilum 1 -texture fuzz_tex_a
raymat tiles -color 0.9 0.9 1 -self_ilum 0.5 -texture fuzz_tex_b -envtexture fuzz_tex_a
raymat shiny -color 0.2 0.2 0.2 -reflect 1 -texture fuzz_tex_b
rayobj ball -create sphere -center -1 1 6 -radius 1 -material wood
rayobj mirror -create sphere -center 1.5 1 6 -radius 1 -material shiny
rayobj floor -create plane -normal 0 1 0 -mov 0 -material tiles
rayobj box -create cube -center 0 0.5 9 -radius 0.5 -material wood
rayobj tri -create triangle -v0 -2 0 8 -v1 2 0 8 -v2 0 3 8 -normal 0 0 -1 -material tiles
raylight 0 -position 0 8 2 -color 60 60 60
raycam -from 0 2 -2 -lookat 0 1 6
rayctl -trace_quality 8 -command {raycam -from 1 2 -2 -fog_depth 40; raylight 0 -position 2 8 2}
