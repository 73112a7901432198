#!/usr/bin/env python3
"""Writes a big triangle mesh for the mesh benchmarks: a tube around the
(2, 3) torus knot, in triangles, with no vertex normals (raymesh makes
them, weighted by angle), as Wavefront OBJ or binary little-endian PLY.

Usage: python3 make_mesh.py TRIANGLES OUT.obj|OUT.ply

The tube has 2 * along * around triangles, around chosen so that the
cells are about square (49 for 70,000 triangles) and along for the count
asked (the count written is the nearest such product).
"""
import math
import struct
import sys


def curve(t):
    r = 2 + math.cos(3 * t)
    return (r * math.cos(2 * t), r * math.sin(2 * t), math.sin(3 * t))


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def tube(triangles):
    # The knot is about 14.5 times as long as the tube's girth: this many
    # vertices around it make its cells about square, so the triangles are
    # shaped as a scanned model's are, not long slivers.
    around = max(8, round(math.sqrt(triangles / (2 * 14.5))))
    along = max(3, round(triangles / (2 * around)))
    points = []
    for i in range(along):
        t = 2 * math.pi * i / along
        p = curve(t)
        ahead, behind = curve(t + 1e-4), curve(t - 1e-4)
        tangent = unit(tuple(a - b for a, b in zip(ahead, behind)))
        side = unit(cross(tangent, (0, 0, 1)))
        up = cross(side, tangent)
        for j in range(around):
            a = 2 * math.pi * j / around
            points.append(tuple(c + 0.35 * (math.cos(a) * s + math.sin(a) * u)
                                for c, s, u in zip(p, side, up)))
    faces = []
    for i in range(along):
        for j in range(around):
            a = i * around + j
            b = ((i + 1) % along) * around + j
            c = ((i + 1) % along) * around + (j + 1) % around
            d = i * around + (j + 1) % around
            faces.append((a, b, c))
            faces.append((a, c, d))
    return points, faces


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    points, faces = tube(int(sys.argv[1]))
    out = sys.argv[2]
    if out.endswith(".ply"):
        header = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\n"
                  "property float x\nproperty float y\nproperty float z\n"
                  "element face %d\nproperty list uchar int vertex_indices\nend_header\n"
                  % (len(points), len(faces)))
        with open(out, "wb") as f:
            f.write(header.encode())
            f.write(b"".join(struct.pack("<3f", *p) for p in points))
            f.write(b"".join(struct.pack("<B3i", 3, *t) for t in faces))
    else:
        with open(out, "w") as f:
            f.write("# torus knot tube: %d triangles, made by make_mesh.py\n" % len(faces))
            f.write("".join("v %.6f %.6f %.6f\n" % p for p in points))
            f.write("".join("f %d %d %d\n" % (a + 1, b + 1, c + 1) for a, b, c in faces))
    print(len(faces))


main()
