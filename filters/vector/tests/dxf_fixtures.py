#!/usr/bin/python3
"""DXF drawings made with ezdxf for the picture comparisons of the reader.

  dxf_fixtures.py kinds DIR VERSION   DIR/kinds_VERSION.dxf: every entity kind the reader
                                      draws, inside a 200 x 100 frame
  dxf_fixtures.py text DIR VERSION    DIR/text_VERSION.dxf: six texts, one per 100 x 100 cell
                                      of a 300 x 200 frame, each aligned differently at its
                                      cell's centre; DIR/text_VERSION.cells lists per cell the
                                      horizontal and vertical alignment names
  dxf_fixtures.py dimstyle DIR        DIR/dimstyle.dxf: R2007 with a DIMSTYLE whose 340 holds a
                                      style name and whose 341 is empty (as LibreCAD writes it)
  dxf_fixtures.py skipped DIR         DIR/skipped.dxf: only a hatch
Pictures: dxf_oracle.py draw.
"""
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment


def frame(msp, w, h):
    if msp.doc.dxfversion == "AC1009":
        msp.add_polyline2d([(0, 0), (w, 0), (w, h), (0, h)], close=True)
    else:
        msp.add_lwpolyline([(0, 0), (w, 0), (w, h), (0, h)], close=True)


def kinds(d, version):
    doc = ezdxf.new(version)
    doc.layers.add("walls", color=1)
    msp = doc.modelspace()
    r12 = version == "R12"
    frame(msp, 200, 100)
    msp.add_line((10, 10), (60, 40), dxfattribs={"color": 5})
    msp.add_circle((30, 70), 15, dxfattribs={"color": 3})
    msp.add_arc((80, 70), 12, 30, 250, dxfattribs={"color": 6})
    # bulged, wide and tapering polylines
    bulged = [(110, 10, 0, 0, 0.5), (140, 10, 0, 0, -1), (170, 10, 0, 0, 0), (170, 30, 0, 0, 0)]
    wide = [(110, 50, 4, 4, 0), (140, 50, 4, 4, 0), (140, 70, 4, 4, 0)]
    taper = [(150, 50, 0, 8, 0), (190, 50, 8, 0, 0)]
    if r12:
        for pts, attrs in ((bulged, {"color": 1}), (wide, {"color": 4}), (taper, {"color": 2})):
            pl = msp.add_polyline2d([p[:2] for p in pts], dxfattribs=attrs)
            for v, p in zip(pl.vertices, pts):
                v.dxf.start_width, v.dxf.end_width, v.dxf.bulge = p[2], p[3], p[4]
    else:
        msp.add_lwpolyline(bulged, format="xyseb", dxfattribs={"color": 1})
        msp.add_lwpolyline([p[:2] for p in wide], dxfattribs={"color": 4, "const_width": 4})
        msp.add_lwpolyline(taper, format="xyseb", dxfattribs={"color": 2})
        msp.add_ellipse((60, 20), major_axis=(15, 0), ratio=0.4, dxfattribs={"color": 30})
    msp.add_solid([(180, 80), (195, 80), (180, 95), (195, 95)], dxfattribs={"color": 3})
    # a block of a BYLAYER line on a red layer and a BYBLOCK circle, inserted in blue
    blk = doc.blocks.new("MARK")
    blk.add_line((-5, 0), (5, 0), dxfattribs={"layer": "walls"})
    blk.add_circle((0, 0), 4, dxfattribs={"color": 0})
    msp.add_blockref("MARK", (110, 85), dxfattribs={"color": 5})
    msp.add_blockref("MARK", (140, 85), dxfattribs={"color": 1, "xscale": 1.5, "yscale": 1.5})
    msp.reset_extents((0, 0, 0), (200, 100, 0))
    doc.saveas("%s/kinds_%s.dxf" % (d, version))


CELLS = [
    ("LEFT", TextEntityAlignment.LEFT, "left", "baseline"),
    ("CENTER", TextEntityAlignment.BOTTOM_CENTER, "center", "bottom"),
    ("RIGHT", TextEntityAlignment.TOP_RIGHT, "right", "top"),
    ("MIDDLE", TextEntityAlignment.MIDDLE_CENTER, "center", "middle"),
    ("WIDE", TextEntityAlignment.MIDDLE_CENTER, "center", "middle"),
    ("TURN", TextEntityAlignment.LEFT, "left", "baseline"),
]


def text(d, version):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    frame(msp, 300, 200)
    with open("%s/text_%s.cells" % (d, version), "w") as out:
        for i, (word, align, h, v) in enumerate(CELLS):
            cx, cy = 50 + 100 * (i % 3), 150 - 100 * (i // 3)
            attrs = {"height": 12}
            if word == "WIDE":
                attrs["width"] = 1.6
            if word == "TURN":
                attrs["rotation"] = 90
            t = msp.add_text(word, dxfattribs=attrs)
            t.set_placement((cx, cy), align=align)
            out.write("%s %s %s\n" % (word, h, v))
    msp.reset_extents((0, 0, 0), (300, 200, 0))
    doc.saveas("%s/text_%s.dxf" % (d, version))


def dimstyle(d):
    doc = ezdxf.new("R2007")
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5))
    path = "%s/dimstyle.dxf" % d
    doc.saveas(path)
    # LibreCAD's DIMSTYLE: a style name where a handle belongs, an empty 341
    lines = open(path).read().split("\n")
    out = []
    i = 0
    in_dimstyle = False
    while i < len(lines):
        code, value = lines[i], lines[i + 1] if i + 1 < len(lines) else ""
        if code.strip() == "0":
            in_dimstyle = value.strip() == "DIMSTYLE"
        if in_dimstyle and code.strip() == "2":
            out += [code, value, "340", "Standard", "341", ""]
            i += 2
            continue
        out += [code, value]
        i += 2
    open(path, "w").write("\n".join(out))


def skipped(d):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    hatch = msp.add_hatch(color=2)
    hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)], is_closed=True)
    doc.saveas("%s/skipped.dxf" % d)


def main():
    what, d = sys.argv[1], sys.argv[2]
    if what == "kinds":
        kinds(d, sys.argv[3])
    elif what == "text":
        text(d, sys.argv[3])
    elif what == "dimstyle":
        dimstyle(d)
    elif what == "skipped":
        skipped(d)


if __name__ == "__main__":
    main()
