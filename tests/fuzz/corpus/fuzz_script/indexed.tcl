raymat m -color 0.5 0.6 0.7 -self_ilum 0.5
rayobj s -auxcreate sphere -center 0 0 5 -radius 0.5 -auxcreate sphere -center 1 0 5 -radius 0.5 -auxcreate cube -center -1 0 5 -radius 0.4 -auxcreate sphere -center 0 1 5 -radius 0.5 -auxcreate sphere -center 0 -1 5 -radius 0.5 -auxcreate cube -center 1 1 6 -radius 0.3 -auxcreate sphere -center -1 -1 6 -radius 0.3 -auxcreate sphere -center 2 0 7 -radius 0.5 -auxcreate cube -center -2 0 7 -radius 0.5 -auxcreate sphere -center 0 2 7 -radius 0.5 -auxcreate sphere -center 0 -2 7 -radius 0.5 -auxcreate cube -center 2 2 8 -radius 0.5 -auxcreate sphere -center -2 -2 8 -radius 0.5 -auxcreate sphere -center 2 -2 8 -radius 0.5 -auxcreate sphere -center -2 2 8 -radius 0.5 -auxcreate sphere -center 0 0 9 -radius 1 -material m
raylight 0 -position 0 5 0 -color 50 50 50
raycam -from 0 0 -2 -lookat 0 0 5
rayctl -trace_quality 4
