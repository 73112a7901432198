# Two mirror walls facing each other in a V, a ball between them on a floor
# and a light: most rays reflect to the deepest level.
raycam -from 0 -2 -8 -lookat 0 -1 0 -fog_color 0.3 0.35 0.45 -fog_start 30 -fog_depth 100
raymat mirror -color 0.1 0.1 0.1 -self_ilum 1 -reflect 1.5
raymat ball -color 1 0.3 0.2 -self_ilum 1
raymat floor -color 0.6 0.6 0.6 -self_ilum 1
rayobj mirror -create plane -normal 1 0 0.15 -mov -3
rayobj mirror -create plane -normal -1 0 0.15 -mov -3
rayobj floor -create plane -normal 0 -1 0 -mov 0
rayobj ball -create sphere -center 0 -1 1 -radius 1
raylight 0 -position 0 -6 -3 -color 60 60 60
