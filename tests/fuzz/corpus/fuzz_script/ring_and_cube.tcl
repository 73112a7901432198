raymat gold -color 1 0.8 0.2 -self_ilum 1 -badshadows
rayobj ring -create disc -normal 0 1 0 -mov -1 -material gold
rayobj box -create cube -center 0 0 15 -radius 2 -material gold
raylight 0 -position 0 10 0 -color 100 100 100
raylight 2 -position 5 5 5 -color 10 10 10
raylight 2 -remove
raycam -from 0 5 -10 -lookat 0 0 15 -fog_depth 0
rayctl -trace_quality 16 -lensflares 0 -force_fps 30 -command {raycam -from 0 5 -9}
