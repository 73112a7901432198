raylight 25 -position 1 2 3
raylight -color 1 1 1
rayobj x -radius 3
rayobj x -create cone
rayobj x -create
rayctl -trace_quality 0
raytex noise -perlin 256 128 64 32 4
raytex pic -ppm missing.ppm
raymat averyveryveryveryverylongmaterialname -color 1 1 1
rayobj
