#!/usr/bin/python3
"""Decodes the merged image of an 8-bit or bitmap PSD file (raw or PackBits)
to a binary PPM, independently of the plug-in: psd_decode.py in.psd out.ppm.
CMYK turns into RGB by R = C + K - 255 (the file holds inverted inks)."""
import struct
import sys

import numpy as np


def unpack_bits(src, size):
    out = bytearray()
    i = 0
    while i < len(src) and len(out) < size:
        b = src[i]
        i += 1
        if b < 128:
            out += src[i:i + b + 1]
            i += b + 1
        elif b > 128:
            out += bytes([src[i]]) * (257 - b)
            i += 1
    return bytes(out[:size]).ljust(size, b"\0")


def main(path, out):
    d = open(path, "rb").read()
    ch, h, w, depth, mode = struct.unpack(">HIIHH", d[12:26])
    p = 26
    n = struct.unpack(">I", d[p:p + 4])[0]
    cmap = np.frombuffer(d[p + 4:p + 4 + n], np.uint8)
    p += 4 + n
    for _ in range(2):
        p += 4 + struct.unpack(">I", d[p:p + 4])[0]
    comp = struct.unpack(">H", d[p:p + 2])[0]
    p += 2
    rb = (w * depth + 7) // 8
    planes = []
    if comp == 0:
        for c in range(ch):
            planes.append(np.frombuffer(d, np.uint8, rb * h, p + c * rb * h).reshape(h, rb))
    else:
        counts = struct.unpack(">%dH" % (ch * h), d[p:p + 2 * ch * h])
        q = p + 2 * ch * h
        for c in range(ch):
            rows = []
            for y in range(h):
                k = counts[c * h + y]
                rows.append(np.frombuffer(unpack_bits(d[q:q + k], rb), np.uint8))
                q += k
            planes.append(np.stack(rows))
    if mode == 0:
        g = (1 - np.unpackbits(planes[0], axis=1)[:, :w]).astype(np.uint8) * 255
        rgb = np.stack([g, g, g], axis=2)
    elif mode == 1:
        rgb = np.stack([planes[0]] * 3, axis=2)
    elif mode == 2:
        idx = planes[0].astype(int)
        rgb = np.stack([cmap[idx], cmap[256 + idx], cmap[512 + idx]], axis=2)
    elif mode == 3:
        rgb = np.stack(planes[:3], axis=2)
    else:
        k = planes[3].astype(int)
        rgb = np.stack([np.clip(planes[c].astype(int) + k - 255, 0, 255) for c in range(3)], axis=2)
    with open(out, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(rgb.astype(np.uint8).tobytes())


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
