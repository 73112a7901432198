# The stage the mesh benchmarks stand a model on: the camera, a floor
# material and plane, and two lights.  The script that sources it makes
# the model's material and the model, standing on y = 0 (y points down)
# and some 5 units tall.
raycam -from 0 -6 -14 -lookat 0 -2.5 0 -fog_color 0.55 0.62 0.78 -fog_start 30
raymat floor -color 0.86 0.8 0.7 -self_ilum 1
raylight 0 -position -12 -18 -14 -color 500 500 480
raylight 1 -position 14 -10 -10 -color 160 170 200
rayobj floor -create plane -normal 0 -1 0 -mov 0
