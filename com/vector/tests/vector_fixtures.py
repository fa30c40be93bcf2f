#!/usr/bin/python3
"""Drawings for the vector control's tests, made with ezdxf, and what ezdxf
reads back from the control's own DXF files.

  vector_fixtures.py make DIR        writes into DIR:
      drawing.dxf   three layers with lines, circles, arcs, light-weight
                    polylines and text, and a block inserted twice (R2000)
      flat.dxf      the same without the block (R2000)
      span.dxf      two lines spanning 1000 x 500 units from the origin (R12)
  vector_fixtures.py same ORIG SAVED reads both with ezdxf and prints "same"
                    when every layer holds the same entities with coordinates
                    within 1e-6 (light-weight polylines as POLYLINE, closed
                    ones as open ones back to their start; text by its
                    string), else the differences
  vector_fixtures.py big FILE N      an R12 file of N lines, circles and arcs
                    on three layers, for the benchmark
  vector_fixtures.py read FILE       reads FILE with ezdxf: its entity count and
                    the seconds readfile took
  vector_fixtures.py list FILE       "layer NAME" for each layer of the table,
                    "count NAME N" for the model-space entities of each layer,
                    "group NAME" for each block (the kernel's groups)
  vector_fixtures.py polylines FILE  "LAYER x,y x,y ..." for each polyline
  vector_fixtures.py wmfshapes WMF   the shapes wmf2svg (libwmf) draws of a
                    Windows metafile (a placeable header added from its window
                    extent): "TAG n n n ..." per shape, in the SVG's numbers
  vector_fixtures.py emfmask EMF W H PIXELS
                    the EMF drawn by emf2svg-conv and rsvg-convert at W x H
                    against the RGB bytes in PIXELS: "ink OURS THEIRS" and the
                    per mille of ink of either not within a pixel of the other
"""
import os
import sys

import ezdxf


def layers(doc):
    doc.layers.add("walls", color=1)
    doc.layers.add("doors", color=3)
    doc.layers.add("notes", color=5)


def shapes(msp):
    msp.add_line((0, 0), (100, 50), dxfattribs={"layer": "walls"})
    msp.add_line((10, 80), (90, 80), dxfattribs={"layer": "walls"})
    msp.add_circle((50, 40), 12.5, dxfattribs={"layer": "doors"})
    msp.add_arc((20, 20), 8, 30, 210, dxfattribs={"layer": "doors"})
    msp.add_lwpolyline([(0, 0), (30, 5), (60, 0), (90, 25)], dxfattribs={"layer": "walls"})
    msp.add_lwpolyline([(5, 60), (25, 60), (25, 70)], close=True, dxfattribs={"layer": "doors"})
    msp.add_text("Room 12", dxfattribs={"layer": "notes", "height": 4, "insert": (30, 90)})


def make(out):
    doc = ezdxf.new("R2000")
    layers(doc)
    block = doc.blocks.new(name="MARK")
    block.add_line((0, 0), (5, 5))
    block.add_circle((0, 0), 2)
    msp = doc.modelspace()
    shapes(msp)
    msp.add_blockref("MARK", (70, 60), dxfattribs={"layer": "notes"})
    msp.add_blockref("MARK", (80, 10), dxfattribs={"layer": "notes", "xscale": 2, "yscale": 2})
    doc.saveas(os.path.join(out, "drawing.dxf"))

    doc = ezdxf.new("R2000")
    layers(doc)
    shapes(doc.modelspace())
    doc.saveas(os.path.join(out, "flat.dxf"))


    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_line((0, 0), (1000, 500))
    msp.add_line((0, 500), (1000, 0))
    doc.saveas(os.path.join(out, "span.dxf"))


def entities(path):
    """{layer: sorted [(TYPE, numbers...)]} of the model space."""
    doc = ezdxf.readfile(path)
    out = {}
    for e in doc.modelspace():
        t = e.dxftype()
        layer = e.dxf.layer
        if t == "LINE":
            v = ("LINE",) + tuple(e.dxf.start)[:2] + tuple(e.dxf.end)[:2]
        elif t == "CIRCLE":
            v = ("CIRCLE",) + tuple(e.dxf.center)[:2] + (e.dxf.radius,)
        elif t == "ARC":
            v = ("ARC",) + tuple(e.dxf.center)[:2] + (e.dxf.radius, e.dxf.start_angle % 360, e.dxf.end_angle % 360)
        elif t in ("LWPOLYLINE", "POLYLINE"):
            pts = [tuple(p)[:2] for p in (e.get_points("xy") if t == "LWPOLYLINE" else e.points())]
            # a closed outline is the open one back to its first vertex
            if (e.closed if t == "LWPOLYLINE" else e.is_closed) and pts and pts[-1] != pts[0]:
                pts.append(pts[0])
            v = ("POLYLINE",) + tuple(c for p in pts for c in p)
        elif t == "TEXT":
            # the kernel places text by its font's ink, which does not map
            # back to the DXF insert and height exactly: the text only
            v = ("TEXT", e.dxf.text)
        else:
            v = (t,)
        out.setdefault(layer, []).append(v)
    for k in out:
        out[k].sort(key=lambda v: tuple(str(x) if isinstance(x, str) else round(x, 3) for x in v))
    return out


def close(a, b):
    if len(a) != len(b):
        return False
    for x, y in zip(a, b):
        if isinstance(x, str) or isinstance(y, str):
            if x != y:
                return False
        elif abs(x - y) > 1e-6:
            return False
    return True


def same(orig, saved):
    a, b = entities(orig), entities(saved)
    bad = []
    for layer in sorted(set(a) | set(b)):
        ea, eb = a.get(layer, []), b.get(layer, [])
        if len(ea) != len(eb):
            bad.append("%s: %d entities, saved %d: %r / %r" % (layer, len(ea), len(eb), ea, eb))
            continue
        for x, y in zip(ea, eb):
            if not close(x, y):
                bad.append("%s: %r saved as %r" % (layer, x, y))
    print("same" if not bad else "\n".join(bad))


def big(path, n):
    doc = ezdxf.new("R12")
    for name in ("a", "b", "c"):
        doc.layers.add(name)
    msp = doc.modelspace()
    for i in range(n):
        x, y = (i % 250) * 4.0, (i // 250) * 4.0
        layer = "abc"[i % 3]
        k = i % 3
        if k == 0:
            msp.add_line((x, y), (x + 3, y + 2), dxfattribs={"layer": layer})
        elif k == 1:
            msp.add_circle((x + 1.5, y + 1.5), 1.2, dxfattribs={"layer": layer})
        else:
            msp.add_arc((x + 1.5, y + 1.5), 1.4, 10, 200, dxfattribs={"layer": layer})
    doc.saveas(path)


def wmfshapes(path):
    import re
    import struct
    import subprocess
    import xml.etree.ElementTree as ET
    bits = open(path, "rb").read()
    pos, ext, org = 18, None, (0, 0)
    while pos + 6 <= len(bits):
        size, fn = struct.unpack_from("<IH", bits, pos)
        if fn == 0x020C:
            ext = struct.unpack_from("<hh", bits, pos + 6)[::-1]
        if fn == 0x020B:
            org = struct.unpack_from("<hh", bits, pos + 6)[::-1]
        if size < 3:
            break
        pos += 2 * size
    if ext is None:
        raise SystemExit("no window extent")
    place = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, org[0], org[1], org[0] + ext[0], org[1] + ext[1], 1440, 0)
    check = 0
    for i in range(0, 20, 2):
        check ^= struct.unpack_from("<H", place, i)[0]
    wmf = path + ".placed.wmf"
    svg = path + ".svg"
    open(wmf, "wb").write(place + struct.pack("<H", check) + bits)
    subprocess.run(["wmf2svg", "-o", svg, wmf], check=True)
    root = ET.parse(svg).getroot()
    shapes = ("path", "polyline", "polygon", "ellipse", "circle", "line", "text", "rect")
    for e in root.iter():
        tag = e.tag.split("}")[-1]
        if tag not in shapes:
            continue
        # a white rectangle the size of the picture is the background
        nums = []
        for k in ("x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "rx", "ry", "r", "width", "height", "points", "d"):
            if k in e.attrib:
                nums += re.findall(r"-?[0-9.]+(?:e-?[0-9]+)?", e.attrib[k])
        print(tag + " " + " ".join(nums))


def emfmask(path, w, h, pixels):
    import os
    import subprocess
    import numpy as np
    from PIL import Image
    svg, png = path + ".svg", path + ".png"
    subprocess.run(["emf2svg-conv", "-i", path, "-o", svg], check=True, capture_output=True)
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", png, svg], check=True)
    im = Image.open(png).convert("RGBA")
    bg = Image.new("RGBA", im.size, "white")
    bg.alpha_composite(im)
    theirs = np.array(bg.convert("L")) < 200
    ours = np.frombuffer(open(pixels, "rb").read(), np.uint8).reshape(h, w, 3).min(axis=2) < 200
    grow = lambda m: np.logical_or.reduce([np.roll(np.roll(m, dy, 0), dx, 1) for dy in (-1, 0, 1) for dx in (-1, 0, 1)])
    bad = (ours & ~grow(theirs)).sum() + (theirs & ~grow(ours)).sum()
    print("ink %d %d" % (ours.sum(), theirs.sum()))
    print("permille %d" % (1000 * bad // max(ours.sum() + theirs.sum(), 1)))


def main():
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2])
    elif cmd == "same":
        same(sys.argv[2], sys.argv[3])
    elif cmd == "big":
        big(sys.argv[2], int(sys.argv[3]))
    elif cmd == "read":
        import time
        start = time.perf_counter()
        doc = ezdxf.readfile(sys.argv[2])
        took = time.perf_counter() - start
        print("%d %.6f" % (len(doc.modelspace()), took))
    elif cmd == "list":
        doc = ezdxf.readfile(sys.argv[2])
        for layer in doc.layers:
            print("layer " + layer.dxf.name)
        counts = {}
        for e in doc.modelspace():
            counts[e.dxf.layer] = counts.get(e.dxf.layer, 0) + 1
        for name in sorted(counts):
            print("count %s %d" % (name, counts[name]))
        # the kernel's groups are the drawing's blocks, layouts too
        for block in doc.blocks:
            print("group " + block.name)
    elif cmd == "polylines":
        doc = ezdxf.readfile(sys.argv[2])
        for e in doc.modelspace():
            t = e.dxftype()
            if t in ("LWPOLYLINE", "POLYLINE"):
                pts = [tuple(p)[:2] for p in (e.get_points("xy") if t == "LWPOLYLINE" else e.points())]
                print(e.dxf.layer + " " + " ".join("%g,%g" % p for p in pts))
    elif cmd == "wmfshapes":
        wmfshapes(sys.argv[2])
    elif cmd == "emfmask":
        emfmask(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    else:
        raise SystemExit("unknown command " + cmd)


if __name__ == "__main__":
    main()
