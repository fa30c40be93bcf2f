#!/usr/bin/env python3
"""Test-side writer of R13/R14 DWG files, made from the published file
layout (file header and section locators, sentinels, the bit-coded header
variables, classes, objects and the object map with modular numbers). It
shares nothing with the plug-in's reader.

    dwg_writer.py DIR [SEED]   writes the fixtures into DIR (and the fuzz seed)
    dwg_writer.py --many N FILE   N entities for timing
"""
import struct
import sys

SENTINEL_FILE = bytes.fromhex("95A04E2899821AE55E41E05F9D3A4D00")
SENTINEL_HEADER = bytes.fromhex("CF7B1F23FDDE38A95F7C68B84E6D335F")
SENTINEL_HEADER_END = bytes.fromhex("3084E0DC0221C756A08397 47B192CCA0".replace(" ", ""))
SENTINEL_CLASSES = bytes.fromhex("8DA1C4B8C4A9F8C5C0DCF45FE7CFB68A")
SENTINEL_CLASSES_END = bytes.fromhex("725E3B473B56073A3F230BA018304975")


def crc8(data, seed=0xC0C1):
    # the file's 16-bit check; the reader never compares it, but the files are written whole
    v = seed
    for b in data:
        v ^= b
        for _ in range(8):
            v = (v >> 1) ^ 0xA001 if v & 1 else v >> 1
    return v & 0xFFFF


class Bits:
    def __init__(self):
        self.v = []

    def raw(self, value, n):
        for i in range(n - 1, -1, -1):
            self.v.append((value >> i) & 1)

    def b(self, x):
        self.raw(1 if x else 0, 1)

    def bb(self, x):
        self.raw(x, 2)

    def rc(self, x):
        self.raw(x & 0xFF, 8)

    def rs(self, x):
        x &= 0xFFFF
        self.rc(x & 0xFF)
        self.rc(x >> 8)

    def rl(self, x):
        x &= 0xFFFFFFFF
        self.rs(x & 0xFFFF)
        self.rs(x >> 16)

    def rd(self, x):
        for c in struct.pack("<d", x):
            self.rc(c)

    def bs(self, x):
        x &= 0xFFFF
        if x == 0:
            self.bb(2)
        elif x == 256:
            self.bb(3)
        elif x < 256:
            self.bb(1)
            self.rc(x)
        else:
            self.bb(0)
            self.rs(x)

    def bl(self, x):
        x &= 0xFFFFFFFF
        if x == 0:
            self.bb(2)
        elif x < 256:
            self.bb(1)
            self.rc(x)
        else:
            self.bb(0)
            self.rl(x)

    def bd(self, x):
        if x == 1.0:
            self.bb(1)
        elif x == 0.0:
            self.bb(2)
        else:
            self.bb(0)
            self.rd(x)

    def p2rd(self, p):
        self.rd(p[0])
        self.rd(p[1])

    def p2bd(self, p):
        self.bd(p[0])
        self.bd(p[1])

    def p3bd(self, p):
        self.bd(p[0])
        self.bd(p[1])
        self.bd(p[2] if len(p) > 2 else 0.0)

    def h(self, code, value):
        bs = []
        while value:
            bs.insert(0, value & 0xFF)
            value >>= 8
        self.rc((code << 4) | len(bs))
        for x in bs:
            self.rc(x)

    def t(self, s):
        data = s.encode("latin-1")
        self.bs(len(data))
        for c in data:
            self.rc(c)

    def tobytes(self):
        v = self.v + [0] * (-len(self.v) % 8)
        return bytes(int("".join(map(str, v[i:i + 8])), 2) for i in range(0, len(v), 8))


# The header variables as the published list has them, as (count, kind)
# runs; the model-space extents are the second and third points of the
# 3BD run that follows the second single handle (EXTMIN, EXTMAX).
HEADER_RUNS = [(4, "BD"), (4, "T"), (2, "BL"), (1, "BS"), (1, "H"), (26, "B"), (31, "BS"), (21, "BD"), (1, "T"),
               (8, "BL"), (1, "BS"), (6, "H"), (3, "3BD"), (2, "2RD"), (1, "BD"), (3, "3BD"), (1, "H"), (3, "3BD"),
               (2, "2RD"), (1, "BD"), (3, "3BD"), (1, "H"), (11, "B"), (1, "RC"), (1, "RC"), (1, "B"), (1, "B"),
               (1, "RC"), (1, "RC"), (1, "RC"), (1, "B"), (1, "RC"), (1, "RC"), (1, "RC"), (1, "RC"), (6, "BS"),
               (1, "H"), (17, "BD"), (5, "T"), (3, "BS"), (18, "H")]


def header_vars(extmin, extmax):
    w = Bits()
    n = 0
    for count, kind in HEADER_RUNS:
        for _ in range(count):
            n += 1
            if kind == "BD":
                w.bd(1.0 if n <= 4 else 0.5)
            elif kind == "T":
                w.t("")
            elif kind == "BL":
                w.bl(24)
            elif kind == "BS":
                w.bs(300)
            elif kind == "H":
                w.h(5, 0x12)
            elif kind == "B":
                w.b(n & 1)
            elif kind == "3BD":
                w.p3bd(extmin if n == 118 else extmax if n == 119 else (2.5, 3.5, 0.0))
            elif kind == "2RD":
                w.p2rd((12.0, 9.0))
            elif kind == "RC":
                w.rc(7)
    assert n == 199
    return w.tobytes()


def section(start, data, end):
    body = struct.pack("<I", len(data)) + data
    return start + body + struct.pack("<H", crc8(body)) + end


def modular(value, signed):
    out = []
    neg = signed and value < 0
    value = abs(value)
    while True:
        last_limit = 0x40 if signed else 0x80
        if value < last_limit:
            out.append(value | (0x40 if neg else 0))
            return bytes(out)
        out.append(0x80 | (value & 0x7F))
        value >>= 7


class Dwg:
    def __init__(self, version="AC1014", locators=5):
        self.version = version
        self.locators = locators
        self.objects = []  # (handle, raw bytes of the object or a function of nothing)
        self.classes = []  # (number, dxf name)
        self.extents = ((0.0, 0.0, 0.0), (100.0, 50.0, 0.0))

    def add(self, handle, data, big=False):
        self.objects.append((handle, data, big))

    # ---- objects ------------------------------------------------------------------
    @staticmethod
    def _start(w, type_, handle, eed):
        w.bs(type_)
        w.h(0, handle)
        for app, items in eed:
            w.bs(len(items))
            w.h(5, app)
            for c in items:
                w.rc(c)
        w.bs(0)

    def entity(self, type_, handle, layer, own, own_handles=None, color=256, mode=2, owner=0, nolinks=True,
               next_=0, prev=0, reactors=(), eed=(), bylayerlt=True, graphic=b""):
        w = Bits()
        self._start(w, type_, handle, eed)
        w.b(1 if graphic else 0)
        if graphic:
            w.rl(len(graphic))
            for c in graphic:
                w.rc(c)
        w.rl(0)  # size in bits (not needed by readers that follow the fields)
        w.bb(mode)
        w.bl(len(reactors))
        w.b(bylayerlt)
        w.b(nolinks)
        w.bs(color)
        w.bd(1.0)
        w.bs(0)
        own(w)
        if mode == 0:
            w.h(4, owner)
        for r in reactors:
            w.h(4, r)
        w.h(3, 0)
        w.h(5, layer)
        if not bylayerlt:
            w.h(5, 0x14)
        if not nolinks:
            w.h(4, prev)
            w.h(4, next_)
        if own_handles:
            own_handles(w)
        self.add(handle, w.tobytes())

    def table(self, type_, handle, own, reactors=()):
        w = Bits()
        self._start(w, type_, handle, ())
        w.rl(0)
        w.bl(len(reactors))
        own(w, reactors)
        self.add(handle, w.tobytes())

    def block_control(self, handle, headers, model=0, paper=0):
        def own(w, _):
            w.bs(len(headers))
            w.h(4, 1)
            w.h(3, 0)
            for x in headers:
                w.h(2, x)
            w.h(3, model)
            w.h(3, paper)
        self.table(48, handle, own)

    def layer_control(self, handle, layers):
        def own(w, _):
            w.bs(len(layers))
            w.h(4, 1)
            w.h(3, 0)
            for x in layers:
                w.h(2, x)
        self.table(50, handle, own)

    def layer(self, handle, name, color, control, reactors=()):
        def own(w, rs):
            w.t(name)
            w.b(0)
            w.bs(0)
            w.b(0)
            w.b(0)  # frozen
            w.b(1)  # on
            w.b(0)
            w.b(0)  # locked
            w.bs(color)
            w.h(4, control)
            for r in rs:
                w.h(4, r)
            w.h(3, 0)
            w.h(5, 0)
            w.h(5, 0x14)
        self.table(51, handle, own, reactors)

    def block_header(self, handle, name, base, block_entity, first, last, endblk, control, xref=False):
        def own(w, _):
            w.t(name)
            w.b(0)
            w.bs(0)
            w.b(0)
            w.b(name.startswith("*"))
            w.b(0)
            w.b(xref)
            w.b(0)
            w.p3bd(base)
            w.t("")
            w.h(4, control)
            w.h(3, 0)
            w.h(5, 0)
            w.h(3, block_entity)
            if not xref:
                w.h(4, first)
                w.h(4, last)
            w.h(3, endblk)
        self.table(49, handle, own)

    # ---- file -------------------------------------------------------------------------
    def build(self):
        head_len = 25 + 9 * self.locators + 2 + 16
        hv = section(SENTINEL_HEADER, header_vars(*self.extents), SENTINEL_HEADER_END)
        cl = Bits()
        for number, dxf in self.classes:
            cl.bs(number)
            cl.bs(0)
            cl.t("ObjectDBX Classes")
            cl.t("Acdb" + dxf.title())
            cl.t(dxf)
            cl.b(0)
            cl.bs(0x1F2)
        cls = section(SENTINEL_CLASSES, cl.tobytes(), SENTINEL_CLASSES_END)
        body = bytearray()
        hv_at = head_len
        cls_at = hv_at + len(hv)
        obj_at = cls_at + len(cls)
        placed = []
        at = obj_at
        for handle, data, big in self.objects:
            size = len(data)
            if size < 0x8000:
                ms = struct.pack("<H", size)
            else:
                ms = struct.pack("<HH", (size & 0x7FFF) | 0x8000, size >> 15)
            blob = ms + data + struct.pack("<H", crc8(data))
            placed.append((handle, at))
            body += blob
            at += len(blob)
        map_at = at
        mp = bytearray()
        placed.sort()
        chunk = bytearray()
        last_h = last_l = 0
        for handle, loc in placed:
            pair = modular(handle - last_h, False) + modular(loc - last_l, True)
            if len(chunk) + len(pair) > 2030:
                mp += struct.pack(">H", len(chunk) + 2) + chunk + struct.pack(">H", crc8(chunk))
                chunk = bytearray()
                last_h = last_l = 0
                pair = modular(handle, False) + modular(loc, True)
            chunk += pair
            last_h, last_l = handle, loc
        if chunk:
            mp += struct.pack(">H", len(chunk) + 2) + chunk + struct.pack(">H", crc8(chunk))
        mp += struct.pack(">H", 2) + struct.pack(">H", crc8(b""))
        locs = [(hv_at, len(hv)), (cls_at, len(cls)), (map_at, len(mp))]
        while len(locs) < self.locators:
            locs.append((0, 0))
        head = self.version.encode() + bytes([0, 0, 0, 0, 0, 15, 1, 0, 0, 0, 0, 0, 0, 30, 0])
        head += struct.pack("<I", self.locators)
        for i, (o, s) in enumerate(locs):
            head += struct.pack("<BII", i, o, s)
        head += struct.pack("<H", crc8(head)) + SENTINEL_FILE
        assert len(head) == head_len
        return bytes(head + hv + cls + body + mp)


# ---- fixtures ---------------------------------------------------------------------------
def common_tables(d, layers, blocks):
    """Handles 1 block control, 2 layer control; layers [(handle, name, colour)]."""
    d.block_control(1, blocks)
    d.layer_control(2, [h for h, _, _ in layers])
    for h, name, color in layers:
        d.layer(h, name, color, 2)


def everything(version="AC1014", big_object=True):
    d = Dwg(version)
    d.extents = ((-5.0, -5.0, 200000.0), (120.0, 80.0, 0.0))
    d.classes = [(500, "ACDBDICTIONARYWDFLT"), (501, "lwpolyline")]
    L0, RED, HID = 0x10, 0x11, 0x12
    # the insert comes first in the map: its block follows (a forward reference)
    d.entity(7, 0x30, L0, lambda w: (w.p3bd((10, 10, 0)), w.bd(1.0), w.bd(2.0), w.bd(1.0), w.bd(0.0),
                                     w.p3bd((0, 0, 1)), w.b(0)), lambda w: w.h(5, 0x40))
    common_tables(d, [(L0, "0", 7), (RED, "RED", 1), (HID, "HID", -3)], [0x40, 0x50, 0x70])
    # block B: base (1, 1, 0); a line and a circle linked by next-entity
    d.block_header(0x40, "B", (1, 1, 0), 0x41, 0x42, 0x43, 0x44, 1)
    d.entity(4, 0x41, L0, lambda w: w.t("B"), mode=0, owner=0x40)
    d.entity(19, 0x42, L0, lambda w: (w.p3bd((0, 0, 0)), w.p3bd((4, 0, 0)), w.bd(0.0), w.p3bd((0, 0, 1))),
             color=0, mode=0, owner=0x40, nolinks=False, next_=0x43)
    d.entity(18, 0x43, RED, lambda w: (w.p3bd((2, 2, 0)), w.bd(1.5), w.bd(0.0), w.p3bd((0, 0, 1))),
             color=0, mode=0, owner=0x40, nolinks=False, prev=0x42, next_=0x42)
    d.entity(5, 0x44, L0, lambda w: None, mode=0, owner=0x40)
    # the dimension's anonymous block *D1 with one line
    d.block_header(0x50, "*D1", (0, 0, 0), 0x51, 0x52, 0x52, 0x53, 1)
    d.entity(4, 0x51, L0, lambda w: w.t("*D1"), mode=0, owner=0x50)
    d.entity(19, 0x52, L0, lambda w: (w.p3bd((0, 0, 0)), w.p3bd((0, 3, 0)), w.bd(0.0), w.p3bd((0, 0, 1))),
             mode=0, owner=0x50)
    d.entity(5, 0x53, L0, lambda w: None, mode=0, owner=0x50)
    # an external reference: no entities walked
    d.block_header(0x70, "XREF", (0, 0, 0), 0x71, 0, 0, 0x72, 1, xref=True)
    d.entity(4, 0x71, L0, lambda w: w.t("XREF"), mode=0, owner=0x70)
    # model space
    d.entity(8, 0x31, RED, lambda w: (w.p3bd((50, 0, 0)), w.bd(1.0), w.bd(1.0), w.bd(1.0), w.bd(0.5),
                                      w.p3bd((0, 0, 1)), w.b(0), w.bs(3), w.bs(2), w.bd(5.0), w.bd(7.0)),
             lambda w: w.h(5, 0x40), color=3)
    d.entity(8, 0x32, L0, lambda w: (w.p3bd((0, 0, 0)), w.bd(1.0), w.bd(1.0), w.bd(1.0), w.bd(0.0),
                                     w.p3bd((0, 0, 1)), w.b(0), w.bs(3), w.bs(0), w.bd(5.0), w.bd(7.0)),
             lambda w: w.h(5, 0x40))
    d.entity(19, 0x100, L0, lambda w: (w.p3bd((1, 2, 3)), w.p3bd((4, 5, 6)), w.bd(0.0), w.p3bd((0, 0, 1))),
             color=5, eed=[(0x12, [70, 1, 0, 2, 9, 40] + [0] * 8 + [0, 3, 30, 0, 65, 66, 67])])
    d.entity(19, 0x101, L0, lambda w: (w.p3bd((0, 0, 0)), w.p3bd((1, 1, 0)), w.bd(0.0), w.p3bd((0, 0, 1))), color=0)
    d.entity(19, 0x102, RED, lambda w: (w.p3bd((0, 0, 0)), w.p3bd((1, 1, 0)), w.bd(0.0), w.p3bd((0, 0, 1))), color=0)
    d.entity(19, 0x103, HID, lambda w: (w.p3bd((0, 0, 0)), w.p3bd((2, 1, 0)), w.bd(0.0), w.p3bd((0, 0, 1))))
    d.entity(18, 0x104, RED, lambda w: (w.p3bd((30, 30, 0)), w.bd(5.0), w.bd(0.0), w.p3bd((0, 0, 1))),
             graphic=bytes(range(40)))
    d.entity(17, 0x105, L0, lambda w: (w.p3bd((40, 40, 0)), w.bd(3.0), w.bd(0.0), w.p3bd((0, 0, 1)),
                                       w.bd(5.23598775598), w.bd(0.52359877559)), color=1)
    d.entity(27, 0x106, L0, lambda w: (w.p3bd((7, 8, 0)), w.bd(0.0), w.p3bd((0, 0, 1)), w.bd(0.0)), color=2)
    d.entity(28, 0x107, L0, lambda w: (w.p3bd((0, 0, 0)), w.p3bd((1, 0, 0)), w.p3bd((1, 1, 1)), w.p3bd((0, 1, 1)),
                                       w.bs(0)), color=4)
    for t, h in ((31, 0x108), (32, 0x109)):
        d.entity(t, h, L0, lambda w: (w.bd(0.0), w.bd(2.0), w.p2rd((0, 0)), w.p2rd((1, 0)), w.p2rd((0, 1)),
                                      w.p2rd((1, 1)), w.p3bd((0, 0, 1))), color=6)
    d.entity(35, 0x10A, L0, lambda w: (w.p3bd((60, 60, 0)), w.p3bd((0, 8, 0)), w.p3bd((0, 0, 1)), w.bd(0.5),
                                       w.bd(0.0), w.rd(6.283185307179586) if False else w.bd(6.283185307179586)))
    d.entity(35, 0x10B, L0, lambda w: (w.p3bd((60, 60, 0)), w.p3bd((8, 0, 0)), w.p3bd((0, 0, 1)), w.bd(0.5),
                                       w.bd(0.0), w.bd(6.28)))
    fit = [(0, 0, 0), (1, 2, 0), (3, 3, 0), (5, 1, 0)]
    d.entity(36, 0x10C, L0, lambda w: (w.bs(2), w.bs(3), w.bd(0.0), w.p3bd((1, 0, 0)), w.p3bd((1, 0, 0)),
                                       w.bs(len(fit)), [w.p3bd(p) for p in fit]))
    ctrl = [(0, 0, 0), (2, 4, 0), (4, 0, 0)]
    d.entity(36, 0x10D, L0, lambda w: (w.bs(1), w.bs(2), w.b(1), w.b(1), w.b(0), w.bd(0.0), w.bd(0.0), w.bl(6),
                                       w.bl(3), w.b(1), [w.bd(k) for k in (0, 0, 0, 1, 1, 1)],
                                       [(w.p3bd(p), w.rd(1.0)) for p in ctrl]))
    d.entity(1, 0x10E, L0, lambda w: (w.bd(0.0), w.p2rd((5, 6)), w.p2rd((0, 0)), w.p3bd((0, 0, 1)), w.bd(0.0),
                                      w.bd(0.0), w.bd(0.0), w.bd(2.0), w.bd(1.0), w.t("%%UAB%%dC%%"),
                                      w.bs(0), w.bs(0), w.bs(0)), lambda w: w.h(5, 0x15))
    d.entity(1, 0x10F, L0, lambda w: (w.bd(0.0), w.p2rd((5, 6)), w.p2rd((0, 0)), w.p3bd((0, 0, 1)), w.bd(0.0),
                                      w.bd(0.0), w.bd(1.5707963267948966), w.bd(2.0), w.bd(1.0), w.t("UP"),
                                      w.bs(0), w.bs(0), w.bs(0)), lambda w: w.h(5, 0x15))
    d.entity(44, 0x110, L0, lambda w: (w.p3bd((9, 9, 0)), w.p3bd((0, 0, 1)), w.p3bd((1, 0, 0)), w.bd(20.0),
                                       w.bd(2.0), w.bs(5), w.bs(1), w.bd(0.0), w.bd(0.0),
                                       w.t("\\Fromans|c0;Hello\\PWorld")), lambda w: w.h(5, 0x15))
    d.entity(1, 0x114, L0, lambda w: (w.bd(0.0), w.p2rd((5, 6)), w.p2rd((0, 0)), w.p3bd((0, 0, 1)), w.bd(0.0),
                                      w.bd(0.0), w.bd(0.00872664626), w.bd(2.0), w.bd(1.0), w.t("a%%ub%%P%%%"),
                                      w.bs(0), w.bs(0), w.bs(0)), lambda w: w.h(5, 0x15))
    d.entity(44, 0x115, L0, lambda w: (w.p3bd((9, 9, 0)), w.p3bd((0, 0, 1)), w.p3bd((1, 0, 0)), w.bd(20.0),
                                       w.bd(2.0), w.bs(9), w.bs(1), w.bd(0.0), w.bd(0.0),
                                       w.t("{\\C1;red}\\L%%d\\U+2205x\\U+0041;y\\H2x;z")), lambda w: w.h(5, 0x15))
    for h, pts in ((0x111, [(0, 0, 0), (5, 5, 0)]), (0x112, [(0, 0, 0), (5, 5, 0), (9, 0, 0)]),
                   (0x113, [(1, 1, 0)])):
        def own(w, pts=pts):
            w.b(0)
            w.bs(3)
            w.bs(0)
            w.bs(len(pts))
            for p in pts:
                w.p3bd(p)
            for _ in range(4):
                w.p3bd((0, 0, 0))
            w.p3bd((0, 0, 0))  # end-point projection (R13 with four locators and R14)
            w.bd(0.0), w.bd(0.0), w.bd(0.0), w.b(0), w.b(1), w.bs(0), w.bd(1.0), w.b(0), w.b(0), w.bs(0), w.bs(0)
            w.b(0), w.b(0)
        d.entity(45, h, L0, own, lambda w: (w.h(5, 0), w.h(5, 0x16)))
    # 2D polyline, closed, elevation 4: three vertices, one of flags 0x80
    d.entity(15, 0x120, L0, lambda w: (w.bs(1), w.bs(0), w.bd(0.0), w.bd(0.0), w.bd(0.0), w.bd(4.0),
                                       w.p3bd((0, 0, 1))), lambda w: (w.h(4, 0x121), w.h(4, 0x124), w.h(3, 0x125)))
    for i, (h, flags, p) in enumerate(((0x121, 0, (0, 0, 0)), (0x122, 0, (10, 0, 0)), (0x123, 0x80, (99, 99, 0)),
                                       (0x124, 0, (10, 10, 0)))):
        d.entity(10, h, L0, lambda w, flags=flags, p=p: (w.rc(flags), w.p3bd(p), w.bd(0.0), w.bd(0.0), w.bd(0.0),
                                                         w.bd(0.0)), mode=0, owner=0x120, nolinks=False,
                 next_=h + 1)
    d.entity(6, 0x125, L0, lambda w: None, mode=0, owner=0x120)
    # 3D polyline: two vertices, the second pointing back at the first
    d.entity(16, 0x130, L0, lambda w: (w.rc(0), w.rc(0)), lambda w: (w.h(4, 0x131), w.h(4, 0x199), w.h(3, 0)))
    d.entity(11, 0x131, L0, lambda w: (w.rc(0), w.p3bd((1, 1, 1))), mode=0, owner=0x130, nolinks=False,
             next_=0x132)
    d.entity(11, 0x132, L0, lambda w: (w.rc(0), w.p3bd((2, 2, 2))), mode=0, owner=0x130, nolinks=False,
             next_=0x131)
    # 3 x 2 mesh
    d.entity(30, 0x140, L0, lambda w: (w.bs(16), w.bs(0), w.bs(3), w.bs(2), w.bs(0), w.bs(0)),
             lambda w: (w.h(4, 0x141), w.h(4, 0x146), w.h(3, 0)))
    for i in range(6):
        d.entity(12, 0x141 + i, L0, lambda w, i=i: (w.rc(64), w.p3bd((i % 2, i // 2, 0))), mode=0, owner=0x140,
                 nolinks=False, next_=0x142 + i)
    # polyface: three vertices and a face
    d.entity(29, 0x150, L0, lambda w: (w.bs(3), w.bs(1)), lambda w: (w.h(4, 0x151), w.h(4, 0x154), w.h(3, 0)))
    for i in range(3):
        d.entity(13, 0x151 + i, L0, lambda w, i=i: (w.rc(192), w.p3bd((i, i * i, 0))), mode=0, owner=0x150,
                 nolinks=False, next_=0x152 + i)
    d.entity(14, 0x154, L0, lambda w: (w.bs(1), w.bs(2), w.bs(3), w.bs(0)), mode=0, owner=0x150)
    # a linear dimension drawn by its anonymous block
    d.entity(21, 0x160, L0, lambda w: (w.p3bd((0, 0, 1)), w.p2rd((3, 3)), w.bd(0.0), w.rc(0), w.t(""), w.bd(0.0),
                                       w.bd(0.0), w.bd(1.0), w.bd(1.0), w.bd(1.0), w.bd(0.0), w.p2rd((20, 30)),
                                       w.p3bd((0, 0, 0)), w.p3bd((0, 0, 0)), w.p3bd((0, 0, 0)), w.bd(0.0),
                                       w.bd(0.0)), lambda w: (w.h(5, 0x17), w.h(5, 0x50)))
    # a lightweight polyline behind the class, closed (flag 0x200), elevation 2
    d.entity(501, 0x170, L0, lambda w: (w.bs(0x208), w.bd(2.0), w.bl(4),
                                        [w.p2rd(p) for p in ((0, 0), (4, 0), (4, 4), (0, 4))]))
    # an object of the other class, and one over 32 KB
    d.entity(500, 0x171, L0, lambda w: None)
    if big_object:
        big = [(i, i % 7) for i in range(2100)]
        d.entity(501, 0x172, L0, lambda w: (w.bs(0), w.bl(len(big)), [w.p2rd(p) for p in big]))
    return d


def small(version):
    d = Dwg(version, locators=3)
    common_tables(d, [(0x10, "0", 7)], [])
    d.entity(19, 0x20, 0x10, lambda w: (w.p3bd((0, 0, 0)), w.p3bd((100, 50, 0)), w.bd(0.0), w.p3bd((0, 0, 1))),
             color=1)
    d.entity(18, 0x21, 0x10, lambda w: (w.p3bd((50, 25, 0)), w.bd(20.0), w.bd(0.0), w.p3bd((0, 0, 1))), color=5)
    return d


def bad(kind):
    d = small("AC1014")
    if kind == "badlayer":
        d.entity(19, 0x22, 0x99, lambda w: (w.p3bd((0, 0, 0)), w.p3bd((1, 1, 0)), w.bd(0.0), w.p3bd((0, 0, 1))))
    elif kind == "badeed":
        d.entity(19, 0x22, 0x10, lambda w: (w.p3bd((0, 0, 0)), w.p3bd((1, 1, 0)), w.bd(0.0), w.p3bd((0, 0, 1))),
                 eed=[(0x12, [99, 0, 0])])
    elif kind == "hugecount":
        # counts of two thousand million knots and points over a few bytes
        d.classes = [(500, "LWPOLYLINE")]
        d.entity(36, 0x22, 0x10, lambda w: (w.bs(1), w.bs(3), w.b(0), w.b(0), w.b(0), w.bd(0.0), w.bd(0.0),
                                            w.bl(0x7FFFFFFF), w.bl(0x7FFFFFFF), w.b(0), w.bd(1.0)))
    elif kind == "hugepoints":
        d.classes = [(500, "LWPOLYLINE")]
        d.entity(500, 0x22, 0x10, lambda w: (w.bs(0), w.bl(0x7FFFFFFF), w.p2rd((1, 2))))
    elif kind == "flat":
        d.extents = ((0.0, 0.0, 0.0), (0.0, 50.0, 0.0))
    elif kind == "inverted":
        d.extents = ((10.0, 10.0, 0.0), (5.0, 20.0, 0.0))
    return d


def many(n):
    """n entities on two layers (lines, circles, arcs, texts, lightweight polylines) for timing."""
    d = Dwg()
    d.extents = ((0.0, 0.0, 0.0), (10000.0, 10000.0, 0.0))
    d.classes = [(500, "LWPOLYLINE")]
    common_tables(d, [(0x10, "0", 7), (0x11, "A", 3)], [])
    for i in range(n):
        x, y = (i * 37) % 10000, (i * 91) % 10000
        h, layer, k = 0x100 + i, 0x10 + (i & 1), i % 5
        if k == 0:
            d.entity(19, h, layer, lambda w: (w.p3bd((x, y, 0)), w.p3bd((x + 5, y + 3, 0)), w.bd(0.0),
                                              w.p3bd((0, 0, 1))), color=1 + i % 200)
        elif k == 1:
            d.entity(18, h, layer, lambda w: (w.p3bd((x, y, 0)), w.bd(2.0), w.bd(0.0), w.p3bd((0, 0, 1))))
        elif k == 2:
            d.entity(17, h, layer, lambda w: (w.p3bd((x, y, 0)), w.bd(3.0), w.bd(0.0), w.p3bd((0, 0, 1)), w.bd(0.2),
                                              w.bd(3.0)))
        elif k == 3:
            d.entity(1, h, layer, lambda w: (w.bd(0.0), w.p2rd((x, y)), w.p2rd((0, 0)), w.p3bd((0, 0, 1)), w.bd(0.0),
                                             w.bd(0.0), w.bd(0.0), w.bd(2.0), w.bd(1.0), w.t("T%d" % i), w.bs(0),
                                             w.bs(0), w.bs(0)), lambda w: w.h(5, 0x15))
        else:
            d.entity(500, h, layer, lambda w: (w.bs(512), w.bl(4), [w.p2rd(p) for p in
                                                                    ((x, y), (x + 3, y), (x + 3, y + 3), (x, y + 4))]))
    return d


def main():
    if sys.argv[1] == "--many":
        with open(sys.argv[3], "wb") as f:
            f.write(many(int(sys.argv[2])).build())
        return
    out = sys.argv[1]
    for kind in ("badlayer", "badeed", "hugecount", "hugepoints", "flat", "inverted"):
        with open(out + "/%s.dwg" % kind, "wb") as f:
            f.write(bad(kind).build())
    with open(out + "/all.dwg", "wb") as f:
        f.write(everything().build())
    if len(sys.argv) > 2:  # the fuzz seed: everything but the object over 32 KB
        with open(sys.argv[2], "wb") as f:
            f.write(everything(big_object=False).build())
    with open(out + "/all13.dwg", "wb") as f:
        f.write(everything("AC1013").build())
    for v in ("AC1012", "AC1014"):
        with open(out + "/small_%s.dwg" % v, "wb") as f:
            f.write(small(v).build())


if __name__ == "__main__":
    main()
