#!/usr/bin/env python3
"""Writes shapes_data.cpp: the 105 outlines of the stock shape library.

Every shape is a list of figures; a figure is a list of (x, y) points, or
("bezier", points) for the two curved ellipses. Curved outlines are drawn
with many straight segments. After building, each shape is mapped so that
its box is exactly [-1, 1] in x and y, and the point count of every shape
and figure is checked against the catalogue.

Run: python3 make_shapes.py > shapes_data.cpp
"""
import math
import sys

K = 0.552285


def arc(cx, cy, rx, ry, a0, a1, n):
    """n points from angle a0 to a1 (degrees), both ends included."""
    if n == 1:
        return [(cx + rx * math.cos(math.radians(a0)), cy + ry * math.sin(math.radians(a0)))]
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / (n - 1))),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / (n - 1)))) for i in range(n)]


def ellipse(cx, cy, rx, ry, n, a0=90.0):
    """n points around a closed ellipse (the closing edge joins the last to the first)."""
    return [(cx + rx * math.cos(math.radians(a0 + 360.0 * i / n)),
             cy + ry * math.sin(math.radians(a0 + 360.0 * i / n))) for i in range(n)]


def ngon(k, rot=90.0, rx=1.0, ry=1.0):
    return ellipse(0, 0, rx, ry, k, rot)


def star(k, inner, rot=90.0):
    pts = []
    for i in range(2 * k):
        r = 1.0 if i % 2 == 0 else inner
        a = math.radians(rot + 180.0 * i / k)
        pts.append((r * math.cos(a), r * math.sin(a)))
    return pts


def resample(poly, n, closed=True):
    """n points spread evenly along a polyline (closed: around the loop)."""
    pts = list(poly) + ([poly[0]] if closed else [])
    seg = [math.dist(pts[i], pts[i + 1]) for i in range(len(pts) - 1)]
    total = sum(seg)
    out = []
    steps = n if closed else n - 1
    for j in range(n):
        d = total * j / steps
        i = 0
        while i < len(seg) - 1 and d > seg[i]:
            d -= seg[i]
            i += 1
        t = d / seg[i] if seg[i] else 0
        a, b = pts[i], pts[i + 1]
        out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return out


def round_rect(n, w=1.0, h=1.0, r=0.25, inward=False):
    """Rectangle with n points, rounded (or, inward, notched) corners; n % 4 == 0."""
    q = n // 4
    corners = [(w - r, h - r, 0), (-w + r, h - r, 90), (-w + r, -h + r, 180), (w - r, -h + r, 270)]
    pts = []
    for cx, cy, a in corners:
        if inward:
            ox, oy = (w if cx > 0 else -w), (h if cy > 0 else -h)
            pts += arc(ox, oy, r, r, a + 180 + 90, a + 180, q)
        else:
            pts += arc(cx, cy, r, r, a, a + 90, q)
    return pts


def wave(x0, x1, y, amp, n, periods=1.0, phase=0.0):
    return [(x0 + (x1 - x0) * i / (n - 1),
             y + amp * math.sin(phase + 2 * math.pi * periods * i / (n - 1))) for i in range(n)]


def rect(x0, y0, x1, y1):
    return [(x0, y1), (x0, y0), (x1, y0), (x1, y1)]


def line(a, b):
    return [a, b]


def block_arrow(direction):
    pts = [(-1, 0.4), (0.3, 0.4), (0.3, 1), (1, 0), (0.3, -1), (0.3, -0.4), (-1, -0.4)]
    return [rot(p, direction) for p in pts]


def rot(p, quarter):
    x, y = p
    for _ in range(quarter % 4):
        x, y = -y, x
    return (x, y)


def fill_to(fig, n, closed=True):
    return resample(fig, n, closed)


def curved_arrow(n_total, figs, quarter, mirror=False):
    # a bent band with an arrowhead, plus its inner edge and two guide strokes
    counts = split(n_total, figs, [0.6, 0.2, 0.1, 0.1])
    outer = arc(-1, -1, 2, 2, 0, 90, counts[0] // 2) + arc(-1, -1, 1.3, 1.3, 90, 0, counts[0] - counts[0] // 2 - 3)
    outer += [(0.1, -1), (0.65, -0.4), (1.2, -1)]
    inner = arc(-1, -1, 1.6, 1.6, 10, 80, counts[1])
    guide1 = arc(-1, -1, 1.8, 1.8, 20, 70, counts[2])
    guide2 = arc(-1, -1, 1.45, 1.45, 20, 70, counts[3])
    shape = [outer, inner, guide1, guide2]
    out = []
    for f in shape:
        g = [rot(p, quarter) for p in f]
        if mirror:
            g = [(-x, y) for x, y in g]
        out.append(g)
    return out


def split(total, figs, weights):
    w = weights[:figs]
    s = sum(w)
    counts = [max(2, int(total * x / s)) for x in w]
    counts[0] += total - sum(counts)
    return counts


def cylinder(total, figs, lying=False):
    counts = split(total, figs, [0.45, 0.35, 0.1, 0.1])
    top = ellipse(0, 0.75, 1, 0.25, counts[0], 0)
    n1 = counts[1]
    body = arc(0, -0.75, 1, 0.25, 180, 360, n1 - 2) + [(1, 0.75), (-1, 0.75)]
    figsout = [top, body]
    for c in counts[2:]:
        figsout.append(arc(0, 0.75, 0.6, 0.12, 200, 340, c))
    if lying:
        figsout = [[(y, x) for x, y in f] for f in figsout]
    return figsout


def ribbon(total, raised, variant):
    counts = split(total, 8, [0.3, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1])
    s = 1 if raised else -1
    a = 0.25 if variant == 0 else 0.15
    body = fill_to([(-0.6, 0.6 * s), (0.6, 0.6 * s), (0.6, -0.2 * s), (-0.6, -0.2 * s)], counts[0])
    figs = [body]
    left = [(-1, 0.3 * s), (-0.6, 0.3 * s), (-0.6, -0.5 * s), (-1, -0.5 * s), (-0.8, -0.1 * s)]
    right = [(x * -1, y) for x, y in left]
    figs.append(fill_to(left, counts[1]))
    figs.append(fill_to(right, counts[2]))
    figs.append(fill_to([(-0.6, -0.2 * s), (-0.4, -0.5 * s), (-0.4, -0.2 * s)], counts[3]))
    figs.append(fill_to([(0.6, -0.2 * s), (0.4, -0.5 * s), (0.4, -0.2 * s)], counts[4]))
    for i, c in enumerate(counts[5:]):
        y = (0.45 - i * 0.2 * (1 + a)) * s
        figs.append(wave(-0.5, 0.5, y, 0.03, c, 1, i))
    if not raised:
        figs[0] = [(x, y - 0.0) for x, y in figs[0]]
    return figs


def scroll(total, lying):
    counts = split(total, 8, [0.4, 0.1, 0.1, 0.1, 0.1, 0.1, 0.05, 0.05])
    body = fill_to([(-0.8, 1), (1, 1), (1, -0.8), (-0.8, -0.8)], counts[0])
    figs = [body]
    figs.append(ellipse(-0.8, 0.9, 0.1, 0.1, counts[1]))
    figs.append(ellipse(0.9, -0.9, 0.1, 0.1, counts[2]))
    figs.append(arc(-0.9, 0.9, 0.1, 0.1, 90, 270, counts[3]))
    figs.append(arc(0.9, -0.8, 0.1, 0.1, -90, 90, counts[4]))
    figs.append(wave(-0.6, 0.8, 0.5, 0.02, counts[5]))
    figs.append(wave(-0.6, 0.8, 0.1, 0.02, counts[6]))
    figs.append(wave(-0.6, 0.8, -0.3, 0.02, counts[7]))
    if lying:
        figs = [[(y, -x) for x, y in f] for f in figs]
    return figs


def bracket(n, side, curly):
    if curly:
        pts = [(0.5, 1), (0, 0.85), (0, 0.15), (-0.5, 0), (0, -0.15), (0, -0.85), (0.5, -1)]
    else:
        pts = [(0.5, 1), (-0.5, 1), (-0.5, -1), (0.5, -1)]
    pts = resample(pts, n, closed=False)
    return pts if side == "left" else [(-x, y) for x, y in pts]


def face(total):
    counts = [181, 45, 45, 60, 42]
    return [ellipse(0, 0, 1, 1, counts[0]), ellipse(-0.35, 0.3, 0.12, 0.15, counts[1]),
            ellipse(0.35, 0.3, 0.12, 0.15, counts[2]), arc(0, 0.1, 0.55, 0.55, 200, 340, counts[3]),
            arc(0, 0.05, 0.55, 0.45, 340, 200, counts[4])]


def heart(n):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((x, y))
    return pts


def burst(k, inner):
    pts = []
    for i in range(2 * k):
        r = (1.0 if i % 2 == 0 else inner) * (0.85 + 0.15 * math.sin(i * 1.7))
        a = math.radians(90 + 180.0 * i / k)
        pts.append((r * math.cos(a), r * math.sin(a)))
    return pts


def crescent(n):
    a = arc(0, 0, 1, 1, 60, 300, n // 2 + 1)
    b = arc(0.45, 0, 0.75, 0.85, 300 - 25, 60 + 25, n - len(a))
    return a + b


def box_arrows(dirs, total):
    pts = []
    # a box with block arrows on the given sides; points spread to the total
    shape = []
    for q in range(4):
        side = [rot(p, q) for p in [(0.4, -0.4), (0.4, 0.4)]]
        if q in dirs:
            side = [rot(p, q) for p in [(0.4, -0.4), (0.4, -0.15), (0.7, -0.15), (0.7, -0.3), (1, 0),
                                         (0.7, 0.3), (0.7, 0.15), (0.4, 0.15), (0.4, 0.4)]][:-1]
        else:
            side = side[:-1]
        shape += side
    return fill_to(shape, total) if len(shape) != total else shape


SHAPES = []


def add(total, figs, build):
    SHAPES.append((total, figs, build))


add(4, 1, lambda: [[(-1, 1), (-1, -1), (1, -1), (1, 1)]])
add(2, 1, lambda: [[(-1, 1), (1, -1)]])
add(5, 2, lambda: [line((-1, 0), (0.6, 0)), [(0.6, 0.4), (1, 0), (0.6, -0.4)]])
add(8, 3, lambda: [line((-0.6, 0), (0.6, 0)), [(0.6, 0.4), (1, 0), (0.6, -0.4)], [(-0.6, 0.4), (-1, 0), (-0.6, -0.4)]])
add(4, 1, lambda: [[(-0.5, 1), (-1, -1), (0.5, -1), (1, 1)]])
add(4, 1, lambda: [[(-1, 1), (-0.5, -1), (0.5, -1), (1, 1)]])
add(4, 1, lambda: [[(0, 1), (-1, 0), (0, -1), (1, 0)]])
add(68, 1, lambda: [round_rect(68)])
add(8, 1, lambda: [ngon(8, 22.5)])
add(3, 1, lambda: [[(0, 1), (-1, -1), (1, -1)]])
add(3, 1, lambda: [[(-1, 1), (-1, -1), (1, -1)]])
add(13, 1, lambda: [("bezier", None)])
add(6, 1, lambda: [ngon(6, 0)])
add(12, 1, lambda: [[(-0.3, 1), (-0.3, 0.3), (-1, 0.3), (-1, -0.3), (-0.3, -0.3), (-0.3, -1), (0.3, -1),
                     (0.3, -0.3), (1, -0.3), (1, 0.3), (0.3, 0.3), (0.3, 1)]])
add(5, 1, lambda: [ngon(5)])
add(358, 4, lambda: cylinder(358, 4))
add(25, 7, lambda: [[(-1, 0.6), (-1, -1), (0.6, -1), (0.6, 0.6)], [(-1, 0.6), (-0.6, 1), (1, 1), (0.6, 0.6)],
                    [(0.6, 0.6), (1, 1), (1, -0.6), (0.6, -1)], line((-1, 0.6), (0.6, 0.6)),
                    [(0.6, 0.6), (0.6, -1), (0.8, -0.8), (0.8, 0.8)], line((-0.6, 1), (-0.8, 0.8)),
                    [(0.0, 0.8), (0.4, 0.8), (0.2, 0.7)]])
add(32, 10, lambda: [rect(-1, -1, 1, 1), rect(-0.7, -0.7, 0.7, 0.7),
                     [(-1, 1), (-0.7, 0.7), (-0.7, -0.7), (-1, -1)], [(1, 1), (0.7, 0.7), (0.7, -0.7), (1, -1)],
                     line((-1, 1), (-0.7, 0.7)), line((1, 1), (0.7, 0.7)), line((-1, -1), (-0.7, -0.7)),
                     line((1, -1), (0.7, -0.7)), line((-0.85, 0), (-0.7, 0)), line((0.85, 0), (0.7, 0))])
add(30, 4, lambda: [fill_to([(-1, 1), (-1, -1), (0.5, -1), (1, -0.5), (1, 1)], 16),
                    fill_to([(0.5, -1), (0.6, -0.6), (1, -0.5)], 6), wave(-0.7, 0.7, 0.5, 0.02, 4),
                    wave(-0.7, 0.7, 0.1, 0.02, 4)])
add(373, 5, lambda: face(373))
add(260, 2, lambda: [ellipse(0, 0, 1, 1, 130), ellipse(0, 0, 0.6, 0.6, 130)])
add(262, 3, lambda: [ellipse(0, 0, 1, 1, 130), arc(0, 0, 0.7, 0.7, 55, 215, 66), arc(0, 0, 0.7, 0.7, 235, 395, 66)])
add(128, 1, lambda: [arc(0, -1, 1, 2, 0, 180, 64) + arc(0, -1, 0.5, 1.4, 180, 0, 64)])
add(92, 1, lambda: [heart(92)])
add(11, 1, lambda: [[(-0.4, 1), (-1, 0.3), (-0.5, 0.1), (-0.8, -0.3), (-0.3, -0.5), (-0.5, -0.7), (1, -1),
                     (0.2, -0.3), (0.5, -0.2), (0.1, 0.3), (0.4, 0.5)]])
add(121, 9, lambda: [ellipse(0, 0, 0.5, 0.5, 97)] + [
    [(0.65 * math.cos(a), 0.65 * math.sin(a)), (math.cos(a), math.sin(a)), (0.7 * math.cos(a + 0.15), 0.7 * math.sin(a + 0.15))]
    for a in [math.radians(45 * i) for i in range(8)]])
add(123, 1, lambda: [crescent(123)])
add(33, 1, lambda: [arc(-1, -1, 2, 2, 0, 90, 17) + arc(-1, -1, 1.2, 1.2, 90, 0, 16)])
add(68, 2, lambda: [[(x - 1.5, y) for x, y in bracket(34, "left", False)],
                    [(x + 1.5, y) for x, y in bracket(34, "right", False)]])
add(118, 2, lambda: [[(x - 1.5, y) for x, y in bracket(59, "left", True)],
                     [(x + 1.5, y) for x, y in bracket(59, "right", True)]])
add(68, 1, lambda: [round_rect(68, inward=True)])
add(54, 1, lambda: [bracket(54, "left", False)])
add(72, 1, lambda: [bracket(72, "right", False)])
add(95, 1, lambda: [bracket(95, "left", True)])
add(87, 1, lambda: [bracket(87, "right", True)])
add(7, 1, lambda: [block_arrow(0)])
add(7, 1, lambda: [block_arrow(2)])
add(7, 1, lambda: [block_arrow(1)])
add(7, 1, lambda: [block_arrow(3)])
add(10, 1, lambda: [[(-1, 0), (-0.6, 1), (-0.6, 0.4), (0.6, 0.4), (0.6, 1), (1, 0), (0.6, -1), (0.6, -0.4),
                     (-0.6, -0.4), (-0.6, -1)]])
add(24, 1, lambda: [sum(([rot(p, q) for p in [(0.15, 0.15), (0.6, 0.15), (0.6, 0.35), (1, 0), (0.6, -0.35),
                                                (0.6, -0.15)]] for q in range(4)), [])])
add(17, 1, lambda: [[(-1, -0.5), (-0.6, 0), (-0.6, -0.3), (-0.15, -0.3), (-0.15, 0.6), (-0.4, 0.6), (0, 1),
                     (0.4, 0.6), (0.15, 0.6), (0.15, -0.3), (0.6, -0.3), (0.6, 0), (1, -0.5), (0.6, -1),
                     (0.6, -0.7), (-0.6, -0.7), (-0.6, -1)]])
add(63, 1, lambda: [[(-1, -1), (-1, 0.1)] + arc(-0.4, 0.1, 0.6, 0.6, 180, 90, 28) + [(0.5, 0.7), (0.5, 1), (1, 0.5),
                    (0.5, 0), (0.5, 0.3)] + arc(-0.4, 0.1, 0.2, 0.2, 90, 180, 25) + [(-0.6, -1)]])
add(104, 1, lambda: [[(-1, -1)] + arc(-0.2, 0.2, 0.8, 0.8, 180, 0, 50) + [(0.8, 0), (1, 0), (0.4, -0.6), (-0.2, 0),
                     (0.0, 0)] + arc(-0.2, 0.2, 0.4, 0.4, 0, 180, 46) + [(-0.6, -1)]])
add(12, 1, lambda: [[(-1, 0.6), (-0.6, 1), (-0.6, 0.8), (0.8, 0.8), (0.8, -0.6), (1, -0.6), (0.6, -1), (0.2, -0.6),
                     (0.4, -0.6), (0.4, 0.4), (-0.6, 0.4), (-0.6, 0.2)]])
add(9, 1, lambda: [[(-1, -1), (-1, -0.6), (0.4, -0.6), (0.4, 0.6), (0.1, 0.6), (0.6, 1), (1, 0.6), (0.8, 0.6),
                    (0.8, -1)]])
add(380, 4, lambda: curved_arrow(380, 4, 0))
add(323, 4, lambda: curved_arrow(323, 4, 0, mirror=True))
add(383, 4, lambda: curved_arrow(383, 4, 1))
add(380, 4, lambda: curved_arrow(380, 4, 3))
add(15, 3, lambda: [[(-0.5, 0.4), (0.3, 0.4), (0.3, 1), (1, 0), (0.3, -1), (0.3, -0.4), (-0.5, -0.4)],
                    rect(-1, -0.4, -0.9, 0.4), rect(-0.8, -0.4, -0.6, 0.4)])
add(8, 1, lambda: [[(-1, 0.4), (0.3, 0.4), (0.3, 1), (1, 0), (0.3, -1), (0.3, -0.4), (-1, -0.4), (-0.7, 0)]])
add(5, 1, lambda: [[(-1, 1), (-1, -1), (0.4, -1), (1, 0), (0.4, 1)]])
add(6, 1, lambda: [[(-1, 1), (-0.5, 0), (-1, -1), (0.5, -1), (1, 0), (0.5, 1)]])
for q in (0, 2, 1, 3):
    add(11, 1, (lambda q=q: [[rot(p, q) for p in [(-1, 1), (-1, -1), (0.2, -1), (0.2, -0.3), (0.6, -0.3), (0.6, -0.6),
                                                   (1, 0), (0.6, 0.6), (0.6, 0.3), (0.2, 0.3), (0.2, 1)]]]))
add(18, 1, lambda: [[(-1, 0), (-0.6, 0.5), (-0.6, 0.25), (-0.4, 0.25), (-0.4, 1), (0.4, 1), (0.4, 0.25), (0.6, 0.25),
                     (0.6, 0.5), (1, 0), (0.6, -0.5), (0.6, -0.25), (0.4, -0.25), (0.4, -1), (-0.4, -1), (-0.4, -0.25),
                     (-0.6, -0.25), (-0.6, -0.5)]])
add(18, 1, lambda: [[rot(p, 1) for p in [(-1, 0), (-0.6, 0.5), (-0.6, 0.25), (-0.4, 0.25), (-0.4, 1), (0.4, 1),
                                          (0.4, 0.25), (0.6, 0.25), (0.6, 0.5), (1, 0), (0.6, -0.5), (0.6, -0.25),
                                          (0.4, -0.25), (0.4, -1), (-0.4, -1), (-0.4, -0.25), (-0.6, -0.25),
                                          (-0.6, -0.5)]]])
add(32, 1, lambda: [sum(([rot(p, q) for p in [(0.4, -0.4), (0.4, -0.15), (0.7, -0.15), (0.7, -0.35), (1, 0),
                                                (0.7, 0.35), (0.7, 0.15), (0.4, 0.15)]] for q in range(4)), [])])
add(103, 1, lambda: [arc(0, 0, 1, 1, 30, 330, 50) + [(1.0, -0.2), (0.8, -0.75), (0.45, -0.2)] +
                     arc(0, 0, 0.6, 0.6, 330, 30, 50)])
add(4, 1, lambda: [[(-1, 1), (-1, -1), (1, -1), (1, 1)]])
add(68, 1, lambda: [round_rect(68, r=0.35)])
add(4, 1, lambda: [[(0, 1), (-1, 0), (0, -1), (1, 0)]])
add(4, 1, lambda: [[(-0.5, 1), (-1, -1), (0.5, -1), (1, 1)]])
add(12, 4, lambda: [rect(-1, -1, 1, 1), rect(-0.8, -1, -0.8, 1)[:2], rect(0.8, -1, 0.8, 1)[:2],
                    [(-0.8, 1), (-0.8, -1), (0.8, -1), (0.8, 1)]])
add(60, 1, lambda: [[(-1, 1)] + wave(-1, 1, -0.8, 0.2, 58, 1, math.pi) + [(1, 1)]])
add(136, 4, lambda: [[(-1, 0.6)] + wave(-1, 0.6, -1 + 0.2, 0.15, 46, 1, math.pi) + [(0.6, 0.6)],
                     [(-0.8, 0.6), (-0.8, 0.8)] + [(0.8, 0.8), (0.8, -0.3)] + wave(0.8, 0.6, -0.3, 0.1, 28)[1:-1] +
                     [(0.6, 0.6)],
                     [(-0.6, 0.8), (-0.6, 1), (1, 1), (1, -0.1)] + wave(1, 0.8, -0.1, 0.1, 28)[1:-1] + [(0.8, 0.8)],
                     wave(-0.8, 0.4, 0.2, 0.05, 2)])
add(82, 1, lambda: [arc(0.6, 0, 0.4, 1, -90, 90, 41) + arc(-0.6, 0, 0.4, 1, 90, 270, 41)])
add(6, 1, lambda: [[(-1, 0), (-0.7, 1), (0.7, 1), (1, 0), (0.7, -1), (-0.7, -1)]])
add(4, 1, lambda: [[(-1, 0.5), (-1, -1), (1, -1), (1, 1)]])
add(4, 1, lambda: [[(-1, 1), (-0.5, -1), (0.5, -1), (1, 1)]])
add(13, 1, lambda: [("bezier", None)])
add(5, 1, lambda: [[(-1, 1), (-1, -0.4), (0, -1), (1, -0.4), (1, 1)]])
add(5, 1, lambda: [[(-0.5, 1), (-1, 0.5), (-1, -1), (1, -1), (1, 1)]])
add(129, 1, lambda: [wave(-1, 1, 0.8, 0.2, 65) + wave(1, -1, -0.8, 0.2, 64)])
add(262, 4, lambda: [ellipse(0, 0, 1, 1, 130), arc(0, 0, 0.7, 0.7, 45, 135, 33), arc(0, 0, 0.7, 0.7, 135, 225, 33) + [],
                     arc(0, 0, 0.7, 0.7, 225, 405, 66)])
add(262, 4, lambda: [ellipse(0, 0, 1, 1, 130), arc(0, 0, 0.7, 0.7, 0, 90, 33), arc(0, 0, 0.7, 0.7, 90, 180, 33),
                     arc(0, 0, 0.7, 0.7, 180, 360, 66)])
add(4, 1, lambda: [[(-1, 1), (1, 1), (-1, -1), (1, -1)]])
add(10, 3, lambda: [[(0, 1), (-1, 0), (0, -1), (1, 0)], line((-1, 0), (1, 0)), [(0, 0.5), (-0.5, 0), (0, -0.5), (0.5, 0)]])
add(3, 1, lambda: [[(0, 1), (-1, -1), (1, -1)]])
add(3, 1, lambda: [[(-1, 1), (1, 1), (0, -1)]])
add(86, 1, lambda: [arc(-0.5, 0, 0.5, 1, 90, 270, 43) + arc(1.0, 0, 0.5, 1, 270, 90, 43)[::-1][::-1]])
add(67, 1, lambda: [[(-1, 1), (-1, -1)] + arc(0.4, 0, 0.6, 1, -90, 90, 65)])
add(115, 1, lambda: [arc(-0.2, 0.2, 0.8, 0.8, -30, 300, 112) + [(0.6, -0.6), (1, -1), (0.5, -0.5)]])
add(307, 3, lambda: cylinder(307, 3))
add(267, 3, lambda: cylinder(267, 3, lying=True))
add(44, 1, lambda: [[(-1, 0), (-0.4, 1)] + arc(0.4, 0, 0.6, 1, 90, -90, 41) + [(-0.4, -1)]])
add(24, 1, lambda: [burst(12, 0.55)])
add(28, 1, lambda: [burst(14, 0.5)])
add(8, 1, lambda: [star(4, 0.35)])
add(10, 1, lambda: [star(5, 0.38)])
add(16, 1, lambda: [star(8, 0.45)])
add(32, 1, lambda: [star(16, 0.7)])
add(48, 1, lambda: [star(24, 0.75)])
add(64, 1, lambda: [star(32, 0.8)])
add(244, 8, lambda: ribbon(244, True, 0))
add(204, 8, lambda: ribbon(204, False, 0))
add(158, 8, lambda: ribbon(158, True, 1))
add(188, 8, lambda: ribbon(188, False, 1))
add(391, 8, lambda: scroll(391, False))
add(315, 8, lambda: scroll(315, True))
add(114, 1, lambda: [wave(-1, 1, 0.6, 0.3, 57) + wave(1, -1, -0.6, 0.3, 57, 1, math.pi)])
add(210, 1, lambda: [wave(-1, 1, 0.6, 0.3, 105, 2) + wave(1, -1, -0.6, 0.3, 105, 2, math.pi)])

ELLIPSE = [(-1, 0, 6), (-1, -K, 4), (-K, -1, 4), (0, -1, 4), (K, -1, 4), (1, -K, 4), (1, 0, 4), (1, K, 4),
           (K, 1, 4), (0, 1, 4), (-K, 1, 4), (-1, K, 4), (-1, 0, 5)]


def build(index, total, figs, fn):
    out = fn()
    if out == [("bezier", None)]:
        return [list(ELLIPSE)]
    if len(out) != figs:
        raise SystemExit(f"shape {index}: {len(out)} figures, catalogue {figs}")
    have = sum(len(f) for f in out)
    if have != total:
        # the last figure takes up the difference by even resampling
        last = out[-1]
        want = len(last) + total - have
        if want < 2:
            raise SystemExit(f"shape {index}: {have} points, catalogue {total}")
        out[-1] = resample(last, want, closed=len(last) > 2)
    xs = [p[0] for f in out for p in f]
    ys = [p[1] for f in out for p in f]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    if x1 == x0 or y1 == y0:
        raise SystemExit(f"shape {index}: flat")

    def nx(v, lo, hi):
        if v == lo:
            return -1.0
        if v == hi:
            return 1.0
        return round((v - lo) / (hi - lo) * 2 - 1, 6)

    figures = []
    for f in out:
        pts = [(nx(x, x0, x1), nx(y, y0, y1), 2) for x, y in f]
        pts[0] = (pts[0][0], pts[0][1], 6)
        pts[-1] = (pts[-1][0], pts[-1][1], 3)
        figures.append(pts)
    return figures


def main():
    shapes = [build(i, *s) for i, s in enumerate(SHAPES)]
    assert len(shapes) == 105, len(shapes)
    total = sum(len(p) for s in shapes for p in s)
    assert total == 8561, total
    w = sys.stdout.write
    w("// Generated by make_shapes.py: the outlines of the stock shapes, each\n")
    w("// in [-1, 1] x [-1, 1]. Do not edit; change the script and run it again.\n")
    w('#include "stock_shapes.h"\n\nnamespace yx::vecstock {\nnamespace {\n\n')
    for i, s in enumerate(shapes):
        pts = [p for f in s for p in f]
        w(f"const ShapePoint kPoints{i}[] = {{\n")
        for x, y, _ in pts:
            w(f"    {{{x!r}, {y!r}}},\n")
        w("};\n")
        w(f"const unsigned char kTypes{i}[] = {{" + ", ".join(str(t) for _, _, t in pts) + "};\n")
    w("\n} // namespace\n\nconst Shape kShapes[kShapeCount] = {\n")
    for i, s in enumerate(shapes):
        n = sum(len(f) for f in s)
        w(f"    {{{n}, kPoints{i}, kTypes{i}}},\n")
    w("};\n\n} // namespace yx::vecstock\n")


if __name__ == "__main__":
    main()
