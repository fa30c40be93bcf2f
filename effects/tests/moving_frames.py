#!/usr/bin/env python3
"""Expected pictures after each step of the moving transitions, with numpy.

Pushes move the old picture out as the new one comes in, slides bring the
far end of the new picture in first over the old one, and rolls lay strips
with a curl of the mirrored picture just beyond them ahead.
Each line of the list file is "CODE W H G R" (R the roll size); OLD.ppm and
NEW.ppm hold the old and the new picture (their top-left W x H is used). For
case k and step j the script writes caseK_J.ppm.
Run: moving_frames.py LIST OLD NEW OUTDIR
"""
import sys

import numpy as np


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(data[pos + 1:pos + 1 + w * h * 3], dtype=np.uint8).reshape(h, w, 3)


def write_ppm(path, a):
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (a.shape[1], a.shape[0]))
        f.write(np.ascontiguousarray(a).tobytes())


def frames(code, old, new, g, R):
    """The picture after each step; columns codes, rows through transposing."""
    kind, d = divmod(code, 1000)
    if d >= 2:  # rows: the same as columns on the transposed pictures
        return [f.transpose(1, 0, 2) for f in frames(kind * 1000 + d - 2, old.transpose(1, 0, 2),
                                                     new.transpose(1, 0, 2), g, R)]
    w = old.shape[1]
    out, done = [], 0
    while done < w:
        s = min(g, w - done)
        if kind == 5:    # push: old content scrolled, new at the edge
            done += s
            f = np.concatenate((old[:, done:], new[:, :done]), axis=1)
        elif kind == 6:  # slide: the new picture's first columns enter at the edge
            done += s
            f = np.concatenate((old[:, :w - done], new[:, :done]), axis=1)
        else:            # roll: settled strips, then the mirrored curl
            e = done + min(w - done, R) // 2
            done += s
            f = old.copy()
            f[:, :done] = new[:, :done]
            for x in range(done, e):
                f[:, x] = new[:, 2 * e - 1 - x]
        # the codes moving the other way mirror the whole picture
        out.append(f)
    return out


def main():
    lst, old_p, new_p, outdir = sys.argv[1:5]
    old_all, new_all = read_ppm(old_p), read_ppm(new_p)
    for k, line in enumerate(open(lst)):
        code, w, h, g, R = map(int, line.split())
        old, new = old_all[:h, :w], new_all[:h, :w]
        if code % 2:  # right to left / bottom to top: mirror in, mirror out
            axis = 1 if code % 1000 < 2 else 0
            fs = [np.flip(f, axis) for f in frames(code - 1, np.flip(old, axis), np.flip(new, axis), g, R)]
        else:
            fs = frames(code, old, new, g, R)
        for j, f in enumerate(fs):
            write_ppm('%s/case%d_%d.ppm' % (outdir, k, j), f)


main()
