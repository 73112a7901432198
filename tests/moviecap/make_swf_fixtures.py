#!/usr/bin/python3
"""Writes the tag-level SWF test movies and their expected pictures.

    make_swf_fixtures.py OUTDIR

Each movie NAME.swf comes with NAME/frame-NN.png, the picture expected
after NN ticks (frame 0 first), computed here from the same description
the tags are written from, by sampling every pixel at its centre without
anti-aliasing. Stages are 256 x 256 pixels (5,120 twips), so one stage
pixel is one picture pixel.
"""

import lzma
import math
import os
import struct
import sys
import zlib

TWIPS = 20
SIZE = 256


# ---- bit-packed fields ------------------------------------------------

class Bits:
    def __init__(self):
        self.bits = []

    def ub(self, n, value):
        assert 0 <= value < (1 << n) or n == 0 and value == 0, (n, value)
        self.bits += [(value >> (n - 1 - i)) & 1 for i in range(n)]

    def sb(self, n, value):
        assert -(1 << (n - 1)) <= value < (1 << (n - 1)), (n, value)
        self.ub(n, value & ((1 << n) - 1))

    def raw(self, data):
        self.align()
        for byte in data:
            self.ub(8, byte)

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def bytes(self):
        self.align()
        return bytes(int("".join(map(str, self.bits[i:i + 8])), 2) for i in range(0, len(self.bits), 8))


def signed_bits(*values):
    """The bits a signed field needs to hold every value."""
    n = 1
    for v in values:
        while not -(1 << (n - 1)) <= v < (1 << (n - 1)):
            n += 1
    return n


def rect(xmin, xmax, ymin, ymax):
    b = Bits()
    n = signed_bits(xmin, xmax, ymin, ymax)
    b.ub(5, n)
    for v in (xmin, xmax, ymin, ymax):
        b.sb(n, v)
    return b.bytes()


def matrix(a=1.0, b=0.0, c=0.0, d=1.0, tx=0, ty=0):
    bits = Bits()
    if (a, d) != (1.0, 1.0):
        fa, fd = round(a * 65536), round(d * 65536)
        n = signed_bits(fa, fd)
        bits.ub(1, 1)
        bits.ub(5, n)
        bits.sb(n, fa)
        bits.sb(n, fd)
    else:
        bits.ub(1, 0)
    if (b, c) != (0.0, 0.0):
        fb, fc = round(b * 65536), round(c * 65536)
        n = signed_bits(fb, fc)
        bits.ub(1, 1)
        bits.ub(5, n)
        bits.sb(n, fb)
        bits.sb(n, fc)
    else:
        bits.ub(1, 0)
    n = signed_bits(tx, ty) if (tx, ty) != (0, 0) else 0
    bits.ub(5, n)
    if n:
        bits.sb(n, tx)
        bits.sb(n, ty)
    return bits.bytes()


def cxform(mult=None, add=None, alpha=True):
    """CXFORMWITHALPHA (alpha) or CXFORM; mult in 1/256, add in 0..255 steps."""
    b = Bits()
    values = (mult or []) + (add or [])
    n = signed_bits(*values) if values else 1
    b.ub(1, 1 if add else 0)
    b.ub(1, 1 if mult else 0)
    b.ub(4, n)
    for v in (mult or []) + (add or []):
        b.sb(n, v)
    return b.bytes()


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def tag(code, body=b"", long_form=False):
    if len(body) < 63 and not long_form:
        return u16(code << 6 | len(body)) + body
    return u16(code << 6 | 63) + struct.pack("<I", len(body)) + body


# ---- shapes -----------------------------------------------------------

SOLID, LINEAR, RADIAL, FOCAL = 0x00, 0x10, 0x12, 0x13


def fill_style(kind, color=None, stops=None, gmatrix=b"", spread=0, focal=0.0, version=3):
    out = u8(kind)
    if kind == SOLID:
        return out + bytes(color if version >= 3 else color[:3])
    out += gmatrix
    out += u8(spread << 6 | len(stops))
    for ratio, c in stops:
        out += u8(ratio) + bytes(c if version >= 3 else c[:3])
    if kind == FOCAL:
        out += struct.pack("<h", round(focal * 256))
    return out


def style_arrays(fills, lines):
    return u8(len(fills)) + b"".join(fills) + u8(len(lines)) + b"".join(lines)


class Records:
    """Shape records; coordinates are stage pixels, written in twips."""

    def __init__(self, fill_bits=2, line_bits=1):
        self.bits = Bits()
        self.fill_bits, self.line_bits = fill_bits, line_bits
        self.bits.ub(4, fill_bits)
        self.bits.ub(4, line_bits)
        self.x = self.y = 0

    def style(self, move=None, fill0=None, fill1=None, line=None):
        b = self.bits
        b.ub(1, 0)
        b.ub(1, 0)  # no new styles
        b.ub(1, line is not None)
        b.ub(1, fill1 is not None)
        b.ub(1, fill0 is not None)
        b.ub(1, move is not None)
        if move is not None:
            x, y = move[0] * TWIPS, move[1] * TWIPS
            n = signed_bits(x, y)
            b.ub(5, n)
            b.sb(n, x)
            b.sb(n, y)
            self.x, self.y = x, y
        if fill0 is not None:
            b.ub(self.fill_bits, fill0)
        if fill1 is not None:
            b.ub(self.fill_bits, fill1)
        if line is not None:
            b.ub(self.line_bits, line)

    def line_to(self, x, y):
        x, y = round(x * TWIPS), round(y * TWIPS)
        dx, dy = x - self.x, y - self.y
        b = self.bits
        n = max(signed_bits(dx, dy), 2)
        b.ub(1, 1)
        b.ub(1, 1)
        b.ub(4, n - 2)
        if dx and dy:
            b.ub(1, 1)
            b.sb(n, dx)
            b.sb(n, dy)
        elif dy:
            b.ub(1, 0)
            b.ub(1, 1)
            b.sb(n, dy)
        else:
            b.ub(1, 0)
            b.ub(1, 0)
            b.sb(n, dx)
        self.x, self.y = x, y

    def curve_to(self, cx, cy, x, y):
        cx, cy, x, y = (round(v * TWIPS) for v in (cx, cy, x, y))
        d = (cx - self.x, cy - self.y, x - cx, y - cy)
        n = max(signed_bits(*d), 2)
        b = self.bits
        b.ub(1, 1)
        b.ub(1, 0)
        b.ub(4, n - 2)
        for v in d:
            b.sb(n, v)
        self.x, self.y = x, y

    def end(self):
        self.bits.ub(6, 0)
        return self.bits.bytes()


def define_shape(version, shape_id, fills, lines, records):
    code = {1: 2, 2: 22, 3: 32, 4: 83}[version]
    bounds = rect(0, SIZE * TWIPS, 0, SIZE * TWIPS)
    body = u16(shape_id) + bounds
    if version == 4:
        body += bounds + u8(0)
    return tag(code, body + style_arrays(fills, lines) + records, long_form=True)


def rect_shape(version, shape_id, x0, y0, x1, y1, fill):
    """A rectangle in pixels with fill style 1 on its inside (drawn clockwise)."""
    r = Records()
    r.style(move=(x0, y0), fill1=1)
    for x, y in ((x1, y0), (x1, y1), (x0, y1), (x0, y0)):
        r.line_to(x, y)
    return define_shape(version, shape_id, [fill], [], r.end())


# ---- control tags -----------------------------------------------------

def place_object(char, depth, m=b"", cx=b""):
    return tag(4, u16(char) + u16(depth) + (m or matrix()) + cx)


def place_object_2(depth, char=None, m=None, cx=None, move=False, version_3=False):
    flags = (move and 0x01) | (char is not None and 0x02) | (m is not None and 0x04) | (cx is not None and 0x08)
    body = u8(flags) + (u8(0) if version_3 else b"") + u16(depth)
    if char is not None:
        body += u16(char)
    if m is not None:
        body += m
    if cx is not None:
        body += cx
    return tag(70 if version_3 else 26, body)


def remove_object(char, depth):
    return tag(5, u16(char) + u16(depth))


def remove_object_2(depth):
    return tag(28, u16(depth))


SHOW_FRAME = tag(1)
END = tag(0)


def background(r, g, b):
    return tag(9, bytes((r, g, b)))


def define_sprite(sprite_id, frames, tags):
    return tag(39, u16(sprite_id) + u16(frames) + b"".join(tags) + END, long_form=True)


def movie(tags, frames, version=8, rate=10.0, compression="F"):
    body = rect(0, SIZE * TWIPS, 0, SIZE * TWIPS) + u16(round(rate * 256)) + u16(frames) + b"".join(tags) + END
    length = 8 + len(body)
    if compression == "F":
        return b"FWS" + u8(version) + struct.pack("<I", length) + body
    if compression == "C":
        return b"CWS" + u8(version) + struct.pack("<I", length) + zlib.compress(body, 9)
    # LZMA: 4 bytes of compressed length, 5 property bytes, raw LZMA data.
    filters = [{"id": lzma.FILTER_LZMA1, "preset": 6}]
    packed = lzma.compress(body, format=lzma.FORMAT_ALONE, filters=filters)
    properties, data = packed[:5], packed[13:]
    return b"ZWS" + u8(version) + struct.pack("<I", length) + struct.pack("<I", len(data)) + properties + data


# ---- expected pictures ------------------------------------------------

class Picture:
    def __init__(self, color):
        self.pixels = [list(color[:3]) for _ in range(SIZE * SIZE)]

    def paint(self, inside, color_at):
        """Paints every pixel whose centre is inside with color_at(x, y) (RGBA)."""
        for y in range(SIZE):
            for x in range(SIZE):
                px, py = x + 0.5, y + 0.5
                if inside(px, py):
                    c = color_at(px, py)
                    a = c[3] / 255.0 if len(c) > 3 else 1.0
                    p = self.pixels[y * SIZE + x]
                    for i in range(3):
                        p[i] = round(c[i] * a + p[i] * (1 - a))

    def rect(self, x0, y0, x1, y1, color):
        self.paint(lambda x, y: x0 <= x < x1 and y0 <= y < y1, lambda x, y: color)

    def png(self, path):
        raw = b"".join(b"\0" + bytes(v for p in self.pixels[y * SIZE:(y + 1) * SIZE] for v in p)
                       for y in range(SIZE))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def lerp(c0, c1, t):
    return [c0[i] + (c1[i] - c0[i]) * t for i in range(len(c0))]


def ramp(stops, t):
    """The colour at t (0..1) of (ratio, colour) stops."""
    t *= 255
    if t <= stops[0][0]:
        return stops[0][1]
    for (r0, c0), (r1, c1) in zip(stops, stops[1:]):
        if t <= r1:
            return lerp(c0, c1, (t - r0) / (r1 - r0))
    return stops[-1][1]


def write(out, name, data, pictures):
    with open(os.path.join(out, name + ".swf"), "wb") as f:
        f.write(data)
    os.makedirs(os.path.join(out, name), exist_ok=True)
    for n, picture in enumerate(pictures):
        picture.png(os.path.join(out, name, "frame-%02d.png" % n))


# ---- the movies -------------------------------------------------------

def shapes(out):
    """Uncompressed, one frame: DefineShape 1 to 4, a hole and two fills
    sharing an edge (fill style 0 and 1), a translucent fill, quadratic
    curves, lines with round caps and with square ends and a miter join."""
    bg = (30, 30, 60)
    red, green, blue, yellow = (255, 0, 0, 255), (0, 200, 0, 255), (0, 0, 255, 255), (255, 255, 0, 128)
    tags = [background(*bg)]
    tags.append(rect_shape(1, 1, 20, 20, 100, 100, fill_style(SOLID, red, version=1)))

    # A square with a square hole: the outer edges have the fill on their
    # right (fill style 1), the hole's, drawn the same way round, on their left.
    r = Records()
    r.style(move=(120, 20), fill1=1)
    for p in ((220, 20), (220, 120), (120, 120), (120, 20)):
        r.line_to(*p)
    r.style(move=(150, 50), fill0=1, fill1=0)
    for p in ((190, 50), (190, 90), (150, 90), (150, 50)):
        r.line_to(*p)
    tags.append(define_shape(2, 2, [fill_style(SOLID, green, version=2)], [], r.end()))

    # Two fills sharing the edge x = 60: blue on its right going down (the
    # left half), translucent yellow on its left.
    r = Records()
    r.style(move=(20, 130), fill1=1)
    r.line_to(60, 130)
    r.style(fill0=2, fill1=1)
    r.line_to(60, 230)
    r.style(fill0=0, fill1=1)
    r.line_to(20, 230)
    r.line_to(20, 130)
    r.style(move=(60, 130), fill0=0, fill1=2)
    r.line_to(100, 130)
    r.line_to(100, 230)
    r.line_to(60, 230)
    tags.append(define_shape(3, 3, [fill_style(SOLID, blue), fill_style(SOLID, yellow)], [], r.end()))

    # A lens of two quadratic curves between (130, 150) and (230, 150).
    r = Records()
    r.style(move=(130, 150), fill1=1)
    r.curve_to(180, 130, 230, 150)
    r.curve_to(180, 170, 130, 150)
    tags.append(define_shape(4, 4, [fill_style(SOLID, (255, 128, 0, 255))], [], r.end()))

    # Lines: a white line 2 pixels wide with round caps (LINESTYLE), and a
    # 4-pixel cyan L with no caps and a miter join (LINESTYLE2).
    line1 = u16(2 * TWIPS) + bytes((255, 255, 255))
    r = Records(fill_bits=0, line_bits=1)
    r.style(move=(130, 190), line=1)
    r.line_to(220, 190)
    tags.append(define_shape(1, 5, [], [line1], r.end()))
    # cap none (1) in the two top bits, join miter (2), no fill; end cap none.
    line2 = u16(4 * TWIPS) + bytes((0b01100000, 0b00000001)) + u16(10 * 256) + bytes((0, 255, 255, 255))
    r = Records(fill_bits=0, line_bits=1)
    r.style(move=(130, 210), line=1)
    r.line_to(200, 210)
    r.line_to(200, 250)
    tags.append(define_shape(4, 6, [], [line2], r.end()))

    tags += [place_object(1, 1), place_object_2(2, char=2, m=matrix()), place_object_2(3, char=3),
             place_object_2(4, char=4), place_object_2(5, char=5), place_object_2(6, char=6), SHOW_FRAME]

    p = Picture(bg)
    p.rect(20, 20, 100, 100, red)
    p.paint(lambda x, y: 120 <= x < 220 and 20 <= y < 120 and not (150 <= x < 190 and 50 <= y < 90),
            lambda x, y: green)
    p.rect(20, 130, 60, 230, blue)
    p.rect(60, 130, 100, 230, yellow)

    def in_lens(x, y):
        # Upper curve: B(t) = (130 + 100 t, 150 - 40 t (1 - t)); the lower mirrors it.
        if not 130 <= x <= 230:
            return False
        t = (x - 130) / 100
        return abs(y - 150) < 40 * t * (1 - t)
    p.paint(in_lens, lambda x, y: (255, 128, 0, 255))

    def near_segment(x, y):
        cx = min(max(x, 130), 220)
        return (x - cx) ** 2 + (y - 190) ** 2 <= 1.0
    p.paint(near_segment, lambda x, y: (255, 255, 255))
    p.paint(lambda x, y: (130 <= x < 202 and 208 <= y < 212) or (198 <= x < 202 and 208 <= y < 250),
            lambda x, y: (0, 255, 255))
    write(out, "shapes", movie(tags, 1, compression="F"), [p])


def gradients(out):
    """zlib-compressed: linear gradients padded, reflected and repeated, a
    radial one and a focal one, in DefineShape3 and DefineShape4."""
    bg = (0, 0, 0)
    tags = [background(*bg)]
    three = [(0, (255, 0, 0, 255)), (128, (0, 255, 0, 255)), (255, (0, 0, 255, 255))]
    # The gradient square (-16384..16384 twips) onto x = 16..240 pixels.
    span = 224 * TWIPS / 32768
    tags.append(rect_shape(3, 1, 0, 0, 256, 80, fill_style(
        LINEAR, stops=three, gmatrix=matrix(a=span, d=span, tx=128 * TWIPS, ty=40 * TWIPS))))
    white_black = [(0, (255, 255, 255, 255)), (255, (0, 0, 0, 255))]
    radius = 60 * TWIPS / 16384
    tags.append(rect_shape(3, 2, 0, 96, 128, 224, fill_style(
        RADIAL, stops=white_black, gmatrix=matrix(a=radius, d=radius, tx=64 * TWIPS, ty=160 * TWIPS))))
    tags.append(rect_shape(4, 3, 128, 96, 256, 224, fill_style(
        FOCAL, stops=white_black, gmatrix=matrix(a=radius, d=radius, tx=192 * TWIPS, ty=160 * TWIPS),
        focal=0.5)))
    # x = 100..140 pixels is one pass of the gradient; reflected left, repeated right.
    band = 40 * TWIPS / 32768
    two = [(0, (255, 255, 0, 255)), (255, (0, 0, 255, 255))]
    tags.append(rect_shape(3, 4, 0, 232, 128, 256, fill_style(
        LINEAR, stops=two, gmatrix=matrix(a=band, d=band, tx=120 * TWIPS, ty=244 * TWIPS), spread=1)))
    tags.append(rect_shape(3, 5, 128, 232, 256, 256, fill_style(
        LINEAR, stops=two, gmatrix=matrix(a=band, d=band, tx=120 * TWIPS, ty=244 * TWIPS), spread=2)))
    for depth in range(1, 6):
        tags.append(place_object_2(depth, char=depth))
    tags.append(SHOW_FRAME)

    p = Picture(bg)
    p.paint(lambda x, y: y < 80, lambda x, y: ramp(three, min(max((x - 16) / 224, 0), 1)))
    p.paint(lambda x, y: x < 128 and 96 <= y < 224,
            lambda x, y: ramp(white_black, min(math.hypot(x - 64, y - 160) / 60, 1)))

    def focal_t(x, y):
        # The circle through p whose centre runs from the focal point f (t = 0)
        # to the centre c with radius 60 t: |p - f - t (c - f)| = 60 t.
        fx, cx, cy = 222, 192, 160
        dx, dy, ex = x - fx, y - cy, cx - fx
        a = ex * ex - 3600
        b = -2 * dx * ex
        c = dx * dx + dy * dy
        t = (-b - math.sqrt(b * b - 4 * a * c)) / (2 * a)
        return min(t, 1)
    p.paint(lambda x, y: x >= 128 and 96 <= y < 224, lambda x, y: ramp(white_black, focal_t(x, y)))

    def reflected(x):
        t = (x - 100) / 40
        t = t % 2
        return 2 - t if t > 1 else t
    p.paint(lambda x, y: x < 128 and y >= 232, lambda x, y: ramp(two, reflected(x)))
    p.paint(lambda x, y: x >= 128 and y >= 232, lambda x, y: ramp(two, ((x - 100) / 40) % 1))
    write(out, "gradients", movie(tags, 1, compression="C"), [p])


SQUARE = 40


def sprites(out):
    """LZMA-compressed: sprite A (red, then green: 2 frames) placed on the
    root, and inside sprite B (3 frames, a blue square stepping right),
    each looping on its own; the root has 4 frames."""
    bg = (255, 255, 255)
    red, green, blue = (255, 0, 0, 255), (0, 160, 0, 255), (0, 0, 255, 255)
    tags = [background(*bg)]
    tags.append(rect_shape(3, 1, 0, 0, SQUARE, SQUARE, fill_style(SOLID, red)))
    tags.append(rect_shape(3, 2, 0, 0, SQUARE, SQUARE, fill_style(SOLID, green)))
    tags.append(rect_shape(3, 3, 0, 0, SQUARE, SQUARE, fill_style(SOLID, blue)))
    tags.append(define_sprite(10, 2, [
        place_object_2(1, char=1), SHOW_FRAME,
        place_object_2(1, char=2, move=True), SHOW_FRAME]))
    tags.append(define_sprite(11, 3, [
        place_object_2(1, char=10, m=matrix(tx=100 * TWIPS)),
        place_object_2(2, char=3, m=matrix()), SHOW_FRAME,
        place_object_2(2, m=matrix(tx=20 * TWIPS), move=True), SHOW_FRAME,
        place_object_2(2, m=matrix(tx=40 * TWIPS), move=True), SHOW_FRAME]))
    tags += [place_object_2(1, char=10, m=matrix(tx=20 * TWIPS, ty=20 * TWIPS)),
             place_object_2(2, char=11, m=matrix(tx=20 * TWIPS, ty=120 * TWIPS)), SHOW_FRAME,
             SHOW_FRAME, SHOW_FRAME, SHOW_FRAME]

    # Worked out by hand, tick by tick: the root's A shows frame tick % 2;
    # B shows frame tick % 3 and restarts its A when it loops (tick 3);
    # the root loops at tick 4, which restarts everything.
    expected = [  # (root A, B's square x offset, B's A)
        (red, 0, red),
        (green, 20, green),
        (red, 40, red),
        (green, 0, red),
    ]
    pictures = []
    for root_a, b_offset, b_a in expected:
        p = Picture(bg)
        p.rect(20, 20, 20 + SQUARE, 20 + SQUARE, root_a)
        p.rect(120, 120, 120 + SQUARE, 120 + SQUARE, b_a)
        p.rect(20 + b_offset, 120, 20 + b_offset + SQUARE, 120 + SQUARE, blue)
        pictures.append(p)
    data = movie(tags, 4, version=13, compression="Z")
    write(out, "sprites", data, pictures)
    # The same movie with LZMA properties that ask for a dictionary of
    # 4 GiB - 1 (bytes 13 to 16): it must play as the original does.
    os.makedirs(os.path.join(out, "bad"), exist_ok=True)
    with open(os.path.join(out, "bad", "huge_dictionary.swf"), "wb") as f:
        f.write(data[:13] + struct.pack("<I", 0xffffffff) + data[17:])


def replace(out):
    """Uncompressed, 3 frames: PlaceObject 1, 2 and 3, RemoveObject 1 and
    2, moving and replacing the character at a depth, colour transforms
    with and without alpha."""
    bg = (0, 0, 0)
    white, grey = (255, 255, 255, 255), (128, 128, 128, 255)
    tags = [background(*bg)]
    tags.append(rect_shape(3, 1, 0, 0, SQUARE, SQUARE, fill_style(SOLID, white)))
    tags.append(rect_shape(3, 2, 0, 0, SQUARE, SQUARE, fill_style(SOLID, grey)))
    tags += [
        # white * (128, 256, 0) / 256 + (0, 0, 100) = (127, 255, 100)
        place_object(1, 1, matrix(tx=10 * TWIPS, ty=10 * TWIPS), cxform([128, 256, 0], [0, 0, 100], alpha=False)),
        # white with red taken away, alpha halved: (0, 255, 255) at 127/255 over black
        place_object_2(2, char=1, m=matrix(tx=60 * TWIPS, ty=10 * TWIPS),
                       cx=cxform([256, 256, 256, 128], [-255, 0, 0, 0])),
        place_object_2(3, char=2, m=matrix(tx=110 * TWIPS, ty=10 * TWIPS), version_3=True),
        SHOW_FRAME,
        remove_object(1, 1),
        place_object_2(2, m=matrix(tx=60 * TWIPS, ty=60 * TWIPS), move=True),
        place_object_2(3, char=1, move=True),
        SHOW_FRAME,
        remove_object_2(2),
        place_object_2(1, char=2, m=matrix(tx=10 * TWIPS, ty=110 * TWIPS)),
        SHOW_FRAME,
    ]
    cyan_half = (0, 127, 127)
    frames = [
        [(10, 10, (127, 255, 100)), (60, 10, cyan_half), (110, 10, grey)],
        [(60, 60, cyan_half), (110, 10, white)],
        [(110, 10, white), (10, 110, grey)],
    ]
    pictures = []
    for squares in frames:
        p = Picture(bg)
        for x, y, color in squares:
            p.rect(x, y, x + SQUARE, y + SQUARE, color)
        pictures.append(p)
    write(out, "replace", movie(tags, 3, compression="F"), pictures)


def bad(out):
    """Movies that are damaged or hostile, for the messages they must give
    (no pictures: each is played or refused as a whole)."""
    out = os.path.join(out, "bad")
    os.makedirs(out, exist_ok=True)
    square = rect_shape(3, 1, 0, 0, SQUARE, SQUARE, fill_style(SOLID, (255, 0, 0, 255)))
    shown = [background(0, 0, 80), square, place_object_2(1, char=1), SHOW_FRAME]

    def save(name, data):
        with open(os.path.join(out, name + ".swf"), "wb") as f:
            f.write(data)

    whole = movie(shown + [place_object_2(1, m=matrix(tx=400), move=True), SHOW_FRAME] * 2, 3)
    # Cut inside the shape: no frame is complete.
    save("cut_in_first_frame", whole[:40])
    # Cut inside the last frame's tags: two frames are complete.
    save("cut_in_third_frame", whole[:len(whole) - 4])
    # An edge naming fill style 3 of a shape that has one.
    r = Records()
    r.style(move=(0, 0), fill1=3)
    r.line_to(10, 10)
    save("bad_fill_style", movie([define_shape(3, 1, [fill_style(SOLID, (1, 2, 3, 255))], [], r.end()),
                                  SHOW_FRAME], 1))
    # A header that declares 2 GiB.
    save("huge_length", b"FWS" + u8(8) + struct.pack("<I", 0x7fffffff) + whole[8:])
    # A zlib body that is not zlib.
    save("damaged_zlib", b"CWS" + u8(8) + whole[4:8] + b"\x78\x9c" + bytes(range(7, 200)))
    # One shape of 500,001 one-twip edges: past the limit of one shape.
    r = Records()
    r.style(move=(0, 0), fill1=1)
    for i in range(500001):
        r.bits.bits += [1, 1, 0, 0, 0, 0, 0, 0, 0, 1]  # straight, 2 bits, x only, +1 twip
    save("many_edges", movie([define_shape(3, 1, [fill_style(SOLID, (1, 2, 3, 255))], [], r.end()),
                              place_object_2(1, char=1), SHOW_FRAME], 1, compression="C"))
    # A sprite that places itself: nesting without end.
    save("recursion", movie([background(0, 0, 80), square,
                             define_sprite(2, 1, [place_object_2(1, char=1), place_object_2(2, char=2,
                                                  m=matrix(tx=100, ty=100)), SHOW_FRAME]),
                             place_object_2(1, char=2), SHOW_FRAME], 1))
    # Tags that are not drawn: a script and a text.
    save("skipped_tags", movie([background(0, 0, 80), square, tag(12, b"\0"), tag(11, u16(5) + bytes(20)),
                                tag(12, b"\0"), place_object_2(1, char=1), SHOW_FRAME], 1))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)) + "/swf"
    os.makedirs(out, exist_ok=True)
    for make in (shapes, gradients, sprites, replace, bad):
        make(out)


if __name__ == "__main__":
    main()
