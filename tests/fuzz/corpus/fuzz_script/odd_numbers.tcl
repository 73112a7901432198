raymat n -color nan 1e39 -0 -self_ilum inf -reflect 1e-40
rayobj s -create sphere -center 0 0 0 -radius 0 -create sphere -center 1e30 0 5 -radius 1e30 -material n
rayobj t -create triangle -v0 0 0 5 -v1 0 0 5 -v2 0 0 5 -normal nan 0 0
raylight 0 -position 0 0 5 -color inf 1 1 -maxdist nan
raycam -from 0 0 0 -lookat 0 0 0 -fog_depth -0 -fog_start nan
raycam -from 0 0 0 -lookat 0 10 0
