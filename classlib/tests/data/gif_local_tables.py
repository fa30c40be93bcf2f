#!/usr/bin/env python3
"""Writes a GIF89a of frames with local colour tables only (no global table):
gif_local_tables.py OUT. Frame k is 6 x 4, at (k, k), filled by a diagonal
pattern of its own four colours."""
import struct
import sys

FRAMES = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)],
    [(10, 20, 30), (200, 100, 50), (0, 0, 0), (90, 90, 90)],
]
W, H = 6, 4


def lzw(indices, min_size=2):
    # fixed-width codes: a clear code before the table would widen them
    clear, end, width = 1 << min_size, (1 << min_size) + 1, min_size + 1
    codes, run = [clear], 0
    for i in indices:
        if run == (1 << min_size) - 2:
            codes.append(clear)
            run = 0
        codes.append(i)
        run += 1
    codes.append(end)
    bits = "".join(format(c, "0%db" % width)[::-1] for c in codes)
    bits += "0" * (-len(bits) % 8)
    data = bytes(int(bits[i:i + 8][::-1], 2) for i in range(0, len(bits), 8))
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return bytes([min_size]) + blocks + b"\0"


out = bytearray(b"GIF89a" + struct.pack("<HHBBB", W + 2, H + 2, 0x00, 0, 0))
for k, colours in enumerate(FRAMES):
    out += b"\x21\xf9\x04\x00" + struct.pack("<H", 10) + b"\x00\x00"
    out += b"\x2c" + struct.pack("<HHHHB", k, k, W, H, 0x81)
    out += bytes(c for rgb in colours for c in rgb)
    out += lzw([(x + y) % 4 for y in range(H) for x in range(W)])
out += b"\x3b"
open(sys.argv[1], "wb").write(out)
