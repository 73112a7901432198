raymat m -color 0.5 0.6 0.7 -self_ilum 0.5
rayobj s -auxcreate sphere -center 0 0 5 -radius 0.5 -auxcreate cube -center 1 1 6 -radius 0.3
raylight 0 -position 0 5 0 -color 50 50 50
raycam -from 0 0 -2 -lookat 0 0 5
rayctl -trace_quality 3
