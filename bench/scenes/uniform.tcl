# One plane filling the whole view: no block is ever split.
raycam -from 0 -3 0 -lookat 0 0 5 -fog_color 0 0 0 -fog_start 1000
raymat wall -color 0.7 0.6 0.5
rayobj wall -create plane -normal 0 0 -1 -mov -5
