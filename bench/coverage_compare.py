#!/usr/bin/env python3
"""Compares the block walk's pictures of a scene with its full trace.

Usage: coverage_compare.py DEFAULT.ppm FULL.ppm [DEFAULT_UNLIT.ppm FULL_UNLIT.ppm]

Prints, for the lit pair, the share of pixels whose channels all lie
within 16/255 of the full trace and the PSNR (dB); for the unlit pair
(every material shown in its own colour, so a colour names an object),
the share of the full trace's object pixels (neither the floor's grey nor
the sky's colour, read at the picture's top-left corner) that show the
same colour within 2/255 in the default picture.
"""
import math
import sys


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b'P6' and fields[3] == b'255', path
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + 3 * width * height]


def lit_figures(a, b):
    wa, ha, pa = read_ppm(a)
    wb, hb, pb = read_ppm(b)
    assert (wa, ha) == (wb, hb)
    near = 0
    squares = 0
    for i in range(0, len(pa), 3):
        d0, d1, d2 = pa[i] - pb[i], pa[i + 1] - pb[i + 1], pa[i + 2] - pb[i + 2]
        squares += d0 * d0 + d1 * d1 + d2 * d2
        if abs(d0) <= 16 and abs(d1) <= 16 and abs(d2) <= 16:
            near += 1
    n = wa * ha
    mse = squares / (3.0 * n)
    psnr = float('inf') if mse == 0 else 10 * math.log10(255 * 255 / mse)
    return near / n, psnr


def object_share(a, b):
    wa, ha, pa = read_ppm(a)
    _, _, pb = read_ppm(b)
    sky = tuple(pb[0:3])
    floor = (128, 128, 128)

    def close(p, q, tol):
        return all(abs(x - y) <= tol for x, y in zip(p, q))

    objects = same = 0
    for i in range(0, len(pb), 3):
        full = tuple(pb[i:i + 3])
        if close(full, sky, 2) or close(full, floor, 2):
            continue
        objects += 1
        if close(tuple(pa[i:i + 3]), full, 2):
            same += 1
    return same / objects if objects else 1.0, objects


def main():
    args = sys.argv[1:]
    near, psnr = lit_figures(args[0], args[1])
    line = 'within16 %.4f psnr %.1f' % (near, psnr)
    if len(args) == 4:
        share, objects = object_share(args[2], args[3])
        line += ' objects %.4f (%d px)' % (share, objects)
    print(line)


if __name__ == '__main__':
    main()
