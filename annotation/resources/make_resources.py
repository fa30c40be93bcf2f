#!/usr/bin/python3
"""Draws the annotation library's built-in pictures and writes them as
annotation/src/draw/resources_data.cpp (byte arrays linked into the library).

- 26 stamps: placeable Windows metafiles of outlined words in a double frame,
  all one filled polygon set (no text records, no wide pens); the outlines
  are the glyphs of Liberation Sans Bold as FreeType gives them through
  cairo (fonts-liberation, python3-cairo).
- the audio and video icons, active and inactive: small placeable metafiles.
- five 32 x 32 cursors of the automated editing.
- fifteen 16 x 16 icons of the media dialogs' buttons and status (icon
  resource form: a 16-colour DIB of twice the height, colour rows then the
  AND mask).
- the tool bar's image strip: 24 tiles of 16 x 15 in one 384 x 15 DIB of 16
  colours, on the button face's grey.
- device-independent bitmaps: the hotspot image (32 x 32, 16 colours), the
  locked-object icon (13 x 20, 16 colours), the point's default picture
  (25 x 25, 2 colours) and the pushpin's open and closed pictures (45 x 56,
  16 colours).

Run: annotation/resources/make_resources.py (or with --dump DIR to write
the pictures as files instead). The output is committed; the build does not
run this script.
"""
import math
import os
import struct
import sys

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "src", "draw", "resources_data.cpp")

RT_CURSOR, RT_BITMAP, RT_ICON, RT_RCDATA = 1, 2, 3, 10

STAMPS = [  # slot order; the resource numbers follow the library's table
    ("Approved", 26176, (0, 128, 0)), ("Assigned", 26177, (0, 0, 160)), ("Checked", 26179, (0, 128, 0)),
    ("Client Attorney\nPrivilege", 26180, (160, 0, 0)), ("Copy", 26178, (0, 0, 160)),
    ("Draft", 26181, (0, 0, 160)), ("Extended", 26182, (0, 0, 160)), ("Fax", 26183, (0, 0, 160)),
    ("Faxed", 26184, (0, 0, 160)), ("Important", 26185, (200, 0, 0)), ("Invoice", 26186, (0, 0, 160)),
    ("Notice", 26187, (0, 0, 160)), ("Official", 26188, (0, 0, 160)), ("On File", 26189, (0, 0, 160)),
    ("Paid", 26190, (0, 128, 0)), ("Passed", 26191, (0, 128, 0)), ("Pending", 26192, (160, 96, 0)),
    ("Processed", 26193, (0, 0, 160)), ("Received", 26194, (0, 0, 160)), ("Rejected", 26195, (200, 0, 0)),
    ("Release", 26196, (0, 128, 0)), ("Sent", 26197, (0, 0, 160)), ("Shipped", 26198, (0, 0, 160)),
    ("Top Secret", 26200, (200, 0, 0)), ("Urgent", 26201, (200, 0, 0)), ("Void", 26202, (200, 0, 0)),
]


class Wmf:
    """A placeable Windows metafile in logical units of the given size."""

    def __init__(self, width, height, inch=1440):
        self.w, self.h, self.inch = width, height, inch
        self.records = []
        self.slots = []       # object table: True where a slot is taken
        self.objects = 0      # the most slots ever taken at once
        self.record(0x020B, 0, 0)            # SetWindowOrg (y, x)
        self.record(0x020C, height, width)   # SetWindowExt (y, x)

    def record(self, fn, *words):
        self.records.append(struct.pack("<IH", 3 + len(words), fn) + struct.pack("<%dH" % len(words), *[v & 0xFFFF for v in words]))

    def obj(self, fn, *words):
        # a new object takes the lowest free slot of the player's table
        self.record(fn, *words)
        index = self.slots.index(False) if False in self.slots else len(self.slots)
        if index == len(self.slots):
            self.slots.append(True)
        self.slots[index] = True
        self.objects = max(self.objects, len(self.slots))
        self.record(0x012D, index)           # SelectObject
        return index

    def pen(self, style, width, rgb):
        r, g, b = rgb
        return self.obj(0x02FA, style, width, 0, r | g << 8, b)

    def brush(self, style, rgb):
        r, g, b = rgb
        return self.obj(0x02FC, style, r | g << 8, b, 0)

    def delete(self, index):
        self.record(0x01F0, index)
        self.slots[index] = False

    def poly_polygon(self, polys):
        counts = [len(p) for p in polys]
        words = [len(polys)] + counts + [v for p in polys for xy in p for v in xy]
        self.record(0x0538, *words)

    def polygon(self, pts):
        self.record(0x0324, len(pts), *[v for xy in pts for v in xy])

    def polyline(self, pts):
        self.record(0x0325, len(pts), *[v for xy in pts for v in xy])

    def round_rect(self, l, t, r, b, cw, ch):
        self.record(0x061C, ch, cw, b, r, t, l)

    def rectangle(self, l, t, r, b):
        self.record(0x041B, b, r, t, l)

    def ellipse(self, l, t, r, b):
        self.record(0x0418, b, r, t, l)

    def bytes(self):
        self.record(0x0000)                  # EOF
        body = b"".join(self.records)
        words = len(body) // 2 + 9
        biggest = max(len(r) // 2 for r in self.records)
        header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, self.objects, biggest, 0)
        place = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, self.w, self.h, self.inch, 0)
        check = 0
        for i in range(0, 20, 2):
            check ^= struct.unpack_from("<H", place, i)[0]
        return place[:20] + struct.pack("<H", check) + header + body


def outlines(text, size):
    """Glyph contours of the lines of text as integer polygons, with the box
    they take (y down, the first baseline at the ascent)."""
    surface = cairo.RecordingSurface(cairo.CONTENT_ALPHA, None)
    ctx = cairo.Context(surface)
    ctx.select_font_face("Liberation Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    ascent, descent = ctx.font_extents()[:2]
    lines = text.split("\n")
    widths = [ctx.text_extents(line).x_advance for line in lines]
    width = max(widths)
    for i, line in enumerate(lines):
        ctx.move_to((width - widths[i]) / 2, ascent + i * (ascent + descent))
        ctx.text_path(line)
    ctx.set_tolerance(0.4)
    polys, current = [], []
    for kind, pts in ctx.copy_path_flat():
        if kind == cairo.PATH_MOVE_TO:
            if len(current) > 2:
                polys.append(current)
            current = [(round(pts[0]), round(pts[1]))]
        elif kind == cairo.PATH_LINE_TO:
            p = (round(pts[0]), round(pts[1]))
            if p != current[-1]:
                current.append(p)
        elif kind == cairo.PATH_CLOSE_PATH:
            if len(current) > 2:
                polys.append(current)
            current = []
    if len(current) > 2:
        polys.append(current)
    return polys, width, len(lines) * (ascent + descent) - descent


def round_rect(l, t, r, b, rad, reverse=False):
    """The outline of a rounded rectangle as an integer polygon, clockwise on
    the screen (counter-clockwise when reversed)."""
    pts = []
    corners = [(r - rad, t + rad, -90), (r - rad, b - rad, 0), (l + rad, b - rad, 90), (l + rad, t + rad, 180)]
    for cx, cy, start in corners:
        for i in range(9):
            a = math.radians(start + i * 90 / 8)
            p = (round(cx + rad * math.cos(a)), round(cy + rad * math.sin(a)))
            if not pts or pts[-1] != p:
                pts.append(p)
    return pts[::-1] if reverse else pts


def ring(l, t, r, b, rad, width):
    return [round_rect(l, t, r, b, rad), round_rect(l + width, t + width, r - width, b - width, rad - width, True)]


def stamp(text, rgb):
    size = 160
    polys, tw, th = outlines(text, size)
    margin, frame = 70, 18
    w, h = int(tw + 2 * margin), int(th + 2 * margin)
    wmf = Wmf(w, h, inch=w * 96 // 288)        # about three inches wide at 96 pixels per inch
    wmf.record(0x0106, 2)                      # SetPolyFillMode WINDING
    wmf.pen(5, 0, (0, 0, 0))                   # PS_NULL: every part is a filled outline
    wmf.brush(0, rgb)
    # a double frame of two rings, then the words
    shapes = ring(frame // 2, frame // 2, w - frame // 2, h - frame // 2, 48, frame)
    shapes += ring(2 * frame + 4, 2 * frame + 4, w - 2 * frame - 4, h - 2 * frame - 4, 30, frame // 3)
    shapes += [[(x + margin, y + margin) for x, y in p] for p in polys]
    wmf.poly_polygon(shapes)
    return wmf.bytes()


def speaker(active):
    colour = (0, 0, 0) if active else (128, 128, 128)
    w = 14982 // 100 if active else 7813 // 100  # the inactive icon is drawn narrowed
    wmf = Wmf(w, 120, inch=1000)
    wmf.pen(0, 4, colour)
    wmf.brush(0, colour)
    wmf.polygon([(8, 44), (30, 44), (58, 16), (58, 104), (30, 76), (8, 76)])
    if active:
        wmf.brush(1, (0, 0, 0))
        for r in (22, 40, 58):
            pts = [(58 + round(r * math.cos(a / 10)), 60 + round(r * math.sin(a / 10))) for a in range(-8, 9)]
            wmf.polyline(pts)
    return wmf.bytes()


def speaker_hit():
    # where the narrowed audio icon answers a click: the speaker in black
    wmf = Wmf(7813 // 100, 120, inch=1000)
    wmf.pen(0, 4, (0, 0, 0))
    wmf.brush(0, (0, 0, 0))
    wmf.polygon([(8, 44), (30, 44), (58, 16), (58, 104), (30, 76), (8, 76)])
    return wmf.bytes()


def camera(active):
    colour = (0, 0, 0) if active else (128, 128, 128)
    wmf = Wmf(150, 100, inch=1000)
    wmf.pen(0, 4, colour)
    wmf.brush(0 if active else 1, colour)
    wmf.round_rect(6, 22, 100, 90, 14, 14)
    wmf.polygon([(104, 56), (144, 28), (144, 84)])
    wmf.ellipse(16, 4, 44, 24)
    wmf.ellipse(54, 4, 82, 24)
    return wmf.bytes()


def dib(width, height, bits, palette, pixels):
    """A packed device-independent bitmap (header, colour table, bottom-up
    rows) from rows of palette indices, top row first."""
    stride = (width * bits + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, stride * height, 2835, 2835,
                         len(palette), 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    data = bytearray()
    for row in reversed(pixels):
        acc, n, line = 0, 0, bytearray()
        for v in row:
            acc = acc << bits | v
            n += bits
            if n == 8:
                line.append(acc)
                acc, n = 0, 0
        if n:
            line.append(acc << (8 - n))
        line.extend(b"\0" * (stride - len(line)))
        data += line
    return header + table + bytes(data)


VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
       (0, 255, 255), (255, 255, 255)]
WHITE, BLACK, GRAY, SILVER, RED, YELLOW, BLUE, DARKBLUE = 15, 0, 8, 7, 9, 11, 12, 4


def canvas(w, h, fill=WHITE):
    return [[fill] * w for _ in range(h)]


def hotspot():
    # a target: rings around a dot, a dashed frame
    img = canvas(32, 32)
    for y in range(32):
        for x in range(32):
            d = math.hypot(x - 15.5, y - 15.5)
            if d < 3.5 or 6.5 < d < 8.5 or 11.5 < d < 13.5:
                img[y][x] = RED
            if (x in (0, 31) or y in (0, 31)) and (x + y) % 4 < 2:
                img[y][x] = BLUE
    return dib(32, 32, 4, VGA, img)


def lock():
    img = canvas(13, 20)
    for y in range(9):          # the shackle
        for x in range(13):
            d = math.hypot(x - 6, (y - 8) * 1.0)
            if 3.2 < d < 5.6 and y < 9:
                img[y][x] = GRAY
    for y in range(8, 20):      # the body
        for x in range(13):
            img[y][x] = YELLOW if 0 < x < 12 and 8 < y < 19 else BLACK
    for y in range(12, 16):     # the keyhole
        img[y][6] = BLACK
    return dib(13, 20, 4, VGA, img)


def point_picture():
    img = canvas(25, 25, 0)     # index 0 white, 1 black in this table
    for i in range(25):
        img[12][i] = img[i][12] = 1
    for y in range(25):
        for x in range(25):
            if 7.5 < math.hypot(x - 12, y - 12) < 9:
                img[y][x] = 1
    return dib(25, 25, 1, [(255, 255, 255), (0, 0, 0)], img)


def pushpin(open_):
    img = canvas(45, 56)
    if open_:
        # a note sheet with lines of text and a pin
        for y in range(6, 56):
            for x in range(4, 43):
                img[y][x] = BLACK if x in (4, 42) or y in (6, 55) else YELLOW
        for y in range(16, 52, 6):
            for x in range(9, 38):
                img[y][x] = GRAY
    # the pin head and needle
    for y in range(0, 14):
        for x in range(45):
            if math.hypot(x - 22, y - 6) < 6:
                img[y][x] = RED
    for y in range(12, 30 if not open_ else 20):
        img[y][22] = DARKBLUE
    return dib(45, 56, 4, VGA, img)


def cursor(shape, hot):
    """A 32 x 32 cursor: hot spot x and y (16 bits each), then the AND and
    the XOR plane (1 bit per pixel, 4 bytes a row, top row first). `shape`
    maps (x, y) to 'b' black, 'w' white or None (transparent)."""
    and_plane, xor_plane = bytearray(), bytearray()
    for y in range(32):
        a = x_ = 0
        for x in range(32):
            c = shape(x, y)
            a = a << 1 | (1 if c is None else 0)
            x_ = x_ << 1 | (1 if c == "w" else 0)
        and_plane += struct.pack(">I", a)
        xor_plane += struct.pack(">I", x_)
    return struct.pack("<HH", *hot) + bytes(and_plane) + bytes(xor_plane)


def outlined(inside):
    """Black inside, a white rim around it."""
    def shape(x, y):
        if inside(x, y):
            return "b"
        if any(inside(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
            return "w"
        return None
    return shape


def cross(x, y):            # drawing: a thin cross
    return (x == 15 and 4 <= y <= 26) or (y == 15 and 4 <= x <= 26)


def sizing(x, y):           # a handle: a diagonal double arrow
    d = x - y
    on_shaft = abs(d) <= 1 and 6 <= x <= 25
    heads = (x + y <= 14 and x >= 4 and y >= 4) or (x + y >= 48 and x <= 27 and y <= 27)
    return on_shaft or (heads and abs(d) <= 6)


def hand(x, y):             # run mode: a pointing finger
    finger = 13 <= x <= 16 and 2 <= y <= 16
    palm = 9 <= x <= 24 and 14 <= y <= 27 and not (x >= 23 and y <= 15)
    return finger or palm


def move(x, y):             # the body of a selected object: four arrows
    shaft = (x == 15 and 3 <= y <= 27) or (y == 15 and 3 <= x <= 27)
    head = (abs(x - 15) < 4 - abs(y - 4) and 2 <= y <= 6) or (abs(x - 15) < 4 - abs(y - 26) and 24 <= y <= 28) or \
           (abs(y - 15) < 4 - abs(x - 4) and 2 <= x <= 6) or (abs(y - 15) < 4 - abs(x - 26) and 24 <= x <= 28)
    return shaft or head


def pick(x, y):             # an object that is not selected: an arrow
    return 2 <= y <= 20 and 2 <= x <= 2 + (y - 2) * 0.6 or (x - 6) >= 0 and abs((y - 18) - (x - 6) * 1.5) < 2 and x <= 11


def icon(pixels):
    """An icon resource from 16 rows of 16 palette indices or None (the
    screen shows through): header of twice the height, 16-colour table,
    XOR rows then AND rows, both bottom-up."""
    size = 16
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, 0, 0, 0, 16, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
    xor, mask = bytearray(), bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for x in range(0, size, 2):
            a, b = row[x], row[x + 1]
            line.append((0 if a is None else a) << 4 | (0 if b is None else b))
        xor += line
        bits = 0
        for v in row:
            bits = bits << 1 | (1 if v is None else 0)
        mask += struct.pack(">H", bits) + b"\0\0"
    return header + table + bytes(xor) + bytes(mask)


def glyph(inside, colour=BLACK):
    """16 x 16 icon rows: the colour where inside(x, y), else transparent."""
    return [[colour if inside(x, y) else None for x in range(16)] for y in range(16)]


def tri_right(x0, x1, y0, y1):
    mid, half = (y0 + y1) / 2, (y1 - y0) / 2
    return lambda x, y: x0 <= x <= x1 and abs(y - mid) <= half * (x1 - x) / max(1, x1 - x0) + 0.01


def tri_left(x0, x1, y0, y1):
    mid, half = (y0 + y1) / 2, (y1 - y0) / 2
    return lambda x, y: x0 <= x <= x1 and abs(y - mid) <= half * (x - x0) / max(1, x1 - x0) + 0.01


def box(x0, x1, y0, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def any_of(*fs):
    return lambda x, y: any(f(x, y) for f in fs)


def disc(colour):
    rows = glyph(lambda x, y: math.hypot(x - 7.5, y - 7.5) < 6.5, colour)
    for y in range(16):
        for x in range(16):
            if rows[y][x] is not None and 5.5 < math.hypot(x - 7.5, y - 7.5):
                rows[y][x] = BLACK
    return rows


MEDIA_ICONS = [  # 26150 on
    ("stop", glyph(box(3, 12, 3, 12))),
    ("pause", glyph(any_of(box(3, 6, 2, 13), box(9, 12, 2, 13)))),
    ("record", glyph(lambda x, y: math.hypot(x - 7.5, y - 7.5) < 5.5, RED)),
    ("play", glyph(tri_right(4, 12, 2, 13))),
    ("to selection start", glyph(any_of(box(2, 3, 2, 13), tri_left(5, 13, 2, 13)))),
    ("rewind", glyph(any_of(tri_left(1, 7, 3, 12), tri_left(8, 14, 3, 12)))),
    ("forward", glyph(any_of(tri_right(1, 7, 3, 12), tri_right(8, 14, 3, 12)))),
    ("set selection end", glyph(any_of(box(9, 11, 2, 13), box(5, 10, 2, 3), box(5, 10, 12, 13)), DARKBLUE)),
    ("to selection end", glyph(any_of(tri_right(2, 10, 2, 13), box(12, 13, 2, 13)))),
    ("set selection start", glyph(any_of(box(4, 6, 2, 13), box(5, 10, 2, 3), box(5, 10, 12, 13)), DARKBLUE)),
    ("next frame", glyph(any_of(tri_right(3, 9, 3, 12), box(11, 12, 3, 12)))),
    ("previous frame", glyph(any_of(box(3, 4, 3, 12), tri_left(6, 12, 3, 12)))),
    ("status: busy", disc(RED)),
    ("status: idle", disc(GRAY)),
    ("status: playing", disc(10)),  # bright green
]


def tool_strip():
    """The tool bar's 24 tiles (select, line, rect, ellipse, polyline,
    polygon, pointer, freehand, hilite, redact, text, note, stamp, rubber
    stamp, hotspot, freehand hotspot, button, point, audio, video, ruler,
    cross product, protractor, pushpin), 16 x 15 each on silver."""
    w, h = 16, 15
    img = canvas(24 * w, h, SILVER)

    def put(i, x, y, c=BLACK):
        if 0 <= x < w and 0 <= y < h:
            img[y][i * w + x] = c

    def line(i, x0, y0, x1, y1, c=BLACK):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for k in range(n + 1):
            put(i, round(x0 + (x1 - x0) * k / n), round(y0 + (y1 - y0) * k / n), c)

    def rect(i, x0, y0, x1, y1, c=BLACK, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if x in (x0, x1) or y in (y0, y1):
                    put(i, x, y, c)
                elif fill is not None:
                    put(i, x, y, fill)

    def ellipse(i, cx, cy, rx, ry, c=BLACK, fill=None):
        for y in range(h):
            for x in range(w):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if abs(math.sqrt(d) - 1) < 0.5 / min(rx, ry) + 0.08:
                    put(i, x, y, c)
                elif d < 1 and fill is not None:
                    put(i, x, y, fill)

    def poly(i, pts, c=BLACK, closed=False):
        for a, b in zip(pts, pts[1:] + (pts[:1] if closed else [])):
            line(i, *a, *b, c)

    # 0 select: an arrow
    for y in range(2, 12):
        for x in range(4, 4 + (y - 2) * 2 // 3 + 1):
            put(0, x, y, BLACK if x in (4, 4 + (y - 2) * 2 // 3) or y == 11 else WHITE)
    line(0, 8, 11, 10, 13)
    line(1, 2, 12, 13, 2)                                   # 1 line
    rect(2, 2, 3, 13, 11)                                   # 2 rect
    ellipse(3, 7.5, 7, 6, 5)                                # 3 ellipse
    poly(4, [(2, 12), (5, 3), (9, 10), (13, 2)])            # 4 polyline
    poly(5, [(2, 12), (5, 3), (12, 4), (13, 12)], closed=True)  # 5 polygon
    line(6, 2, 12, 12, 2)                                   # 6 pointer: a line with a head
    poly(6, [(7, 2), (12, 2), (12, 7)])
    for x in range(2, 14):                                  # 7 freehand: a wave
        put(7, x, round(7 + 4 * math.sin((x - 2) / 2)))
    rect(8, 2, 4, 13, 10, YELLOW, YELLOW)                   # 8 hilite
    line(8, 4, 7, 11, 7)
    rect(9, 2, 4, 13, 10, BLACK, BLACK)                     # 9 redact
    for (x0, y0, x1, y1) in ((3, 2, 12, 2), (7, 2, 7, 12), (5, 12, 9, 12)):  # 10 text: a T
        line(10, x0, y0, x1, y1)
    line(10, 8, 3, 8, 12)
    rect(11, 2, 2, 13, 12, BLACK, YELLOW)                   # 11 note
    for y in (5, 8):
        line(11, 4, y, 11, y, GRAY)
    rect(12, 1, 4, 14, 10, RED)                             # 12 stamp: a framed word
    rect(12, 3, 6, 12, 8, RED)
    rect(13, 5, 1, 10, 6, DARKBLUE, DARKBLUE)               # 13 rubber stamp
    rect(13, 2, 7, 13, 11, DARKBLUE, BLUE)
    line(13, 2, 13, 13, 13, RED)
    rect(14, 2, 3, 13, 11, BLUE)                            # 14 hotspot: a dashed frame with a dot
    for x in range(3, 13, 2):
        put(14, x, 3, SILVER), put(14, x, 11, SILVER)
    rect(14, 6, 6, 9, 8, RED, RED)
    poly(15, [(2, 11), (4, 3), (9, 2), (13, 7), (10, 12)], BLUE, closed=True)  # 15 freehand hotspot
    rect(15, 6, 6, 8, 8, RED, RED)
    rect(16, 1, 3, 14, 11, BLACK, WHITE)                    # 16 button: raised face
    line(16, 2, 10, 13, 10, GRAY)
    line(16, 13, 4, 13, 10, GRAY)
    line(16, 5, 7, 10, 7)
    ellipse(17, 7.5, 7, 4, 4)                               # 17 point: a cross in a ring
    line(17, 7, 1, 7, 13)
    line(17, 1, 7, 14, 7)
    poly(18, [(2, 5), (5, 5), (9, 1), (9, 13), (5, 9), (2, 9)], closed=True)  # 18 audio: a speaker
    line(18, 11, 4, 12, 7)
    line(18, 12, 7, 11, 10)
    rect(19, 1, 4, 10, 11, BLACK, GRAY)                     # 19 video: a camera
    poly(19, [(11, 7), (14, 4), (14, 11)], closed=True)
    rect(20, 1, 5, 14, 9, BLACK, YELLOW)                    # 20 ruler with ticks
    for x in range(3, 14, 2):
        line(20, x, 5, x, 6 + (x % 4 == 3))
    line(21, 2, 7, 13, 7)                                   # 21 cross product
    line(21, 7, 2, 7, 12)
    for x, y in ((2, 6), (2, 8), (13, 6), (13, 8), (6, 2), (8, 2), (6, 12), (8, 12)):
        put(21, x, y)
    line(22, 2, 12, 13, 12)                                 # 22 protractor: two arms and an arc
    line(22, 2, 12, 10, 3)
    for a in range(0, 50, 6):
        put(22, round(2 + 7 * math.cos(math.radians(a))), round(12 - 7 * math.sin(math.radians(a))), RED)
    ellipse(23, 7.5, 4, 3, 3, RED, RED)                     # 23 pushpin
    line(23, 7, 7, 7, 13, DARKBLUE)
    return dib(24 * w, h, 4, VGA, img)


def main():
    resources = []
    for text, number, rgb in STAMPS:
        resources.append((number, RT_RCDATA, stamp(text, rgb), "stamp " + text.replace("\n", " ")))
    resources += [
        (26170, RT_RCDATA, speaker(True), "audio icon, active"),
        (26171, RT_RCDATA, speaker(False), "audio icon, inactive"),
        (26173, RT_RCDATA, camera(True), "video icon, active"),
        (26174, RT_RCDATA, camera(False), "video icon, inactive"),
        (26172, RT_RCDATA, speaker_hit(), "audio icon hit shape"),
        (26175, RT_RCDATA, camera(True), "video icon hit shape"),
        (26103, RT_BITMAP, hotspot(), "hotspot image"),
        (26105, RT_BITMAP, lock(), "locked-object icon"),
        (26106, RT_BITMAP, point_picture(), "point picture"),
        (26101, RT_BITMAP, pushpin(True), "pushpin, open"),
        (26102, RT_BITMAP, pushpin(False), "pushpin, closed"),
        (26120, RT_CURSOR, cursor(outlined(cross), (15, 15)), "cursor: drawing tool"),
        (26121, RT_CURSOR, cursor(outlined(sizing), (15, 15)), "cursor: over a handle"),
        (26122, RT_CURSOR, cursor(outlined(hand), (14, 2)), "cursor: run mode, over an active object"),
        (26123, RT_CURSOR, cursor(outlined(move), (15, 15)), "cursor: over a selected object"),
        (26124, RT_CURSOR, cursor(outlined(pick), (2, 2)), "cursor: over an object not selected"),
    ]
    resources.append((26104, RT_BITMAP, tool_strip(), "tool bar image strip"))
    for i, (what, rows) in enumerate(MEDIA_ICONS):
        resources.append((26150 + i, RT_ICON, icon(rows), "media icon: " + what))
    out = ["// Written by annotation/resources/make_resources.py; do not edit.",
           "#include \"resources.h\"", "", "namespace yx::ann {", "namespace {", ""]
    for number, kind, data, what in resources:
        out.append("// %s" % what)
        out.append("const uint8_t k%d[%d] = {" % (number, len(data)))
        for i in range(0, len(data), 24):
            out.append("    " + ", ".join("%d" % b for b in data[i:i + 24]) + ",")
        out.append("};")
    out += ["", "} // namespace", "", "const Resource kResources[] = {"]
    for number, kind, data, what in resources:
        out.append("    {%d, %d, k%d, sizeof k%d}," % (number, kind, number, number))
    out += ["};", "const size_t kResourceCount = sizeof kResources / sizeof kResources[0];", "",
            "} // namespace yx::ann", ""]
    if len(sys.argv) > 2 and sys.argv[1] == "--dump":  # the pictures as files, to look at
        for number, kind, data, what in resources:
            name = "%d.%s" % (number, {RT_RCDATA: "wmf", RT_BITMAP: "dib", RT_CURSOR: "cur", RT_ICON: "icon"}[kind])
            with open(os.path.join(sys.argv[2], name), "wb") as f:
                f.write(data)
        return
    with open(OUT, "w") as f:
        f.write("\n".join(out))
    print("%d resources, %d bytes" % (len(resources), sum(len(r[2]) for r in resources)), file=sys.stderr)


if __name__ == "__main__":
    main()
