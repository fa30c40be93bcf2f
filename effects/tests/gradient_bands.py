#!/usr/bin/env python3
"""Expected gradient fills, worked out with numpy from the band rules.

Each case line of the list file is "W H STYLE STEPS C1 C2" (colours as
COLORREF integers); for case k the script writes caseK.ppm, the expected
picture, and caseK.pgm, 255 where the expectation is certain (everywhere
for the bands made of boxes; for ellipses and cones only pixels whose centre
lies more than a pixel from every band edge) and 0 elsewhere.
Run: gradient_bands.py LIST OUTDIR
"""
import math
import sys

import numpy as np

PI, TWO_PI = 3.1415926535, 6.283185307


def colours(c1, c2, n):
    out = []
    for i in range(n):
        rgb = []
        for shift in (0, 8, 16):
            a, b = c1 >> shift & 0xFF, c2 >> shift & 0xFF
            q = abs(i * (b - a)) // (n - 1)
            rgb.append((a + (q if b >= a else -q)) & 0xFF)
        out.append(rgb)
    return out


def swapped(s):
    return (1000 <= s <= 1015 and s & 1) or 2004 <= s <= 2007 or s in (3001, 4001)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.band = np.full((h, w), -1, dtype=np.int32)
        self.sure = np.ones((h, w), dtype=bool)

    def box(self, i, x, y, bw, bh):
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + bw, self.w), min(y + bh, self.h)
        if x1 > x0 and y1 > y0:
            self.band[y0:y1, x0:x1] = i

    def shape(self, i, inside, margin):
        """inside, margin: arrays over pixel centres; margin in pixels."""
        self.band[inside] = i
        self.sure &= margin > 1.0


def fill(w, h, style, n):
    c = Canvas(w, h)
    geo = style & ~1 if 1000 <= style <= 1015 else style
    ys, xs = np.mgrid[0:h, 0:w]
    px, py = xs + 0.5, ys + 0.5
    for i in range(n):
        if geo == 1000:
            c.box(i, i * w // n, 0, (i + 1) * w // n - i * w // n, h)
        elif geo == 1002:
            c.box(i, 0, i * h // n, w, (i + 1) * h // n - i * h // n)
        elif geo == 1008:
            e = i * w // (2 * n)
            c.box(i, e, 0, w - 2 * e, h)
        elif geo == 1010:
            e = i * h // (2 * n)
            c.box(i, 0, e, w, h - 2 * e)
        elif geo in (1004, 1006, 1012, 1014):
            double = geo >= 1012
            s0 = i * (w + h) // (2 * n)
            d = (i + 1) * (w + h) // (2 * n) - s0
            if not double:
                s0, d = 2 * s0, 2 * d
            mirror = style in (1005, 1006) or geo == 1014
            j, s = (0, s0) if s0 < w else (s0 - w + 1, w - 1)
            while j < h and s > -d:
                x0, x1 = max(s, 0), min(s + d, w)
                if not double:
                    c.box(i, w - x1 if mirror else x0, j, x1 - x0, 1)
                elif not mirror:
                    c.box(i, x0, j, x1 - x0, 1)
                    c.box(i, w - x1, h - 1 - j, x1 - x0, 1)
                else:
                    c.box(i, w - x1, j, x1 - x0, 1)
                    c.box(i, x0, h - 1 - j, x1 - x0, 1)
                j += 1
                s -= 1
        elif 2000 <= geo <= 2007:
            u_, t_ = (lambda k: k * w // n), (lambda k: k * h // n)
            u, t = u_(i), t_(i)
            v, o = u_(i + 1) - u, t_(i + 1) - t
            up, tp = (u_(i - 1), t_(i - 1)) if i else (0, 0)
            bars = {
                0: ((0, h - t - o, w - up, o), (w - u - v, 0, v, h - tp)),
                1: ((0, t, w - up, o), (w - u - v, tp, v, h)),
                2: ((up, h - t - o, w, o), (u, 0, v, h - tp)),
                3: ((up, t, w, o), (u, tp, v, h)),
            }[geo % 4]
            for b in bars:
                c.box(i, *b)
        elif geo in (3000, 3001):
            e, f = i * w // (2 * n), i * h // (2 * n)
            c.box(i, e, f, w - 2 * e, h - 2 * f)
        elif geo in (4000, 4001):
            if i == 0:
                c.box(0, 0, 0, w, h)
                continue
            e, f = i * w // (2 * n), i * h // (2 * n)
            a, b = (w - 2 * e) / 2.0, (h - 2 * f) / 2.0
            if a <= 0 or b <= 0:
                continue
            r = np.sqrt(((px - w / 2.0) / a) ** 2 + ((py - h / 2.0) / b) ** 2)
            c.shape(i, r < 1, np.abs(r - 1) * min(a, b))
        else:
            big = max(w, h)
            cx, cy = w // 2, h // 2
            g = {5000: PI, 5001: 0.0, 5002: PI * 0.5, 5003: PI * 1.5,
                 5004: PI - math.atan2(h, w), 5005: math.atan2(h, w) + PI,
                 5006: math.atan2(h, w), 5007: TWO_PI - math.atan2(h, w)}[style]
            a, b = i * PI / n, (i + 1) * PI / n

            def p(t):
                return (cx + math.trunc(big * math.cos(t)), cy - math.trunc(big * math.sin(t)))

            for tri in (((cx, cy), p(g + a), p(g + b)), ((cx, cy), p(g - a), p(g - b))):
                area = ((tri[1][0] - tri[0][0]) * (tri[2][1] - tri[0][1]) -
                        (tri[1][1] - tri[0][1]) * (tri[2][0] - tri[0][0]))
                if area == 0:
                    continue
                sign = 1 if area > 0 else -1
                dists = []
                for k in range(3):
                    (x0, y0), (x1, y1) = tri[k], tri[(k + 1) % 3]
                    length = math.hypot(x1 - x0, y1 - y0)
                    dists.append(sign * ((x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)) / length)
                d = np.stack(dists)
                inside = np.all(d > 0, axis=0)
                # inside: how far from the nearest edge; outside: how far
                # beyond the edge that it lies furthest beyond
                margin = np.where(inside, d.min(axis=0), (-d).max(axis=0))
                c.shape(i, inside, margin)
    return c


def main():
    cases, out = sys.argv[1], sys.argv[2]
    with open(cases) as f:
        lines = [l.split() for l in f if l.strip()]
    for k, (w, h, style, n, c1, c2) in enumerate(lines):
        w, h, style, n, c1, c2 = (int(v) for v in (w, h, style, n, c1, c2))
        if swapped(style):
            c1, c2 = c2, c1
        c = fill(w, h, style, n)
        pal = np.array(colours(c1, c2, n), dtype=np.uint8)
        img = pal[np.maximum(c.band, 0)]
        sure = c.sure & (c.band >= 0)
        with open("%s/case%d.ppm" % (out, k), "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (w, h) + img.tobytes())
        with open("%s/case%d.pgm" % (out, k), "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (w, h) + (sure.astype(np.uint8) * 255).tobytes())


if __name__ == "__main__":
    main()
