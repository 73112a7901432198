raymat mirror -color 0.2 0.2 0.2 -reflect 1.5 -self_ilum 1
raymat green -color 0.3 0.9 0.3 -self_ilum 1
rayobj a -create plane -normal 1 0 -1 -mov -10 -material mirror
rayobj b -create plane -normal -1 0 -1 -mov -20 -material mirror
rayobj c -create triangle -v0 -1 0 4 -v1 1 0 4 -v2 0 1 4 -normal 0 0 -1 -material green
rayobj d -create triangle -v0 -1 0 3 -v1 1 0 3 -v2 0 1 3 -material mirror
raylight 0 -position 0 3 0 -color 30 30 30
raycam -from 0 0 0 -lookat 0 0 1
