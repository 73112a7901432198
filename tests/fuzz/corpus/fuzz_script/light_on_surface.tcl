raymat floor -color 0.8 0.8 0.8 -self_ilum 1
rayobj ground -create plane -normal 0 1 0 -mov 0 -material floor
raylight 3
raycam -from 0 2 -3 -lookat 0 0 0
