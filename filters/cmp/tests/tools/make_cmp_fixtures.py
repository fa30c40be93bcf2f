#!/usr/bin/python3
"""Makes the CMP fixtures of the codec tests from cjpeg output.

A CMP stream is entropy-coded exactly like baseline JPEG with the standard
Huffman tables and the standard quantisation tables scaled by the stored
quality (value = quality * base / 50, below 3 -> 2). So cjpeg, given those
tables, codes the data; this script strips the JPEG markers, puts the
24-byte CMP header in front and scrambles the data.

Usage: make_cmp_fixtures.py OUTDIR   (needs cjpeg and numpy)
"""
import os, subprocess, sys
import numpy as np

MASK = 0x5A  # the scramble mask of the codec
LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
        14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA = [17, 18, 24, 47] + [99] * 4 + [18, 21, 26, 66] + [99] * 4 + [24, 26, 56] + [99] * 5 + \
         [47, 66] + [99] * 6 + [99] * 32


def scaled(base, q):
    return [max(2, min(32767, q * b // 50)) if q * b // 50 >= 3 else 2 for b in base]


def picture(w, h, gray):
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    r = 128 + 100 * np.sin(x / 7.0) * np.cos(y / 11.0)
    g = (x * 255.0 / max(w - 1, 1) + (((x // 4 + y // 4) % 2) * 40)) % 256
    b = 255 * ((x - w / 2) ** 2 + (y - h / 2) ** 2 < (min(w, h) / 3) ** 2) * 0.8 + 20
    img = np.stack([r, g, b], axis=-1).clip(0, 255).astype(np.uint8)
    if gray:
        return b'P5\n%d %d\n255\n' % (w, h) + img[:, :, 0].tobytes()
    return b'P6\n%d %d\n255\n' % (w, h) + img.tobytes()


def entropy_data(jpeg):
    i = 2
    while i < len(jpeg):
        assert jpeg[i] == 0xFF
        m = jpeg[i + 1]
        n = jpeg[i + 2] << 8 | jpeg[i + 3]
        if m == 0xDA:
            data = jpeg[i + 2 + n:]
            assert data[-2:] == b'\xff\xd9'
            return data[:-2]
        i += 2 + n
    raise ValueError('no scan')


def make(out, name, w, h, row, quality, halved=False):
    gray = row == 0
    colour = {0: 0x60, 1: 0x00, 2: 0x20, 3: 0x10}[row]
    sample = {0: None, 1: '2x1', 2: '1x1', 3: '2x2'}[row]
    tables = os.path.join(out, name + '.qt')
    with open(tables, 'w') as f:
        f.write(' '.join(map(str, scaled(LUMA, quality))) + '\n')
        if not gray:
            f.write(' '.join(map(str, scaled(CHROMA, quality))) + '\n')
    args = ['cjpeg', '-qtables', tables, '-quality', '50', '-dct', 'int']
    args += ['-grayscale'] if gray else ['-qslots', '0,1,1', '-sample', sample]
    jpeg = subprocess.run(args, input=picture(w, h, gray), capture_output=True, check=True).stdout
    os.remove(tables)
    data = bytes(b ^ MASK for b in entropy_data(jpeg))
    head = bytearray(24)
    head[0:4] = b'YORL'
    head[6] = colour | (0x80 if halved else 0)
    head[7:9] = (96).to_bytes(2, 'little')
    head[9:11] = (96).to_bytes(2, 'little')
    head[16:18] = w.to_bytes(2, 'little')
    head[18:20] = h.to_bytes(2, 'little')
    head[20] = 8 if gray else 24
    head[21] = 0x20
    head[22:24] = quality.to_bytes(2, 'little')
    with open(os.path.join(out, name + '.cmp'), 'wb') as f:
        f.write(bytes(head) + data)


if __name__ == '__main__':
    out = sys.argv[1]
    make(out, 'c420_q30', 64, 48, 3, 30)
    make(out, 'c420_q150', 61, 37, 3, 150)
    make(out, 'c422_q75', 50, 20, 1, 75)
    make(out, 'c444_q75', 33, 17, 2, 75)
    make(out, 'gray_q40', 45, 29, 0, 40)
    make(out, 'halved_q60', 40, 12, 1, 60, halved=True)
