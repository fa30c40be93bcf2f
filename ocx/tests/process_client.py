#!/usr/bin/env python3
"""The control's processing members from a ctypes client, end to end against
netpbm, ImageMagick and numpy on pictures made here: Invert, Flip, Reverse,
FastRotate, Trim, Combine, ColorSeparate, GetColorCount, GetHistogram and the
gray histogram and table length of a 12-bit gray picture.

  process_client.py LIBYXPLATFORM LIBYXOCX
"""
import ctypes as C
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

TMP = None


def tool(cmd, out=None):
    """An outside tool with a scratch home; its output to a file when asked."""
    env = dict(os.environ, HOME=TMP, XDG_CONFIG_HOME=TMP, XDG_CACHE_HOME=TMP, TMPDIR=TMP)
    res = subprocess.run(cmd, shell=True, env=env, capture_output=True)
    if res.returncode != 0:
        raise RuntimeError(f'{cmd}: {res.stderr.decode(errors="replace")}')
    if out:
        with open(out, 'wb') as f:
            f.write(res.stdout)
    return res.stdout


def read_pnm(path):
    """Samples of a binary PGM or PPM, rows top down: (h, w) or (h, w, 3)."""
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    magic, w, h, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    ch = 3 if magic == b'P6' else 1
    dt = np.dtype('>u2') if maxval > 255 else np.uint8
    a = np.frombuffer(data, dtype=dt, count=w * h * ch, offset=pos).astype(np.int64)
    return a.reshape((h, w, 3)) if ch == 3 else a.reshape((h, w))


class Lib:
    def __init__(self, platform, ocx):
        out = os.path.dirname(ocx)
        self.k = C.CDLL(os.path.join(out, 'libyxkernel.so'))
        self.f = C.CDLL(os.path.join(out, 'libyxfile.so'))
        self.srv = C.CDLL(ocx)
        self.srv.Y_SetControlBitmap.argtypes = [C.c_void_p, C.c_void_p]
        self.srv.Y_GetControlBitmap.argtypes = [C.c_void_p, C.c_void_p]
        for name in ('Y_GetBitmapRow', 'Y_ChangeBitmapViewPerspective', 'Y_FreeBitmap'):
            getattr(self.k, name).restype = C.c_int

    def load(self, path, bits, order):
        rec = C.create_string_buffer(512)
        cc.check(self.f.Y_LoadBitmap(path.encode(), rec, bits, order, None, None) == 1, f'load {path}')
        return rec

    def pixels(self, rec):
        """The record's samples in the displayed (top-left) order, RGB or gray."""
        top = C.create_string_buffer(512)
        cc.check(self.k.Y_ChangeBitmapViewPerspective(top, C.c_void_p(C.addressof(rec)), 0) == 1, 'to top-left')
        raw = top.raw
        i = lambda o: int.from_bytes(raw[o:o + 4], 'little', signed=True)
        w, h, bpp, order = i(16), i(20), i(24), i(60)
        used = (w * bpp + 7) // 8
        buf = C.create_string_buffer(used)
        rows = []
        for y in range(h):
            self.k.Y_GetBitmapRow(top, buf, y, used)
            rows.append(bytes(buf.raw[:used]))
        self.k.Y_FreeBitmap(top)
        data = b''.join(rows)
        if bpp == 24:
            a = np.frombuffer(data, np.uint8).reshape((h, w, 3)).astype(np.int64)
            return a[:, :, ::-1] if order == 1 else a
        if bpp == 16:
            return np.frombuffer(data, '<u2').reshape((h, w)).astype(np.int64)
        return np.frombuffer(data, np.uint8).reshape((h, w)).astype(np.int64)


def new_control(c):
    clsid = cc.GUID()
    cc.check(c.lib.CLSIDFromProgID(cc.utf16z('Yorl.YorlCtrl.121'), C.byref(clsid)) == cc.S_OK, 'ProgID')
    obj = C.c_void_p()
    cc.check(c.lib.CoCreateInstance(C.byref(clsid), None, 1, C.byref(cc.IID_IDispatch), C.byref(obj)) == cc.S_OK,
             'CoCreateInstance')
    d = cc.Dispatch(c, obj.value)
    d.put('EnableMethodErrors', False)
    d.put('ScaleMode', 3)
    return obj.value, d


def run(c, lib):
    obj, d = new_control(c)
    obj2, d2 = new_control(c)
    call = lambda name, *a: d.text(d.get(name, *a))[1]
    pic = os.path.join(TMP, 'pic.ppm')
    other = os.path.join(TMP, 'other.ppm')
    tool(f'convert -size 67x45 gradient:orange-navy -swirl 140 -depth 8 {pic}')
    tool(f'convert -size 67x45 gradient:white-darkgreen -rotate 90 -resize 67x45! -implode 0.6 -depth 8 {other}')

    def give(path, bits=24, order=1, control=obj):
        rec = lib.load(path, bits, order)
        cc.check(lib.srv.Y_SetControlBitmap(C.c_void_p(control), rec) == 1, 'Y_SetControlBitmap')
        lib.k.Y_FreeBitmap(rec)

    def got():
        rec = C.create_string_buffer(512)
        cc.check(lib.srv.Y_GetControlBitmap(C.c_void_p(obj), rec) == 1, 'Y_GetControlBitmap')
        a = lib.pixels(rec)
        lib.k.Y_FreeBitmap(rec)
        return a

    def against(member, args, command, label):
        give(pic)
        code = call(member, *args)
        want = read_pnm(tool(command, os.path.join(TMP, 'want.pnm')) and os.path.join(TMP, 'want.pnm'))
        have = got()
        cc.check(code == 0 and have.shape == want.shape and np.array_equal(have, want),
                 f'{label}: code {code}, {have.shape} against {want.shape}, '
                 f'{int(np.sum(have != want)) if have.shape == want.shape else "-"} samples differ')

    against('Invert', (), f'pnminvert {pic}', 'Invert is pnminvert')
    against('Flip', (), f'pamflip -tb {pic}', 'Flip is pamflip -tb')
    against('Reverse', (), f'pamflip -lr {pic}', 'Reverse is pamflip -lr')
    for angle, flag in ((90, '-cw'), (180, '-r180'), (270, '-ccw')):
        against('FastRotate', (angle,), f'pamflip {flag} {pic}', f'FastRotate {angle} is pamflip {flag}')
    against('Trim', (5.0, 7.0, 40.0, 21.0), f'pamcut -left 5 -top 7 -width 40 -height 21 {pic}',
            'Trim is pamcut')

    # the source comes through the other control's hand-over block
    give(other, control=obj2)
    block = d2.text(d2.get('Bitmap'))[1]
    cc.check(block != 0, 'the other control hands its bitmap out')
    for op, flags, arith in ((0x000, 'AND', '-and'), (0x100, 'OR', '-or'), (0x200, 'XOR', '-xor'),
                             (0xA00, 'MIN', '-minimum'), (0xB00, 'MAX', '-maximum'), (0x900, 'AVG', '-mean')):
        give(pic)
        code = call('Combine', 0.0, 0.0, 67.0, 45.0, block, 0.0, 0.0, op)
        want = read_pnm(tool(f'pamarith {arith} {pic} {other}', os.path.join(TMP, 'arith.pnm')) and
                        os.path.join(TMP, 'arith.pnm'))
        have = got()
        if flags == 'AVG':
            # pamarith rounds a half up; the kernel's average truncates it
            want = want - ((read_pnm(pic) + read_pnm(other)) & 1)
        cc.check(code == 0 and np.array_equal(have, want),
                 f'Combine CB_OP_{flags} is pamarith {arith}: code {code}, {int(np.sum(have != want))} differ')

    # planes: red, green and blue of the RGB separation
    give(pic)
    cc.check(call('ColorSeparate', 0) == 0, 'ColorSeparate')
    c.lib.GlobalLock.restype = C.c_void_p
    for plane, channel in ((0, 2), (1, 1), (2, 0)):
        h = d.text(d.get('ColorPlanes', plane))[1]
        cc.check(h != 0, f'plane {plane} handed out')
        p = c.lib.GlobalLock(C.c_void_p(h))
        c.lib.GlobalSize.restype = C.c_size_t
        rec = C.create_string_buffer(C.string_at(p, c.lib.GlobalSize(C.c_void_p(h))), 512)
        c.lib.GlobalUnlock(C.c_void_p(h))
        have = lib.pixels(rec)
        want = read_pnm(tool(f'pamchannel -infile {pic} -tupletype GRAYSCALE {channel} | pamtopnm', os.path.join(TMP, 'ch.pgm')) and
                        os.path.join(TMP, 'ch.pgm'))
        cc.check(np.array_equal(have, want), f'ColorPlanes {plane} is pamchannel {channel}')

    # colour count and histograms
    give(pic)
    count = call('GetColorCount')
    want = int(tool(f'identify -format %k {pic}').decode().strip())
    cc.check(count == want, f'GetColorCount {count} is identify %k {want}')
    rgb = read_pnm(pic)
    for channel, index in ((1, 0), (2, 1), (3, 2)):
        cc.check(call('GetHistogram', channel) == 0, f'GetHistogram {channel}')
        have = [d.text(d.get('HistogramTable', i))[1] for i in range(256)]
        want = np.bincount(rgb[:, :, index].ravel(), minlength=256).tolist()
        cc.check(have == want, f'GetHistogram {channel} is numpy\'s count of channel {index}')

    # a 12-bit gray picture
    gray = os.path.join(TMP, 'gray12.pgm')
    tool(f'pgmramp -diagonal 70 50 | pnmdepth 4095', gray)
    give(gray, 12, 2)
    cc.check(d.text(d.get('LevelLUTLength'))[1] == 4096, 'a 12-bit gray picture asks 4096 table entries')
    cc.check(call('GetHistogramGray') == 0, 'GetHistogramGray')
    size = d.text(d.get('HistogramGrayTableSize'))[1]
    have = [d.text(d.get('HistogramGrayTable', i))[1] for i in range(size)]
    want = np.bincount(read_pnm(gray).ravel(), minlength=4096).tolist()
    cc.check(size == 4096 and have == want, f'the gray histogram ({size} entries) is numpy\'s bincount')

    cc.release(obj)
    cc.release(obj2)


def main():
    global TMP
    libpath, ocx = sys.argv[1], sys.argv[2]
    TMP = tempfile.mkdtemp(prefix='yxocxprocess')
    os.environ['YX_REGISTRY_DIR'] = TMP
    try:
        c = cc.Client(libpath)
        srv = C.CDLL(ocx)
        cc.check(srv.DllRegisterServer() == cc.S_OK, 'DllRegisterServer')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        run(c, Lib(libpath, ocx))
        c.lib.CoFreeUnusedLibraries()
        cc.check(srv.DllUnregisterServer() == cc.S_OK, 'DllUnregisterServer')
    finally:
        shutil.rmtree(TMP, ignore_errors=True)
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
