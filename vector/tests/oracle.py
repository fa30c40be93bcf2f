#!/usr/bin/python3
"""Independent answers for the vector kernel's geometry tests (numpy, scipy).

Reads sections of whitespace-separated numbers ("name count" then one case
per line) and writes one line of answers per case, section by section."""
import sys

import numpy as np
from scipy.spatial.transform import Rotation

AXIS_FACTOR = 0.01745329  # the kernel's degree factor for axis rotations and cameras


def read(path):
    sections, lines = {}, open(path).read().split("\n")
    i = 0
    while i < len(lines):
        if not lines[i].strip():
            i += 1
            continue
        name, count = lines[i].split()
        count = int(count)
        sections[name] = [list(map(float, lines[i + 1 + k].split())) for k in range(count)]
        i += 1 + count
    return sections


def products(c):
    a, b = np.array(c[:16]).reshape(4, 4), np.array(c[16:]).reshape(4, 4)
    return (b @ a).ravel()


def inverses(c):
    return np.linalg.inv(np.array(c).reshape(4, 4)).ravel()


def rotations(c):
    axis, angle = np.array(c[:3]), c[3]
    r = Rotation.from_rotvec(axis / np.linalg.norm(axis) * np.radians(angle)).as_matrix()
    m = np.eye(4)
    m[:3, :3] = r.T  # row vectors: p' = p M
    return m.ravel()


def transforms(c):
    o, s, r, t, p = (np.array(c[k:k + 3]) for k in range(0, 15, 3))
    rot = Rotation.from_euler("zyx", [r[2] * AXIS_FACTOR, r[1] * AXIS_FACTOR, r[0] * AXIS_FACTOR])
    return rot.apply((p - o) * s) + o + t


def projections(c):
    vp, pan, mode = c[0:4], c[4:6], int(c[6])
    emin, emax, origin = np.array(c[7:10]), np.array(c[10:13]), np.array(c[13:16])
    theta, phi, look, dist, persp = c[16], c[17], np.array(c[18:21]), c[21], int(c[22])
    scale, rot, trans, p = np.array(c[23:26]), c[26:29], np.array(c[29:32]), np.array(c[32:35])
    # the view transformation about the drawing origin
    rz = Rotation.from_euler("zyx", [rot[2] * AXIS_FACTOR, rot[1] * AXIS_FACTOR, rot[0] * AXIS_FACTOR])
    v = rz.apply((p - origin) * scale) + origin + trans
    w, h = int(vp[2] - vp[0]), int(vp[3] - vp[1])
    hw, hh = int(w / 2), int(h / 2)
    ox, oy = pan[0] - vp[0], pan[1] - vp[1]
    dx, dy = emax[0] - emin[0], emax[1] - emin[1]
    dx, dy = (dx if dx > 0 else 1), (dy if dy > 0 else 1)
    if mode == 1:
        sx, sy = w / dx, h / dy
    else:
        if w < h:
            s = w / dx
            s = h / dy if h < dy * s else s
        else:
            s = h / dy
            s = w / dx if w < dx * s else s
        sx = sy = s
    th, ph = theta * AXIS_FACTOR, (phi + 90) * AXIS_FACTOR
    V = np.array([[np.cos(th), np.sin(ph) * np.sin(th), np.sin(th) * np.cos(ph)],
                  [-np.sin(th), np.sin(ph) * np.cos(th), np.cos(ph) * np.cos(th)],
                  [0, np.cos(ph), -np.sin(ph)]])
    q = (v - origin) @ V + (look - origin)
    q[2] += dist
    if persp and q[2] != 0:
        return [np.trunc(sx * q[0] * dist / q[2]) + hw - ox, hh - np.trunc(dist / q[2] * q[1] * sy) - oy]
    if persp:
        return [0, 0]
    return [np.trunc(sx * q[0]) + hw - ox, hh - np.trunc(sy * q[1]) - oy]


def units(c):
    unit, value, target, p = int(c[0]), c[1], int(c[2]), np.array(c[3:6])
    per_inch = {0: 1 / value, 1: 1 / (12 * value), 2: 1 / (36 * value), 3: 1 / (63360 * value),
                4: 25400 / value, 5: 25.4 / value, 6: 2.54 / value, 7: 0.0254 / value,
                8: 0.0000254 / value, 9: 1440 / value, 10: 72 / value}.get(unit, 96)
    # target units per inch
    target_per_inch = [1, 1 / 12, 1 / 36, 1 / 63360, 25400, 25.4, 2.54, 0.0254, 0.0000254, 1440, 72, None][target]
    if target_per_inch is None:
        return list(p) + list(p)
    return list(p / per_inch * target_per_inch) + list(p * per_inch / target_per_inch)


def main():
    sections = read(sys.argv[1])
    with open(sys.argv[2], "w") as out:
        for name in ("products", "inverses", "rotations", "transforms", "projections", "units"):
            fn = globals()[name]
            for case in sections.get(name, []):
                out.write(" ".join(repr(float(x)) for x in fn(case)) + "\n")


main()
