#!/usr/bin/python3
"""Writes lossless JPEG files (ITU-T T.81 Annex H, SOF3, Huffman) for the
decoder tests, with the source samples beside them as PGM/PPM.

    make_lossless.py OUT.jpg:OUT.pnm:WIDTH:HEIGHT:BITS:COMPONENTS:PREDICTOR:RESTART_ROWS ...

one file for each argument (RESTART_ROWS 0: no restart interval).

Samples: a deterministic picture with ramps, noise and hard jumps (a jump of
half the range makes a difference of -2^15 in 16-bit images). Restart
intervals cover whole rows; after each marker the first sample of every
component is predicted from 2^(P-1) and the rest of that row from the left.
Category 16 carries 16 additional bits like the others (so -32768 is 0x7FFF),
as ffmpeg reads and writes it.
"""
import sys

import numpy as np


def picture(w, h, bits, nc):
    rng = np.random.default_rng(1234 + w * 7 + h * 13 + bits + nc)
    top = (1 << bits) - 1
    y, x = np.mgrid[0:h, 0:w]
    planes = []
    for c in range(nc):
        base = (x * top // max(w - 1, 1) + c * top // 3) % (top + 1)
        wave = (np.sin(x / 3.0 + c) * np.cos(y / 4.0) * top / 5).astype(np.int64)
        noise = rng.integers(-top // 40 - 1, top // 40 + 2, size=(h, w))
        v = np.clip(base + wave + noise, 0, top)
        v[(x // 5 + y // 3) % 7 == 0] = 0
        v[(x // 5 + y // 3) % 7 == 1] = top
        if bits == 16:
            v[:, ::4] = np.where(v[:, ::4] < 32768, v[:, ::4] + 32768, v[:, ::4] - 32768)
        planes.append(v.astype(np.int64))
    return planes


def predict(sel, ra, rb, rc):
    return {1: ra, 2: rb, 3: rc, 4: ra + rb - rc, 5: ra + ((rb - rc) >> 1), 6: rb + ((ra - rc) >> 1),
            7: (ra + rb) // 2}[sel]


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, v, n):
        for i in range(n - 1, -1, -1):
            self.acc = (self.acc << 1) | ((v >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = 0
                self.n = 0

    def flush(self):
        while self.n:
            self.put(1, 1)


# 17 categories: two codes each of lengths 2..9, one of length 10
COUNTS = [0, 2, 2, 2, 2, 2, 2, 2, 2, 1, 0, 0, 0, 0, 0, 0]


def codes():
    table, code, sym = {}, 0, 0
    for length, count in enumerate(COUNTS, 1):
        for _ in range(count):
            table[sym] = (code, length)
            code += 1
            sym += 1
        code <<= 1
    return table


def write(arg):
    out, pnm, *rest = arg.split(':')
    w, h, bits, nc, sel, restart_rows = map(int, rest)
    planes = picture(w, h, bits, nc)
    huff = codes()
    bw = Bits()
    init = 1 << (bits - 1)
    segments = []
    interval_row = 0
    for yy in range(h):
        if restart_rows and yy and yy % restart_rows == 0:
            bw.flush()
            segments.append(bytes(bw.out))
            bw = Bits()
            interval_row = yy
        for xx in range(w):
            for c in range(nc):
                p = planes[c]
                if yy == interval_row:
                    pred = init if xx == 0 else p[yy, xx - 1]
                elif xx == 0:
                    pred = p[yy - 1, xx]
                else:
                    pred = predict(sel, p[yy, xx - 1], p[yy - 1, xx], p[yy - 1, xx - 1])
                d = (int(p[yy, xx]) - int(pred)) & 0xFFFF
                if d >= 32768:
                    d -= 65536
                s = abs(d).bit_length()
                code, length = huff[s]
                bw.put(code, length)
                if s:
                    bw.put(d if d > 0 else d + (1 << s) - 1, s)
    bw.flush()
    segments.append(bytes(bw.out))

    def seg(marker, body):
        return bytes([0xFF, marker, (len(body) + 2) >> 8, (len(body) + 2) & 0xFF]) + body

    j = bytearray(b'\xFF\xD8')
    sof = bytes([bits, h >> 8, h & 0xFF, w >> 8, w & 0xFF, nc])
    for c in range(nc):
        sof += bytes([c + 1, 0x11, 0])
    j += seg(0xC3, sof)
    j += seg(0xC4, bytes([0x00] + COUNTS + list(range(17))))
    if restart_rows:
        j += seg(0xDD, bytes([(restart_rows * w) >> 8, (restart_rows * w) & 0xFF]))
    sos = bytes([nc]) + b''.join(bytes([c + 1, 0x00]) for c in range(nc)) + bytes([sel, 0, 0])
    j += seg(0xDA, sos)
    for i, s in enumerate(segments):
        if i:
            j += bytes([0xFF, 0xD0 + (i - 1) % 8])
        j += s
    j += b'\xFF\xD9'
    open(out, 'wb').write(j)

    maxval = (1 << bits) - 1
    head = ('P5' if nc == 1 else 'P6') + '\n%d %d\n%d\n' % (w, h, maxval)
    arr = np.stack(planes, axis=-1).reshape(h, w * nc)
    data = arr.astype('>u2').tobytes() if maxval > 255 else arr.astype(np.uint8).tobytes()
    open(pnm, 'wb').write(head.encode() + data)


if __name__ == '__main__':
    for arg in sys.argv[1:]:
        write(arg)
