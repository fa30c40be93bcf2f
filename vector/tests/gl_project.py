#!/usr/bin/python3
"""Window pixels of drawing points under the OpenGL view engine's matrices,
computed with numpy from the engine's description (not from its code).

Input (stdin, one line of numbers each):
  W H unit cx cy cz           viewport size, record unit and centre
  ox oy oz                    the drawing's origin
  rx ry rz sx sy sz tx ty tz  rotation (degrees), scale, translation
  theta phi lx ly lz dist persp viewmode extent
  then one line "x y z" per point.
Output: one line "col row" per point (row 0 at the top)."""
import math
import sys

import numpy as np


def T(x, y, z):
    m = np.eye(4)
    m[:3, 3] = [x, y, z]
    return m


def R(deg, axis):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    x, y, z = np.array(axis, float) / np.linalg.norm(axis)
    m = np.eye(4)
    m[:3, :3] = [[x * x * (1 - c) + c, x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
                 [y * x * (1 - c) + z * s, y * y * (1 - c) + c, y * z * (1 - c) - x * s],
                 [x * z * (1 - c) - y * s, y * z * (1 - c) + x * s, z * z * (1 - c) + c]]
    return m


def S(x, y, z):
    return np.diag([x, y, z, 1.0])


def ortho(l, r, b, t, n, f):
    return np.array([[2 / (r - l), 0, 0, -(r + l) / (r - l)], [0, 2 / (t - b), 0, -(t + b) / (t - b)],
                     [0, 0, -2 / (f - n), -(f + n) / (f - n)], [0, 0, 0, 1]])


def perspective(fovy, aspect, n, f):
    k = 1 / math.tan(math.radians(fovy) / 2)
    return np.array([[k / aspect, 0, 0, 0], [0, k, 0, 0], [0, 0, (f + n) / (n - f), 2 * f * n / (n - f)],
                     [0, 0, -1, 0]])


def main():
    rows = [list(map(float, line.split())) for line in sys.stdin if line.strip()]
    W, H, u, cx, cy, cz = rows[0]
    ox, oy, oz = rows[1]
    rx, ry, rz, sx, sy, sz, tx, ty, tz = rows[2]
    theta, phi, lx, ly, lz, dist, persp, viewmode, extent = rows[3]
    aspect = W / H
    if persp:
        P = perspective(45, aspect, 0.0001, 100) @ T(0, 0, -2 * dist / extent)  # eye on +z looking at 0
    elif viewmode:
        P = ortho(-1, 1, -1, 1, -1e30, 1e30)
    elif H < W:
        P = ortho(-aspect, aspect, -1, 1, -1e30, 1e30)
    else:
        P = ortho(-1, 1, -1 / aspect, 1 / aspect, -1e30, 1e30)
    c = np.array([(ox - cx) / u, (oy - cy) / u, -(cz + oz) / u])
    t_, f_ = theta * 0.01745329, (90 - phi) * 0.01745329
    cam = np.array([[math.cos(t_), math.sin(f_) * math.sin(t_), math.cos(f_) * math.sin(t_), 0],
                    [-math.sin(t_), math.sin(f_) * math.cos(t_), math.cos(f_) * math.cos(t_), 0],
                    [0, math.cos(f_), -math.sin(f_), 0], [0, 0, 0, 1]]).T  # given column by column
    M = (T(*-c) @ R(rx, (1, 0, 0)) @ R(ry, (0, 1, 0)) @ R(rz, (0, 0, 1)) @ S(sx, sy, sz) @ T(*c) @ T(tx, ty, tz)
         @ T(lx - ox, ly - oy, lz - oz) @ cam)
    for x, y, z in rows[4:]:
        v = P @ M @ np.array([(x - cx) / u, (y - cy) / u, -(cz + z) / u, 1.0])
        n = v[:3] / v[3]
        xw, yw = (n[0] + 1) / 2 * W, (n[1] + 1) / 2 * H
        print(math.floor(xw), int(H) - 1 - math.floor(yw))


main()
