#!/usr/bin/env python3
"""The process object from a ctypes client, as a script author would use it:
both servers registered in a temporary registry, a Raster and the process
object created by ProgID, the Raster filled with SetDIB from a BMP that
`convert` wrote, every result read back with GetDIB. Against ImageMagick:
Flip, Reverse, Invert, FastRotate, Rotate with ROTATE_RESIZE, Trim,
ColorSeparate plane by plane through ColorPlanes, GetHistogram and
GetColorCount; against numpy on the same pixels: Combine with every CB_OP_
operation, Fill and RemapIntensity.

  process_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXCOMPROCESS
"""
import ctypes as C
import importlib.util
import os
import re
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, *path))
    m = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(m)
    return m


cc = load('comclient', '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py')
pc = load('process_client_ocx', '..', '..', '..', 'ocx', 'tests', 'process_client.py')

VT_DISPATCH = 9
ROTATE_RESIZE = 1
COLORSEP_RGB = 0
CHANNEL_MASTER, CHANNEL_RED = 0, 1
CB_OPS = {'AND': 0, 'OR': 256, 'XOR': 512, 'ADD': 768, 'SUBSRC': 1024, 'SUBDST': 1280, 'MUL': 1536,
          'DIVSRC': 1792, 'DIVDST': 2048, 'AVG': 2304, 'MIN': 2560, 'MAX': 2816}


def tool(cmd, tmp):
    env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=tmp, XDG_CACHE_HOME=tmp, TMPDIR=tmp)
    res = subprocess.run(cmd, shell=True, env=env, capture_output=True)
    if res.returncode != 0:
        raise RuntimeError(f'{cmd}: {res.stderr.decode(errors="replace")}')
    return res.stdout


class Objects:
    """The client's Rasters and the process object, called by name."""

    def __init__(self, c, tmp):
        self.c, self.lib, self.tmp = c, c.lib, tmp

    def arg(self, d):
        """A Raster as an IDispatch argument (the call's clean-up releases it)."""
        cc.vcall(d.obj, 1, C.c_uint32)(d.obj)
        v = cc.VARIANT()
        v.vt, v.u.p = VT_DISPATCH, d.obj
        return v

    def set_bmp(self, r, path):
        data = open(path, 'rb').read()[14:]
        h = cc.block_of(self.lib, data)
        ret = r.call('SetDIB', h)[1]
        self.lib.GlobalFree(C.c_void_p(h))
        return ret

    def set_image(self, r, a, name='src'):
        """An RGB (h, w, 3) or gray (h, w) array into the Raster through a BMP that ImageMagick wrote."""
        ppm = os.path.join(self.tmp, name + '.pnm')
        h, w = a.shape[:2]
        with open(ppm, 'wb') as f:
            if a.ndim == 3:
                f.write(b'P6 %d %d 255\n' % (w, h) + a.astype(np.uint8).tobytes())
            else:
                f.write(b'P5 %d %d 255\n' % (w, h) + a.astype(np.uint8).tobytes())
        bmp = os.path.join(self.tmp, name + '.bmp')
        tool(f"convert '{ppm}' {'-type Grayscale ' if a.ndim == 2 else '-type TrueColor '}BMP3:'{bmp}'", self.tmp)
        cc.check(self.set_bmp(r, bmp) == 0, f'SetDIB of {name}')
        return bmp

    def image(self, r):
        """The Raster's current bitmap as (h, w, 3), read by ImageMagick from its DIB."""
        hr, h, _ = r.call('GetDIB')
        if not h:
            return None
        dib = cc.bytes_of(self.lib, h)
        self.lib.GlobalFree(C.c_void_p(h))
        head = int.from_bytes(dib[0:4], 'little')
        bits = int.from_bytes(dib[14:16], 'little')
        used = int.from_bytes(dib[32:36], 'little')
        colours = used or (1 << bits if bits <= 8 else 0)
        off = 14 + head + 4 * colours
        bmp = os.path.join(self.tmp, 'back.bmp')
        with open(bmp, 'wb') as f:
            f.write(b'BM' + (14 + len(dib)).to_bytes(4, 'little') + b'\0\0\0\0' + off.to_bytes(4, 'little') + dib)
        out = os.path.join(self.tmp, 'back.ppm')
        tool(f"convert '{bmp}' -depth 8 ppm:'{out}'", self.tmp)
        a = pc.read_pnm(out)
        return a if a.ndim == 3 else np.repeat(a[:, :, None], 3, axis=2)

    def oracle(self, bmp, ops):
        out = os.path.join(self.tmp, 'oracle.ppm')
        tool(f"convert '{bmp}' {ops} -depth 8 ppm:'{out}'", self.tmp)
        a = pc.read_pnm(out)
        return a if a.ndim == 3 else np.repeat(a[:, :, None], 3, axis=2)


def same(a, b):
    return a is not None and b is not None and a.shape == b.shape and np.array_equal(a, b)


def imagemagick(o, r, p):
    h, w = 37, 53
    y, x = np.mgrid[0:h, 0:w]
    src = np.stack([(x * 19 + y * 7) & 255, (x * 5 + y * 31) & 255, (x * y * 3) & 255], axis=2)
    bmp = o.set_image(r, src)
    ra = o.arg

    def run(name, member, *args, ops):
        o.set_bmp(r, bmp)
        hr, ret, _ = p.call(member, ra(r.d), *args)
        got, want = o.image(r), o.oracle(bmp, ops)
        cc.check(hr == cc.S_OK and ret == 0 and same(got, want),
                 f'{name} equals convert {ops} (pRet {ret}, {None if got is None else got.shape})')

    run('Flip', 'Flip', ops='-flip')
    run('Reverse', 'Reverse', ops='-flop')
    run('Invert', 'Invert', ops='-negate')
    for deg in (90, 180, 270):
        run(f'FastRotate {deg}', 'FastRotate', deg, ops=f'-rotate {deg}')
    for angle in (9000, 27000):
        run(f'Rotate {angle} resized', 'Rotate', angle, ROTATE_RESIZE, 0, ops=f'-rotate {angle // 100}')
    run('Trim', 'Trim', 5.0, 3.0, 20.0, 11.0, ops='-crop 20x11+5+3 +repage')

    # the planes one by one, read through a second Raster given each bare record
    o.set_bmp(r, bmp)
    hr, ret, _ = p.call('ColorSeparate', ra(r.d), COLORSEP_RGB)
    cc.check(ret == 0, f'ColorSeparate RGB ({ret})')
    holder = Raster(o.c.create('YorlRaster.YorlRaster')[1])
    for plane, channel in ((0, 2), (1, 1), (2, 0)):  # blue, green, red
        v = p.get('ColorPlanes', plane)
        cc.check(v != 0, f'ColorPlanes({plane}) holds a bitmap')
        cc.check(holder.put('Bitmap', v) == cc.S_OK, f'ColorPlanes({plane}) opens as a bitmap value')
        got = o.image(holder)
        want = o.oracle(bmp, f'-channel {"RGB"[channel]} -separate')
        cc.check(same(got, want), f'plane {plane} equals convert -separate channel {channel}')
    cc.check(p.get('ColorPlanes', 3) == 0, 'no fourth plane for RGB')
    holder.d.release()

    # the red channel's histogram and the colour count
    o.set_bmp(r, bmp)
    hr, ret, _ = p.call('GetHistogram', ra(r.d), CHANNEL_RED)
    cc.check(ret == 0, f'GetHistogram ({ret})')
    ours = [p.get('HistogramTable', i) for i in range(256)]
    text = tool(f"convert '{bmp}' -channel R -separate -format %c histogram:info:", o.tmp).decode()
    theirs = [0] * 256
    for line in text.splitlines():
        m = re.match(r'\s*(\d+):\s*\(\s*(\d+)', line)
        if m:
            theirs[int(m.group(2))] += int(m.group(1))
    cc.check(ours == theirs, 'GetHistogram of red equals histogram:info:')
    count = p.call('GetColorCount', ra(r.d))[1]
    want = int(tool(f"identify -format %k '{bmp}'", o.tmp))
    cc.check(count == want, f'GetColorCount {count} equals identify %k {want}')


def arithmetic(d, s, op):
    d, s, m = d.astype(np.int64), s.astype(np.int64), 255
    return {'AND': d & s, 'OR': d | s, 'XOR': d ^ s, 'ADD': np.minimum(d + s, m),
            'SUBSRC': np.maximum(d - s, 0), 'SUBDST': np.maximum(s - d, 0), 'MUL': d * s // m,
            'DIVSRC': np.where(s == 0, m, np.minimum(m * d // np.maximum(s, 1), m)),
            'DIVDST': np.where(d == 0, m, np.minimum(m * s // np.maximum(d, 1), m)), 'AVG': (d + s) >> 1,
            'MIN': np.minimum(d, s), 'MAX': np.maximum(d, s)}[op]


def with_numpy(o, r, p):
    h, w = 24, 40
    y, x = np.mgrid[0:h, 0:w]
    dst = np.stack([(x * 11 + y * 3) & 255, (x * 7) & 255, (y * 9 + 40) & 255], axis=2)
    src = np.stack([(x * 5 + y * 17) & 255, (255 - x * 6) & 255, (x * y) & 255], axis=2)
    rs = Raster(o.c.create('YorlRaster.YorlRaster')[1])
    dbmp = o.set_image(r, dst, 'dst')
    o.set_image(rs, src, 'srcimg')
    rect = (6, 4, 20, 12)  # left, top, width, height in pixels
    sx, sy = 3, 2
    for name, code in CB_OPS.items():
        o.set_bmp(r, dbmp)
        hr, ret, _ = p.call('Combine', o.arg(r.d), float(rect[0]), float(rect[1]), float(rect[2]), float(rect[3]),
                            o.arg(rs.d), float(sx), float(sy), code)
        want = dst.copy()
        l, t, cw, ch = rect
        want[t:t + ch, l:l + cw] = arithmetic(dst[t:t + ch, l:l + cw], src[sy:sy + ch, sx:sx + cw], name)
        cc.check(ret == 0 and same(o.image(r), want), f'Combine CB_OP_{name} equals numpy (pRet {ret})')
    rs.d.release()

    o.set_bmp(r, dbmp)
    ret = p.call('Fill', o.arg(r.d), 0x3366CC)[1]
    want = np.zeros_like(dst)
    want[:, :] = (0xCC, 0x66, 0x33)
    cc.check(ret == 0 and same(o.image(r), want), 'Fill equals numpy')

    table = [(255 - i) // 2 + (i % 3) for i in range(256)]
    for i, v in enumerate(table):
        p.d.invoke('RemapTable', cc.DISPATCH_PROPERTYPUT, i, v, named=True)
    o.set_bmp(r, dbmp)
    ret = p.call('RemapIntensity', o.arg(r.d), CHANNEL_MASTER)[1]
    want = np.array(table)[dst]
    cc.check(ret == 0 and same(o.image(r), want), 'RemapIntensity equals numpy')


class Raster:
    def __init__(self, d):
        self.d = d

    def get(self, name, *args):
        return self.d.text(self.d.get(name, *args))[1]

    def call(self, name, *args):
        hr, value, text = self.d.call(name, *args)
        return hr, value, text

    def put(self, name, value):
        return self.d.put(name, value)


def main():
    libpath, raster_so, process_so = sys.argv[1:4]
    with cc.TempRegistry('yxprocclient') as registry:
        c = cc.Client(libpath)
        lib = c.lib
        cc.global_memory(lib)
        for so in (raster_so, process_so):
            cc.check(c.register(so)[1] == cc.S_OK, f'DllRegisterServer of {os.path.basename(so)}')
        text = registry.text().decode('utf-8')
        cc.check('@="YorlRasterProcess.YorlRasterProcess.121"' in text, 'the ProgID is registered with its CurVer')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')
        hr, rd = c.create('YorlRaster.YorlRaster')
        cc.check(hr == cc.S_OK, 'a Raster by ProgID')
        hr, pd = c.create('YorlRasterProcess.YorlRasterProcess')
        cc.check(hr == cc.S_OK, 'the process object by ProgID')
        r, p = Raster(rd), Raster(pd)
        r.put('ScaleMode', 3)
        o = Objects(c, registry.dir)
        # method errors raise by default: a null Raster is a COM error with 20013
        hr, ret, text = p.call('Flip', None)
        cc.check(hr == cc.DISP_E_EXCEPTION and text and text.startswith('Yorl Error'),
                 f'Flip of nothing raises ({hr:#x}, {text!r})')
        p.put('EnableMethodErrors', False)
        cc.check(p.call('Flip', None)[1] == 20013, 'Flip of nothing gives 20013 quietly')
        imagemagick(o, r, p)
        with_numpy(o, r, p)
        pd.release()
        rd.release()
        lib.CoFreeUnusedLibraries()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
