#!/usr/bin/env python3
"""Writes torus_knot.obj: a tube around the (2, 3) torus knot, with its
vertex normals and texture coordinates, in quads (raymesh splits them
into triangles).  The picture wraps once around the tube and BANDS times
along the knot.

Usage: python3 make_knot.py [segments around the knot] [segments around the tube]
"""
import math
import sys

ALONG = int(sys.argv[1]) if len(sys.argv) > 1 else 200
AROUND = int(sys.argv[2]) if len(sys.argv) > 2 else 16
TUBE = 0.35
BANDS = 6


def curve(t):
    r = 2 + math.cos(3 * t)
    return (r * math.cos(2 * t), r * math.sin(2 * t), math.sin(3 * t))


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


lines = ["# A tube around the (2, 3) torus knot, made by make_knot.py %d %d" % (ALONG, AROUND)]
normals = []
for i in range(ALONG):
    t = 2 * math.pi * i / ALONG
    p = curve(t)
    ahead, behind = curve(t + 1e-4), curve(t - 1e-4)
    tangent = unit(tuple(a - b for a, b in zip(ahead, behind)))
    # The knot's tangent never runs along z, so this frame never flips.
    side = unit(cross(tangent, (0, 0, 1)))
    up = cross(side, tangent)
    for j in range(AROUND):
        a = 2 * math.pi * j / AROUND
        n = tuple(math.cos(a) * s + math.sin(a) * u for s, u in zip(side, up))
        lines.append("v %.5f %.5f %.5f" % tuple(c + TUBE * d for c, d in zip(p, n)))
        normals.append("vn %.5f %.5f %.5f" % n)
lines += normals
# Texture coordinates on a grid one row and one column larger than the
# vertices': where the tube closes, the last row and column meet the
# first vertices with coordinates of their own (u = BANDS, v = 1).
for i in range(ALONG + 1):
    for j in range(AROUND + 1):
        lines.append("vt %.5f %.5f" % (BANDS * i / ALONG, j / AROUND))


def index(i, j):
    return (i % ALONG) * AROUND + (j % AROUND) + 1


def texcoord(i, j):
    return i * (AROUND + 1) + j + 1


for i in range(ALONG):
    for j in range(AROUND):
        corners = ((i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1))
        lines.append("f " + " ".join("%d/%d/%d" % (index(a, b), texcoord(a, b), index(a, b))
                                     for a, b in corners))
with open("torus_knot.obj", "w") as out:
    out.write("\n".join(lines) + "\n")
