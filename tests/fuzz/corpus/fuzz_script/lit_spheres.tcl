raymat red -color 1 0.25 0.2 -self_ilum 1
raymat floor -color 0.8 0.8 0.8 -self_ilum 1
rayobj ball -create sphere -center 0 1 5 -radius 1 -material red
rayobj ground -create plane -normal 0 1 0 -mov 0 -material floor
raylight 0 -position 3 6 2 -color 40 40 40
raylight 1 -position -4 5 0 -color 20 10 10 -maxdist 400
raycam -from 0 2 -3 -lookat 0 1 5 -fog_color 0.1 0.1 0.3 -fog_start 4 -fog_depth 20
