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
import subprocess
import sys
import tempfile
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
            x, y = round(move[0] * TWIPS), round(move[1] * TWIPS)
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


# ---- frame actions ----------------------------------------------------

STOP, PLAY, NEXT_FRAME, PREVIOUS_FRAME = b"\x07", b"\x06", b"\x04", b"\x05"


def action(code, body=b""):
    return u8(code) + (u16(len(body)) + body if code >= 0x80 else b"")


def goto_frame(frame):
    """GotoFrame: frame from 0."""
    return action(0x81, u16(frame))


def goto_label(label):
    return action(0x8C, label.encode() + b"\0")


def push_int(value):
    return action(0x96, u8(7) + struct.pack("<i", value))


def push_string(text):
    return action(0x96, u8(0) + text.encode() + b"\0")


def goto_frame_2(play):
    """GotoFrame2: the frame (from 1) or label on the stack."""
    return action(0x9F, u8(1 if play else 0))


def get_url(url, target=""):
    return action(0x83, url.encode() + b"\0" + target.encode() + b"\0")


def do_action(*actions):
    return tag(12, b"".join(actions) + b"\0")


def frame_label(name):
    return tag(43, name.encode() + b"\0")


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


def square_at(p, x, y, color, size=SQUARE):
    p.rect(x, y, x + size, y + size, color)


def stop(out):
    """A movie of three frames that loops, with a Stop action in its first
    frame: the picture holds on that frame. It also places a sprite that
    declares 0 frames and has no ShowFrame: its content is drawn."""
    bg = (0, 0, 40)
    red, green, blue, white = (255, 0, 0, 255), (0, 200, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)
    tags = [background(*bg)]
    for shape_id, color in ((1, red), (2, green), (3, blue), (4, white)):
        tags.append(rect_shape(3, shape_id, 0, 0, SQUARE, SQUARE, fill_style(SOLID, color)))
    tags.append(tag(39, u16(10) + u16(0) + place_object_2(1, char=4, m=matrix(tx=100 * TWIPS)) + END, True))
    tags += [place_object_2(1, char=1, m=matrix(tx=20 * TWIPS, ty=20 * TWIPS)),
             place_object_2(2, char=10, m=matrix(ty=100 * TWIPS)), do_action(STOP), SHOW_FRAME,
             place_object_2(1, char=2, move=True), SHOW_FRAME,
             place_object_2(1, char=3, move=True), SHOW_FRAME]
    p = Picture(bg)
    square_at(p, 20, 20, red)
    square_at(p, 100, 100, white)
    write(out, "stop", movie(tags, 3), [p, p, p])


def actions(out):
    """Frame actions on the root and in sprites. The root: frame 1 goes to
    the label "last" (frame 4) and plays, frame 4 stops. Sprites of three
    frames (a square stepping 30 pixels right each frame): B's frame 1
    goes to frame 3 (a pushed 3 and GotoFrame2) and stops; C's frame 0
    goes to the next frame; D's frame 2 goes back to the previous frame;
    E's frame 1 goes to frame 0 (GotoFrame) and stops."""
    bg = (20, 20, 20)
    colors = [(255, 0, 0, 255), (0, 200, 0, 255), (255, 255, 0, 255), (255, 255, 255, 255), (0, 0, 255, 255)]
    tags = [background(*bg)]
    for i, color in enumerate(colors):
        tags.append(rect_shape(3, 1 + i, 0, 0, 50, 50, fill_style(SOLID, color)))
    tags.append(rect_shape(3, 9, 0, 0, 20, 20, fill_style(SOLID, (255, 128, 0, 255))))

    def stepping_sprite(sprite_id, frame_actions):
        body = []
        for k in range(3):
            body.append(place_object_2(1, char=9, m=matrix(tx=30 * k * TWIPS), move=k > 0))
            if frame_actions.get(k):
                body.append(do_action(*frame_actions[k]))
            body.append(SHOW_FRAME)
        return define_sprite(sprite_id, 3, body)
    tags.append(stepping_sprite(20, {1: [push_int(3), goto_frame_2(False)]}))
    tags.append(stepping_sprite(21, {0: [NEXT_FRAME]}))
    tags.append(stepping_sprite(22, {2: [PREVIOUS_FRAME]}))
    tags.append(stepping_sprite(23, {1: [goto_frame(0)]}))
    rows = {20: 80, 21: 130, 22: 180, 23: 230}
    tags += [place_object_2(1, char=1, m=matrix(tx=10 * TWIPS, ty=10 * TWIPS))]
    for sprite_id, y in rows.items():
        tags.append(place_object_2(sprite_id, char=sprite_id, m=matrix(tx=100 * TWIPS, ty=y * TWIPS)))
    tags += [SHOW_FRAME]
    for k in range(1, 5):
        tags.append(place_object_2(1, char=1 + k, move=True))
        tags.append(frame_label(["", "second", "third", "fourth", "last"][k]))
        if k == 1:
            tags.append(do_action(goto_label("last"), PLAY))
        if k == 4:
            tags.append(do_action(STOP))
        tags.append(SHOW_FRAME)

    # Tick by tick: the root shows frame 0, then 4 (held); each sprite's frame.
    expected = [(0, {20: 0, 21: 1, 22: 0, 23: 0}),
                (4, {20: 2, 21: 1, 22: 1, 23: 0}),
                (4, {20: 2, 21: 1, 22: 1, 23: 0})]
    pictures = []
    for root_frame, sprite_frames in expected:
        p = Picture(bg)
        square_at(p, 10, 10, colors[root_frame], 50)
        for sprite_id, y in rows.items():
            square_at(p, 100 + 30 * sprite_frames[sprite_id], y, (255, 128, 0), 20)
        pictures.append(p)
    write(out, "actions", movie(tags, 5), pictures)


def buttons(out):
    """DefineButton2 and DefineButton, each drawn in its up state: the
    shapes of the other states (over, down, hit) are not drawn."""
    bg = (250, 250, 250)
    blue, red, green, grey = (0, 0, 255, 255), (255, 0, 0, 255), (0, 160, 0, 255), (128, 128, 128, 255)
    tags = [background(*bg)]
    for shape_id, color in ((1, blue), (2, red), (3, green), (4, grey)):
        tags.append(rect_shape(3, shape_id, 0, 0, 60, 40, fill_style(SOLID, color)))

    def record(states, char, depth, m, cx=None):
        return u8(states) + u16(char) + u16(depth) + m + (cx if cx is not None else b"")
    up, over, down, hit = 1, 2, 4, 8
    # DefineButton2: the up state is blue with its green taken to 255 by
    # the record's colour transform (cyan) over a grey frame; red for over
    # and down, grey for the hit area.
    records = (record(up, 4, 1, matrix(tx=-4 * TWIPS, ty=-4 * TWIPS, a=68 / 60, d=48 / 40), cxform())
               + record(up, 1, 2, matrix(), cxform(add=[0, 255, 0, 0]))
               + record(over | down, 2, 3, matrix(), cxform()) + record(hit, 4, 4, matrix(), cxform()))
    tags.append(tag(34, u16(10) + u8(0) + u16(0) + records + u8(0), long_form=True))
    # DefineButton: green up, red over; an action (Play) for a press.
    tags.append(tag(7, u16(11) + record(up, 3, 1, matrix()) + record(over | hit, 2, 2, matrix()) + u8(0)
                    + PLAY + b"\0", long_form=True))
    tags += [place_object_2(1, char=10, m=matrix(tx=40 * TWIPS, ty=40 * TWIPS)),
             place_object_2(2, char=11, m=matrix(tx=140 * TWIPS, ty=150 * TWIPS)), SHOW_FRAME]
    p = Picture(bg)
    p.rect(36, 36, 104, 84, grey)
    p.rect(40, 40, 100, 80, (0, 255, 255))
    p.rect(140, 150, 200, 190, green)
    write(out, "buttons", movie(tags, 1), [p])


# Two glyphs drawn as boxes, in font units (1,024 to the em, y down, the
# baseline at 0): I is a bar, O a box with a square hole; the space has
# no outline. Their advances, and the font's ascent and descent.
GLYPHS = {"I": ([(0, -800, 200, 0)], 300), "O": ([(0, -800, 600, 0), (200, -600, 400, -200)], 700),
          " ": ([], 400)}
ASCENT, DESCENT = 800, 224


def glyph_shape(boxes, unit):
    """A glyph's SHAPE: the first box a contour with fill style 1 on its
    right (inside), later ones holes drawn the same way round (the fill
    on their left)."""
    r = Records(fill_bits=1, line_bits=0)
    k = unit / TWIPS  # Records take pixels and write twips
    for i, (x0, y0, x1, y1) in enumerate(boxes):
        if i == 0:
            r.style(move=(x0 * k, y0 * k), fill1=1)
        else:
            r.style(move=(x0 * k, y0 * k), fill0=1, fill1=0)
        for x, y in ((x1, y0), (x1, y1), (x0, y1), (x0, y0)):
            r.line_to(x * k, y * k)
    return r.end()


def define_font_2(font_id, name, unit, version=2):
    """DefineFont2 (or 3, whose units are 20 times finer) of the glyphs
    above, with codes and layout."""
    codes = sorted(GLYPHS)
    shapes = [glyph_shape(GLYPHS[c][0], unit) for c in codes]
    offsets, at = [], 4 * (len(codes) + 1)
    for shape in shapes:
        offsets.append(at)
        at += len(shape)
    table = b"".join(struct.pack("<I", o) for o in offsets) + struct.pack("<I", at)
    body = u16(font_id) + u8(0x80 | 0x08 | 0x04) + u8(1) + u8(len(name)) + name.encode() + u16(len(codes))
    body += table + b"".join(shapes) + b"".join(u16(ord(c)) for c in codes)
    body += u16(ASCENT * unit) + u16(DESCENT * unit) + u16(0)
    body += b"".join(u16(GLYPHS[c][1] * unit) for c in codes)
    body += b"".join(rect(0, 0, 0, 0) for c in codes) + u16(0)
    return tag(75 if version == 3 else 48, body, long_form=True)


def edit_text(text_id, bounds, font_id, height, color, text, align=0, multiline=False, border=False,
              html=False):
    flags = 0x80 | (0x20 if multiline else 0) | 0x04 | 0x01
    flags_2 = 0x20 | (0x08 if border else 0) | (0x02 if html else 0) | 0x01
    x0, y0, x1, y1 = (v * TWIPS for v in bounds)
    body = u16(text_id) + rect(x0, x1, y0, y1) + u8(flags) + u8(flags_2)
    body += u16(font_id) + u16(height) + bytes(color) + u8(align) + u16(0) + u16(0) + u16(0) + u16(0)
    body += b"\0" + text.encode() + b"\0"
    return tag(37, body, long_form=True)


def paint_glyphs(p, text, x, baseline, scale, color):
    """Paints text's glyphs from x (pixels) on baseline; scale is pixels per font unit."""
    for c in text:
        boxes = [(x + x0 * scale, baseline + y0 * scale, x + x1 * scale, baseline + y1 * scale)
                 for x0, y0, x1, y1 in GLYPHS[c][0]]
        # A hole shows what was there before the glyph.
        holes = [(box, list(p.pixels[int(box[1] + 1) * SIZE + int(box[0] + 1)])) for box in boxes[1:]]
        if boxes:
            p.rect(*boxes[0], color)
        for box, under in holes:
            p.rect(*box, under)
        x += GLYPHS[c][1] * scale
    return x


def text_width(text, scale):
    return sum(GLYPHS[c][1] for c in text) * scale


def fonts(out):
    """Text in a DefineFont2 and a DefineFont3 of box glyphs: a text
    field of one line, a multiline field aligned right with a border and
    HTML text, and a DefineText2 of glyph records."""
    bg = (0, 0, 60)
    red, yellow, green = (255, 0, 0, 255), (255, 255, 0, 255), (0, 255, 0, 255)
    tags = [background(*bg), define_font_2(1, "Boxes", 1), define_font_2(2, "Boxes fine", 20, version=3)]
    # Height 1,024 twips: one font unit is one twip (1/20 pixel).
    tags.append(edit_text(10, (20, 20, 236, 100), 1, 1024, red, "IO I"))
    tags.append(edit_text(11, (20, 120, 236, 230), 2, 1024, yellow, "<p>I</p><p>O&amp;IO</p>", align=1,
                          multiline=True, border=True, html=True))
    # DefineText2: I and O at half size, green, from (30, 245) on the baseline.
    glyph_index = {c: i for i, c in enumerate(sorted(GLYPHS))}
    records = Bits()
    records.ub(8, 0x80 | 0x08 | 0x04 | 0x02 | 0x01)
    records.raw(u16(1) + bytes(green) + struct.pack("<h", 30 * TWIPS) + struct.pack("<h", 245 * TWIPS)
                + u16(512) + u8(2))
    for c in "IO":
        records.ub(2, glyph_index[c])
        records.sb(12, GLYPHS[c][1] // 2)
    text2 = u16(12) + rect(0, 5120, 0, 5120) + matrix() + u8(2) + u8(12) + records.bytes() + u8(0)
    tags.append(tag(33, text2, long_form=True))
    tags += [place_object_2(1, char=10), place_object_2(2, char=11), place_object_2(3, char=12), SHOW_FRAME]

    p = Picture(bg)
    scale = 1 / TWIPS  # pixels per font unit at height 1,024
    paint_glyphs(p, "IO I", 22, 22 + ASCENT * scale, scale, red)
    # The bordered field: white inside, a black frame; lines right-aligned.
    p.rect(20, 120, 236, 230, (0, 0, 0))
    p.rect(21, 121, 235, 229, (255, 255, 255))
    baseline = 122 + ASCENT * scale
    for line in ("I", "O&IO"):
        line = line.replace("&", "")
        right = 236 - 2
        paint_glyphs(p, line, right - text_width(line, scale), baseline, scale, yellow)
        baseline += (ASCENT + DESCENT) * scale
    paint_glyphs(p, "IO", 30, 245, scale / 2, green)
    write(out, "fonts", movie(tags, 1), [p])


# ---- bitmaps -----------------------------------------------------------

def jpeg_of(width, height, pixel):
    """A baseline JPEG (quality 95, no chroma subsampling) of pixel(x, y)
    -> (r, g, b) made by ImageMagick, and its own decoding of it."""
    ppm = b"P6 %d %d 255\n" % (width, height) + bytes(v for y in range(height) for x in range(width)
                                                      for v in pixel(x, y))
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "in.ppm"), "wb") as f:
            f.write(ppm)
        subprocess.run(["convert", os.path.join(d, "in.ppm"), "-quality", "95", "-sampling-factor", "1x1",
                        "-strip", os.path.join(d, "out.jpg")], check=True)
        subprocess.run(["convert", os.path.join(d, "out.jpg"), os.path.join(d, "back.ppm")], check=True)
        with open(os.path.join(d, "out.jpg"), "rb") as f:
            jpeg = f.read()
        with open(os.path.join(d, "back.ppm"), "rb") as f:
            back = f.read()
    raster = back[-width * height * 3:]
    decoded = [tuple(raster[3 * (y * width + x):3 * (y * width + x) + 3]) for y in range(height) for x in range(width)]
    return jpeg, decoded


def jpeg_split(jpeg):
    """A JPEG as JPEGTables (its quantisation and Huffman tables) and an
    abbreviated image without them, as DefineBits holds it."""
    tables, image, at = b"\xff\xd8", b"\xff\xd8", 2
    while at < len(jpeg):
        marker = jpeg[at + 1]
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        segment = jpeg[at:at + 2 + length]
        if marker == 0xDA:  # start of scan: the rest is image data
            image += jpeg[at:]
            break
        if marker in (0xDB, 0xC4):
            tables += segment
        else:
            image += segment
        at += 2 + length
    return tables + b"\xff\xd9", image


def bitmap_fill(kind, bitmap_id, m):
    return u8(kind) + u16(bitmap_id) + m


REPEATED, CLIPPED, REPEATED_HARD, CLIPPED_HARD = 0x40, 0x41, 0x42, 0x43


def bitmaps(out):
    """DefineBitsJPEG2, DefineBits with JPEGTables, DefineBitsJPEG3 with
    an alpha channel, DefineBitsLossless (a colour map with padded rows,
    and 32-bit pixels) and DefineBitsLossless2 (32-bit pixels and a colour
    map, with alpha), as fills clipped or repeated, smoothed or not."""
    bg = (60, 60, 60)
    tags = [background(*bg)]
    pictures = Picture(bg)

    def gradient(x, y):
        return (x * 8, y * 10, 100)
    jpeg, decoded = jpeg_of(32, 24, gradient)
    tables, abbreviated = jpeg_split(jpeg)
    tags.append(tag(21, u16(1) + jpeg, long_form=True))
    tags.append(tag(8, tables, long_form=True))
    # DefineBits, with the FF D9 FF D8 some writers put before the image.
    tags.append(tag(6, u16(2) + b"\xff\xd9\xff\xd8" + abbreviated, long_form=True))
    alpha = [255 if x < 10 else 128 if x < 20 else 0 for y in range(24) for x in range(32)]
    tags.append(tag(35, u16(3) + struct.pack("<I", len(jpeg)) + jpeg + zlib.compress(bytes(alpha)), long_form=True))
    # Lossless, a colour map of 4 entries, 5 x 4 pixels (rows padded to 8 bytes).
    palette = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
    indices = [[(x + y) % 4 for x in range(5)] for y in range(4)]
    data = b"".join(bytes(c) for c in palette) + b"".join(bytes(row) + bytes(3) for row in indices)
    tags.append(tag(20, u16(4) + u8(3) + u16(5) + u16(4) + u8(3) + zlib.compress(data), long_form=True))
    # Lossless, 32-bit pixels (a reserved byte, then red, green, blue).
    data = b"".join(bytes((255,) + gradient(x, y)) for y in range(24) for x in range(32))
    tags.append(tag(20, u16(5) + u8(5) + u16(32) + u16(24) + zlib.compress(data), long_form=True))
    # Lossless2, 32-bit premultiplied pixels: opaque, half and fully transparent bands.
    def argb(x, y):
        a = 255 if y < 6 else 128 if y < 12 else 0
        r, g, b = (250, 200, 0) if x < 8 else (0, 200, 250)
        return (a, r * a // 255, g * a // 255, b * a // 255)
    data = b"".join(bytes(argb(x, y)) for y in range(16) for x in range(16))
    tags.append(tag(36, u16(6) + u8(5) + u16(16) + u16(16) + zlib.compress(data), long_form=True))
    # Lossless2, a colour map with alpha: 4 x 1 pixels.
    rgba_palette = [(255, 0, 0, 255), (0, 128, 0, 128), (0, 0, 0, 0), (255, 255, 255, 255)]
    data = b"".join(bytes(c) for c in rgba_palette) + bytes((0, 1, 2, 3))
    tags.append(tag(36, u16(7) + u8(3) + u16(4) + u16(1) + u8(3) + zlib.compress(data), long_form=True))
    # Stripes behind the translucent bitmaps.
    r = Records()
    for x in range(0, 256, 16):
        r.style(move=(x, 140), fill1=1)
        for px, py in ((x + 8, 140), (x + 8, 250), (x, 250), (x, 140)):
            r.line_to(px, py)
    tags.append(define_shape(3, 20, [fill_style(SOLID, (200, 200, 200, 255))], [], r.end()))

    def filled_rect(shape_id, x0, y0, x1, y1, fill):
        return rect_shape(3, shape_id, x0, y0, x1, y1, fill)
    scale2 = matrix(a=2 * TWIPS, d=2 * TWIPS)
    tags.append(filled_rect(21, 10, 10, 74, 58, bitmap_fill(CLIPPED, 1, matrix(a=2 * TWIPS, d=2 * TWIPS,
                                                                              tx=10 * TWIPS, ty=10 * TWIPS))))
    tags.append(filled_rect(22, 90, 10, 154, 58, bitmap_fill(CLIPPED, 2, matrix(a=2 * TWIPS, d=2 * TWIPS,
                                                                               tx=90 * TWIPS, ty=10 * TWIPS))))
    tags.append(filled_rect(23, 170, 10, 234, 58, bitmap_fill(CLIPPED, 3, matrix(a=2 * TWIPS, d=2 * TWIPS,
                                                                                tx=170 * TWIPS, ty=10 * TWIPS))))
    tags.append(filled_rect(24, 10, 70, 60, 110, bitmap_fill(CLIPPED_HARD, 4, matrix(a=10 * TWIPS, d=10 * TWIPS,
                                                                                    tx=10 * TWIPS, ty=70 * TWIPS))))
    # Repeated, not smoothed: 64 x 48 tiles across 160 x 48.
    tags.append(filled_rect(25, 80, 70, 240, 118, bitmap_fill(REPEATED_HARD, 5, matrix(
        a=2 * TWIPS, d=2 * TWIPS, tx=80 * TWIPS, ty=70 * TWIPS))))
    tags.append(filled_rect(26, 10, 150, 74, 214, bitmap_fill(CLIPPED_HARD, 6, matrix(a=4 * TWIPS, d=4 * TWIPS,
                                                                                     tx=10 * TWIPS, ty=150 * TWIPS))))
    tags.append(filled_rect(27, 100, 150, 180, 190, bitmap_fill(CLIPPED_HARD, 7, matrix(
        a=20 * TWIPS, d=40 * TWIPS, tx=100 * TWIPS, ty=150 * TWIPS))))
    del scale2
    for depth, shape_id in enumerate(range(20, 28), start=1):
        tags.append(place_object_2(depth, char=shape_id))
    tags.append(SHOW_FRAME)

    p = pictures
    p.paint(lambda x, y: 140 <= y < 250 and int(x) % 16 < 8, lambda x, y: (200, 200, 200))

    def image_at(x0, y0, scale, width, height, colour_at, tiled=False):
        def inside(x, y):
            return 0 <= (x - x0) / scale < width and 0 <= (y - y0) / scale < height

        def colour(x, y):
            return colour_at(int((x - x0) / scale) % width, int((y - y0) / scale) % height)
        return inside, colour
    jpeg_colour = lambda x, y: decoded[y * 32 + x]
    for x0, ident in ((10, 1), (90, 2)):
        p.paint(*image_at(x0, 10, 2, 32, 24, jpeg_colour))

    def jpeg_3(x, y):
        a = alpha[y * 32 + x]
        c = decoded[y * 32 + x]
        # Premultiplied: the colour is kept within the alpha.
        return tuple(min(v, a) for v in c) + (a,)

    def over_premultiplied(colour_at, x0, y0, scale, width, height, scale_y=None):
        scale_y = scale_y or scale

        def paint_colour(x, y):
            c = colour_at(int((x - x0) / scale), int((y - y0) / scale_y))
            under = p.pixels[int(y) * SIZE + int(x)]
            return tuple(round(c[i] + under[i] * (255 - c[3]) / 255) for i in range(3))
        p.paint(lambda x, y: 0 <= (x - x0) / scale < width and 0 <= (y - y0) / scale_y < height, paint_colour)
    over_premultiplied(jpeg_3, 170, 10, 2, 32, 24)
    p.paint(*image_at(10, 70, 10, 5, 4, lambda x, y: palette[indices[y][x]]))
    p.paint(lambda x, y: 80 <= x < 240 and 70 <= y < 118,
            lambda x, y: gradient(int((x - 80) / 2) % 32, int((y - 70) / 2) % 24))
    over_premultiplied(lambda x, y: argb(x, y)[1:] + argb(x, y)[:1], 10, 150, 4, 16, 16)
    over_premultiplied(lambda x, y: tuple(c * rgba_palette[x][3] // 255 for c in rgba_palette[x][:3])
                       + (rgba_palette[x][3],), 100, 150, 20, 4, 1, scale_y=40)
    write(out, "bitmaps", movie(tags, 1), [p])


def morphs(out):
    """DefineMorphShape (a red square becoming a larger blue one further
    on) and DefineMorphShape2 (a green line 2 pixels wide becoming a
    yellow one 6 wide, turned), shown at ratio 0, then 0.5, then 1."""
    bg = (0, 0, 0)
    start_box, end_box = (20, 20, 80, 80), (120, 60, 240, 180)
    red, blue = (255, 0, 0, 255), (0, 0, 255, 255)
    start_line, end_line = ((20, 200), (100, 200)), ((20, 240), (200, 160))
    green, yellow = (0, 255, 0, 255), (255, 255, 0, 255)

    def box_records(box, styled):
        r = Records(fill_bits=1, line_bits=0) if styled else Records(fill_bits=0, line_bits=0)
        x0, y0, x1, y1 = box
        if styled:
            r.style(move=(x0, y0), fill1=1)
        else:
            r.style(move=(x0, y0))
        for x, y in ((x1, y0), (x1, y1), (x0, y1), (x0, y0)):
            r.line_to(x, y)
        return r.end()

    def line_records(line, styled):
        r = Records(fill_bits=0, line_bits=1) if styled else Records(fill_bits=0, line_bits=0)
        if styled:
            r.style(move=line[0], line=1)
        else:
            r.style(move=line[0])
        r.line_to(*line[1])
        return r.end()

    bounds = rect(0, SIZE * TWIPS, 0, SIZE * TWIPS)
    styles = u8(1) + u8(0) + bytes(red) + bytes(blue) + u8(0)
    start = box_records(start_box, True)
    tags = [background(*bg)]
    tags.append(tag(46, u16(1) + bounds + bounds + struct.pack("<I", len(styles) + len(start)) + styles + start
                    + box_records(end_box, False), long_form=True))
    # MORPHLINESTYLE2: round caps and joins, no fill.
    styles = u8(0) + u8(1) + u16(2 * TWIPS) + u16(6 * TWIPS) + u8(0) + u8(0) + bytes(green) + bytes(yellow)
    start = line_records(start_line, True)
    tags.append(tag(84, u16(2) + bounds * 4 + u8(0) + struct.pack("<I", len(styles) + len(start)) + styles
                    + start + line_records(end_line, False), long_form=True))
    tags += [place_object_2(1, char=1, m=matrix()), place_object_2(2, char=2, m=matrix()), SHOW_FRAME]
    # PlaceObject2 with a ratio (flag 0x10) after the matrix.
    for ratio in (32768, 65535):
        for depth in (1, 2):
            tags.append(tag(26, u8(0x01 | 0x10) + u16(depth) + u16(ratio)))
        tags.append(SHOW_FRAME)

    pictures = []
    for ratio in (0, 32768, 65535):
        t = ratio / 65535
        p = Picture(bg)
        box = [a + (b - a) * t for a, b in zip(start_box, end_box)]
        p.rect(*box, [round(a + (b - a) * t) for a, b in zip(red, blue)])
        (ax, ay), (bx, by) = [[s0 + (e0 - s0) * t for s0, e0 in zip(sp, ep)] for sp, ep in zip(start_line, end_line)]
        half = (2 + 4 * t) / 2
        colour = [round(a + (b - a) * t) for a, b in zip(green, yellow)]

        def near(x, y, ax=ax, ay=ay, bx=bx, by=by, half=half):
            dx, dy = bx - ax, by - ay
            k = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            return math.hypot(x - ax - k * dx, y - ay - k * dy) <= half
        p.paint(near, lambda x, y, colour=colour: colour)
        pictures.append(p)
    write(out, "morphs", movie(tags, 3), pictures)


def as3_only(out):
    """A movie whose picture would be made by ActionScript 3: file
    attributes, a background, a DoABC tag and a SymbolClass, one frame."""
    tags = [tag(69, struct.pack("<I", 0x08)), background(0, 60, 0),
            tag(82, struct.pack("<I", 1) + b"frame\0" + bytes(range(40))),
            tag(76, u16(1) + u16(0) + b"Main\0"), SHOW_FRAME]
    with open(os.path.join(out, "as3_only.swf"), "wb") as f:
        f.write(movie(tags, 1, version=10))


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
    # A text field in a device font (a DefineFont2 without glyphs), whose
    # text holds a code point UTF-8 cannot (U+110000, encoded anyway).
    device_font = tag(48, u16(5) + u8(0) + u8(1) + u8(5) + b"_sans" + u16(0))
    field = tag(37, u16(6) + rect(0, 4000, 0, 1000) + u8(0x80 | 0x04 | 0x01) + u8(0) + u16(5) + u16(400)
                + bytes((255, 255, 255, 255)) + b"\0" + "Hello ".encode() + b"\xf4\x90\x80\x80\0")
    save("device_font", movie([background(0, 0, 80), device_font, field, place_object_2(1, char=6), SHOW_FRAME],
                              1, version=8))
    # A text field and a text naming a font the movie lacks (id 99).
    field = tag(37, u16(6) + rect(0, 4000, 0, 1000) + u8(0x80 | 0x04 | 0x01) + u8(0x01) + u16(99) + u16(400)
                + bytes((255, 255, 255, 255)) + b"\0" + b"Lost\0")
    records = u8(0x80 | 0x08) + u16(99) + u16(400) + u8(1) + u8(0x10) + u8(0)
    text = tag(33, u16(7) + rect(0, 4000, 0, 1000) + matrix() + u8(4) + u8(4) + records)
    save("missing_font", movie([background(0, 0, 80), square, field, text, place_object_2(1, char=1),
                                place_object_2(2, char=6), place_object_2(3, char=7), SHOW_FRAME], 1))
    # Tags that are not drawn, named in code order; tags that change no
    # picture (ExportAssets, DefineFontAlignZones, CSMTextSettings,
    # SymbolClass, DefineBinaryData, DefineFontName, EnableTelemetry) are
    # not named; a filter, a blend mode and an action that are not run.
    quiet = [tag(56, u16(0)), tag(73, u16(1) + u8(0)), tag(74, u16(1) + bytes(10)), tag(76, u16(0)),
             tag(87, u16(3) + bytes(4)), tag(88, u16(1) + b"a\0b\0"), tag(93, u16(0))]
    drop_shadow = u8(1) + u8(0) + bytes(23)
    place_3 = tag(70, u8(0x02) + u8(0x03) + u16(1) + u16(1) + drop_shadow + u8(3))
    save("skipped_tags", movie([background(0, 0, 80), square, tag(14, u16(7) + bytes(8))] + quiet
                               + [tag(78, u16(1) + rect(0, 20, 0, 20)), tag(14, u16(8) + bytes(8)),
                                  tag(91, u16(9) + u8(0) + b"f\0"), do_action(get_url("http://example.org/")),
                                  place_3, SHOW_FRAME], 1))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)) + "/swf"
    os.makedirs(out, exist_ok=True)
    for make in (shapes, gradients, sprites, replace, stop, actions, buttons, fonts, bitmaps, morphs, as3_only, bad):
        make(out)


if __name__ == "__main__":
    main()
