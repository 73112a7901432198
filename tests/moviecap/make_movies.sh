#!/bin/sh
# Makes the test movies in $1 with the ffmpeg command-line tool.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }

# Four quadrants, one frame: top-left red, top-right green, bottom-left
# blue, bottom-right yellow. The quadrant borders fall on even pixels, so
# 4:2:0 chroma never mixes two quadrants.
quadrants="format=gbrp,geq=r='255*eq(lt(X,W/2),lt(Y,H/2))':g='255*gte(X,W/2)':b='255*lt(X,W/2)*gte(Y,H/2)'"
ff -f lavfi -i "nullsrc=s=256x256:r=25:d=1,$quadrants" -frames:v 1 -pix_fmt yuv420p quadrants.mp4
# Not square, so the control has to stretch it; swf holds FLV video.
ff -f lavfi -i "nullsrc=s=320x180:r=25:d=1,$quadrants" -frames:v 1 -c:v flv1 -q:v 2 quadrants.swf
# One JPEG frame in a SWF: FFmpeg writes the shape with its bitmap fill
# before the bitmap it names.
ff -f lavfi -i "nullsrc=s=320x180:r=25:d=1,$quadrants" -frames:v 1 -pix_fmt yuvj420p -c:v mjpeg -q:v 2 quadrants_jpeg.swf

# A detailed still and FFmpeg's own decoding of it, flipped to bottom-up
# rows of blue, green, red, fourth byte.
ff -f lavfi -i testsrc=size=256x256:rate=25 -frames:v 1 -pix_fmt yuv420p testsrc.mp4
ff -i testsrc.mp4 -vf vflip -f rawvideo -pix_fmt bgr0 testsrc.bgr0

# Ten frames at 10 fps; frame N is grey 20 + 20 N, so the picture tells
# which frame is drawn.
frames="nullsrc=s=256x256:r=10:d=1,format=gbrp,geq=r='20+20*N':g='20+20*N':b='20+20*N'"
ff -f lavfi -i "$frames" -c:v flv1 -q:v 2 frames.swf
ff -f lavfi -i "$frames" -pix_fmt yuv420p frames.mp4

# Files that are not playable movies.
echo "This is a text file, not a movie." > text.swf
: > empty.mp4
ff -f lavfi -i sine=duration=1 -c:a aac sound.m4a
# Two seconds of mp4, cut at 90 %: its index (written last) is cut short.
ff -f lavfi -i testsrc=size=256x256:rate=25 -t 2 -pix_fmt yuv420p whole.mp4
head -c $(( $(wc -c < whole.mp4) * 9 / 10 )) whole.mp4 > cut.mp4
