#!/usr/bin/python3
"""DXF fixtures made with ezdxf, and what ezdxf reads back from them.

  dxf_oracle.py make DIR      writes r12.dxf and r2000.dxf into DIR, each with
                              a .expect file: one line per drawn entity,
                              "TYPE colour values...", colours as 0xRRGGBB
  dxf_oracle.py lines DIR [R12]
                              writes lines.dxf (R2000) or lines12.dxf (R12): lines,
                              circles, arcs and polylines only, in millimetres
  dxf_oracle.py draw FILE PPM W H
                              draws FILE with ezdxf's matplotlib backend on white, the
                              extent filling W x H pixels, and writes it as a binary PPM
  dxf_oracle.py points FILE   prints the vertices of its lines and polylines
  dxf_oracle.py audit FILE    reads FILE with ezdxf, audits it and prints
                              "errors N" and one line per entity type count
"""
import sys

import ezdxf
from ezdxf import colors


def rgb(aci):
    r, g, b = colors.int2rgb(colors.DXF_DEFAULT_COLORS[aci])
    return "0x%02X%02X%02X" % (r, g, b)


def num(aci):
    """The colour number with ezdxf's colour for it: aci:0xRRGGBB."""
    return "%d:%s" % (aci, rgb(aci))


def build(version):
    doc = ezdxf.new(version)
    doc.layers.add("walls", color=1)
    doc.layers.add("hidden", color=3).off()
    doc.layers.add("locked", color=5).lock()
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 50), dxfattribs={"layer": "walls"})
    msp.add_line((10, 5), (20, 80), dxfattribs={"color": 2})
    msp.add_circle((50, 50), 20, dxfattribs={"color": 4})
    msp.add_arc((30, 30), 10, 350, 10, dxfattribs={"color": 6})
    msp.add_point((5, 95))
    msp.add_line((1, 1), (2, 2), dxfattribs={"layer": "hidden"})
    msp.add_line((3, 3), (4, 4), dxfattribs={"layer": "locked"})
    msp.add_3dface([(0, 0), (10, 0), (10, 10), (0, 10)], dxfattribs={"color": 1})
    msp.add_solid([(60, 0), (70, 0), (60, 10), (70, 10)], dxfattribs={"color": 3})
    msp.add_text("Hi %%uthere%%d", dxfattribs={"height": 5, "insert": (10, 60)})
    msp.add_polyline2d([(0, 0), (10, 10), (20, 0)], close=True, dxfattribs={"color": 30})
    mesh = msp.add_polymesh((3, 4), dxfattribs={"color": 40})
    for m in range(3):
        for n in range(4):
            mesh.set_mesh_vertex((m, n), (m * 10, n * 10, m + n))
    pf = msp.add_polyface(dxfattribs={"color": 50})
    pf.append_face([(0, 0, 0), (10, 0, 0), (10, 10, 0)])
    pf.append_face([(0, 0, 0), (10, 10, 0), (0, 10, 0)])
    block = doc.blocks.new("BOX", base_point=(1, 1))
    block.add_line((0, 0), (5, 0))
    block.add_line((5, 0), (5, 5))
    inner = doc.blocks.new("OUTER")
    inner.add_blockref("BOX", (2, 2))
    ref = msp.add_blockref("BOX", (50, 0))
    ref.dxf.column_count = 3
    ref.dxf.row_count = 2
    ref.dxf.column_spacing = 10
    ref.dxf.row_spacing = 20
    msp.add_blockref("OUTER", (80, 80), dxfattribs={"rotation": 30, "color": 1})
    if version != "R12":
        msp.add_lwpolyline([(0, 0), (5, 0), (5, 5), (0, 5)], close=True, dxfattribs={"color": 7})
        msp.add_ellipse((40, 40), major_axis=(10, 0), ratio=0.5, dxfattribs={"color": 200})
        msp.add_ellipse((40, 40), major_axis=(0, 8), ratio=0.25, start_param=0.5, end_param=2.0)
        msp.add_mtext("{\\Farial;Two}\\Pwords", dxfattribs={"char_height": 4, "insert": (5, 20)})
        spline = msp.add_spline(fit_points=[(0, 0), (10, 10), (20, 0), (30, 10), (40, 0), (50, 10), (60, 0)])
        spline.control_points = [(k * 6, (k % 2) * 10) for k in range(10)]
        dim = msp.add_linear_dim(base=(0, -10), p1=(0, 0), p2=(30, 0))
        dim.render()
    return doc


def expect(doc, path):
    lines = []
    layers = {l.dxf.name: l for l in doc.layers}

    def color(e, in_block=False):
        c = e.dxf.color
        layer = layers.get(e.dxf.layer)
        lc = abs(layer.dxf.color) if layer is not None else 7
        if c == 256:
            return lc
        if c == 0:
            return lc if e.dxf.layer.upper() == "0" else 7
        return c

    for e in doc.modelspace():
        t = e.dxftype()
        c = num(color(e))
        if t == "LINE":
            s, n = e.dxf.start, e.dxf.end
            lines.append("LINE %s %g %g %g %g" % (c, s.x, s.y, n.x, n.y))
        elif t == "CIRCLE":
            lines.append("CIRCLE %s %g %g %g" % (c, e.dxf.center.x, e.dxf.center.y, e.dxf.radius))
        elif t == "ARC":
            lines.append("ARC %s %g %g %g %g %g" % (c, e.dxf.center.x, e.dxf.center.y, e.dxf.radius,
                                                     e.dxf.start_angle, e.dxf.end_angle))
        elif t == "LWPOLYLINE":
            pts = [p[:2] for p in e.get_points()]
            if e.closed:
                pts.append(pts[0])
            lines.append("POLYLINE %s %d %s" % (c, len(pts), " ".join("%g %g" % p for p in pts)))
        elif t == "POLYLINE" and e.is_2d_polyline:
            pts = [(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]
            if e.is_closed:
                pts.append(pts[0])
            lines.append("POLYLINE %s %d %s" % (c, len(pts), " ".join("%g %g" % p for p in pts)))
        elif t == "POLYLINE" and e.is_poly_face_mesh:
            faces = list(e.faces())
            lines.append("FACES %s %d" % (c, len(faces)))
        elif t == "POLYLINE" and e.is_polygon_mesh:
            m, n = e.dxf.m_count, e.dxf.n_count
            lines.append("MESH %s %d" % (c, (m - 1) * (n - 1)))
        elif t == "TEXT":
            lines.append("TEXT %s %g %g %g" % (c, e.dxf.insert.x, e.dxf.insert.y, e.dxf.height))
        elif t == "INSERT":
            lines.append("INSERT %s %d" % (c, e.dxf.column_count * e.dxf.row_count))
        elif t == "ELLIPSE":
            lines.append("ELLIPSE %s %g %g %g %g" % (c, e.dxf.center.x, e.dxf.center.y, e.dxf.major_axis.magnitude,
                                                     e.dxf.major_axis.magnitude * e.dxf.ratio))
        elif t == "SPLINE":
            # segments of four fit points while control points last
            n, ctrl, k, count = len(e.fit_points), len(e.control_points), 0, 0
            while n - k > 3 and k < ctrl:
                count, k = count + 1, k + 3
            lines.append("SPLINE %s %d" % (c, count))
        elif t == "POINT":
            lines.append("POINT %s %g %g" % (c, e.dxf.location.x, e.dxf.location.y))
        elif t in ("3DFACE", "SOLID", "MTEXT", "DIMENSION"):
            lines.append("%s %s" % (t, c))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if sys.argv[1] == "make":
        d = sys.argv[2]
        for version, name in (("R12", "r12"), ("R2000", "r2000")):
            doc = build(version)
            doc.saveas("%s/%s.dxf" % (d, name))
            expect(ezdxf.readfile("%s/%s.dxf" % (d, name)), "%s/%s.expect" % (d, name))
    elif sys.argv[1] == "audit":
        doc = ezdxf.readfile(sys.argv[2])
        auditor = doc.audit()
        print("errors %d" % len(auditor.errors))
        counts = {}
        for e in doc.modelspace():
            counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
        for k in sorted(counts):
            print("%s %d" % (k, counts[k]))
        for b in doc.blocks:
            if not b.name.startswith("*"):
                print("BLOCK %s %d" % (b.name, len(b)))
    elif sys.argv[1] == "lines":
        r12 = len(sys.argv) > 3 and sys.argv[3] == "R12"
        doc = ezdxf.new("R12" if r12 else "R2000")
        if not r12:
            # ezdxf's default is metres: LibreCAD would make the page 1000 times too large
            doc.header["$INSUNITS"] = 4
        msp = doc.modelspace()
        msp.add_line((0, 0), (100, 50))
        msp.add_line((0, 50), (100, 0), dxfattribs={"color": 1})
        msp.add_circle((50, 25), 20)
        msp.add_arc((20, 30), 10, 30, 200)
        if r12:
            msp.add_polyline2d([(60, 5), (90, 5), (90, 45)], close=True, dxfattribs={"color": 5})
        else:
            msp.add_lwpolyline([(60, 5), (90, 5), (90, 45)], close=True, dxfattribs={"color": 5})
        # the drawing's own extent in the header: the information step sizes the picture by it
        msp.reset_extents((0, 0, 0), (100, 50, 0))
        msp.reset_limits((0, 0), (100, 50))
        doc.saveas(sys.argv[2] + ("/lines12.dxf" if r12 else "/lines.dxf"))
    elif sys.argv[1] == "draw":
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        from ezdxf import bbox
        from ezdxf.addons.drawing import Frontend, RenderContext
        from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
        from ezdxf.addons.drawing.properties import LayoutProperties
        from PIL import Image
        doc = ezdxf.readfile(sys.argv[2])
        msp = doc.modelspace()
        if len(sys.argv) > 6 and sys.argv[6] == "mono":
            # every entity black (files of other writers may draw white on white)
            for e in msp:
                e.dxf.color = 7
                e.dxf.discard("true_color")
        ext = bbox.extents(msp)
        w, h = int(sys.argv[4]), int(sys.argv[5])
        fig = plt.figure(figsize=(w / 100, h / 100), dpi=100)
        ax = fig.add_axes([0, 0, 1, 1])
        ax.set_axis_off()
        props = LayoutProperties.from_layout(msp)
        props.set_colors("#ffffff")
        Frontend(RenderContext(doc), MatplotlibBackend(ax, adjust_figure=False)).draw_layout(
            msp, finalize=False, layout_properties=props)
        ax.set_xlim(ext.extmin.x, ext.extmax.x)
        ax.set_ylim(ext.extmin.y, ext.extmax.y)
        png = sys.argv[3] + ".png"
        fig.savefig(png, dpi=100, facecolor="white")
        Image.open(png).convert("RGB").save(sys.argv[3], format="PPM")
    elif sys.argv[1] == "points":
        # the vertices of lines and polylines as ezdxf reads them
        doc = ezdxf.readfile(sys.argv[2])
        for e in doc.modelspace():
            t = e.dxftype()
            if t == "LINE":
                pts = [e.dxf.start, e.dxf.end]
            elif t == "LWPOLYLINE":
                pts = [p[:2] for p in e.get_points()]
            elif t == "POLYLINE":
                pts = [v.dxf.location for v in e.vertices]
            else:
                continue
            for p in pts:
                print("%.6f %.6f" % (p[0], p[1]))
    elif sys.argv[1] == "colors":
        print(" ".join(rgb(i) for i in range(10, 250)))


if __name__ == "__main__":
    main()
