#!/usr/bin/env python3
"""The scale conversions beside a version of them in numpy.float32: edge
cases and seeded random values, every line compared.

scale_oracle.py DUMP_PROGRAM
"""
import math
import random
import subprocess
import sys

import numpy as np

F32 = np.float32
UNITS = {1: (1440.0, 1440.0), 2: (72.0, 72.0), 4: (12.0, 6.0), 5: (1.0, 1.0), 6: (25.4, 25.4), 7: (2.54, 2.54)}


def f32(v):
    with np.errstate(over="ignore", invalid="ignore"):
        return float(F32(v))


def pixels_to_scale(s, p, size, axis):
    mode = s["mode"]
    if mode == 3:
        return f32(p)
    if mode in UNITS:
        return f32(p * UNITS[mode][axis] / s["dpi"][axis])
    c = s["client"][axis]
    if c == 0:
        return 0.0
    return f32(p * s["extent"][axis] / c + (0.0 if size else s["origin"][axis]))


def scale_to_pixels(s, x, size, axis):
    mode = s["mode"]
    x = f32(x)
    if mode == 3:
        r = x
    elif mode in UNITS:
        # the constants: reciprocals of the units per inch, in single precision
        r = x * s["dpi"][axis] * float(F32(1.0) / F32(UNITS[mode][axis]))
    else:
        c, e, o = s["client"][axis], s["extent"][axis], s["origin"][axis]
        with np.errstate(divide="ignore", invalid="ignore"):
            if size:
                r = float(np.ceil(np.float64(x) * c / np.float64(e)))
            else:
                r = float((np.float64(x) - o) * c / np.float64(e))
    r = f32(r)
    if r > 2147483648.0 or not r >= -2147483648.0:
        return 0, 1
    return max(-2147483648, min(2147483647, math.trunc(r))), 0


def scale_rect(s, l, t, w, h):
    l, t, w, h = f32(l), f32(t), f32(w), f32(h)
    r = [scale_to_pixels(s, l, False, 0), scale_to_pixels(s, t, False, 1),
         scale_to_pixels(s, float(np.ceil(F32(l) + F32(w))), False, 0),
         scale_to_pixels(s, float(np.ceil(F32(t) + F32(h))), False, 1)]
    left, top, right, bottom = (v for v, _ in r)
    if left > right:
        left, right = right, left
    if top > bottom:
        top, bottom = bottom, top
    return left, top, right, bottom, int(any(o for _, o in r))


def settings_text(s):
    return "%d %.9g %.9g %.9g %.9g %d %d %d %d" % (
        s["mode"], s["origin"][0], s["origin"][1], s["extent"][0], s["extent"][1],
        s["client"][0], s["client"][1], s["dpi"][0], s["dpi"][1])


def settings(mode, origin=(0.0, 0.0), extent=(0.0, 0.0), client=(100, 100), dpi=(96, 96)):
    return {"mode": mode, "origin": tuple(f32(v) for v in origin), "extent": tuple(f32(v) for v in extent),
            "client": client, "dpi": dpi}


def cases():
    rng = random.Random(104)
    fixed = [
        settings(1), settings(2), settings(4), settings(5), settings(6), settings(7), settings(3),
        settings(0, (10, 0), (50, 50), (100, 100)),
        settings(0, (0, 0), (0, 0)),               # zero ScaleWidth: overflow
        settings(0, (0, 0), (5, 5), (0, 0)),       # zero client size
        settings(0, (-3.5, 7.25), (-20, 1e-3), (640, 480)),
        settings(1, dpi=(120, 72)), settings(6, dpi=(300, 600)), settings(9),
    ]
    values = [0, 1, -1, 0.4, -0.4, 0.5, 15, 35, 1439.9999, 1440, 25.4, 2.54, 1e6, -1e6, 2147483520.0, 2147483648.0,
              2147483904.0, -2147483648.0, -2147483904.0, 3e38, -3e38, 1e-30]
    pixels = [0, 1, -1, 15, 50, 96, 2147483647, -2147483648, 1000000007]
    out = []
    for s in fixed:
        for size in (0, 1):
            for axis in (0, 1):
                for v in values:
                    out.append(("S", s, size, axis, v))
                for p in pixels:
                    out.append(("P", s, size, axis, p))
        out.append(("R", s, (10, 20, -5.5, 7.25)))
        out.append(("R", s, (0.4, -0.4, 0.2, -0.2)))
    for _ in range(3000):
        mode = rng.choice([0, 0, 1, 2, 3, 4, 5, 6, 7, 8])
        s = settings(mode, (rng.uniform(-1e3, 1e3), rng.uniform(-1e3, 1e3)),
                     (rng.choice([0, rng.uniform(-1e4, 1e4), rng.uniform(-1, 1)]), rng.uniform(-1e4, 1e4)),
                     (rng.choice([0, rng.randint(1, 5000)]), rng.randint(1, 5000)),
                     (rng.choice([72, 96, 120, 144, 300]), rng.choice([72, 96, 600])))
        kind = rng.random()
        if kind < 0.45:
            out.append(("S", s, rng.randint(0, 1), rng.randint(0, 1),
                        f32(rng.choice([rng.uniform(-1e4, 1e4), rng.uniform(-1e9, 1e9), rng.uniform(-3, 3)]))))
        elif kind < 0.9:
            out.append(("P", s, rng.randint(0, 1), rng.randint(0, 1), rng.randint(-2**31, 2**31 - 1)
                        if rng.random() < 0.3 else rng.randint(-5000, 5000)))
        else:
            out.append(("R", s, tuple(f32(rng.uniform(-1e4, 1e4)) for _ in range(4))))
    return out


def main():
    lines, want = [], []
    for c in cases():
        if c[0] == "R":
            _, s, (l, t, w, h) = c
            lines.append("R %s %.9g %.9g %.9g %.9g" % (settings_text(s), f32(l), f32(t), f32(w), f32(h)))
            want.append("%d %d %d %d %d" % scale_rect(s, l, t, w, h))
        elif c[0] == "S":
            _, s, size, axis, v = c
            lines.append("S %s %d %d %.9g" % (settings_text(s), size, axis, f32(v)))
            want.append("%d %d" % scale_to_pixels(s, v, size, axis))
        else:
            _, s, size, axis, p = c
            lines.append("P %s %d %d %d" % (settings_text(s), size, axis, p))
            want.append("%.9g" % pixels_to_scale(s, p, size, axis))
    run = subprocess.run([sys.argv[1]], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    have = run.stdout.splitlines()
    if len(have) != len(want):
        sys.exit("the program gave %d lines for %d conversions" % (len(have), len(want)))
    bad = [(l, h, w) for l, h, w in zip(lines, have, want) if h != w]
    for l, h, w in bad[:20]:
        print("%s\n  program %s, float32 version %s" % (l, h, w))
    if bad:
        sys.exit("%d of %d conversions differ" % (len(bad), len(want)))
    print("%d conversions agree" % len(want))


if __name__ == "__main__":
    main()
