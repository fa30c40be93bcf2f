#!/usr/bin/env python3
"""The I/O server from a ctypes client, as a script author would use it: both
servers registered in a temporary registry, a Raster and an I/O object by
ProgID, every member called by name through IDispatch, events answered from
the handlers. Files that ImageMagick, netpbm, cjpeg, gifsicle and tiffcp make
load to the pixels `convert` gives; pages go to the list with their FilePage
events; headerless gray described in a LoadInfo handler equals rawtopgm; the
file facts equal identify's; a missing file leaves the list empty and the
Raster's settings as they were; a ProgressStatus handler that clears
EnableProgressEvent cancels with 20100.

  io_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXCOMIO
"""
import ctypes as C
import importlib.util
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, '..', '..', '..', *path))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


cc = load('comclient', 'platform', 'tests', 'com', 'comclient.py')
pc = load('process_client', 'ocx', 'tests', 'process_client.py')
rc = load('raster_client', 'com', 'raster', 'tests', 'raster_client.py')

DIID_IOEvents = cc.GUID.parse('58543647-EF87-49D9-A1FC-05A3EAD6311E')
FILE_RAW, LOADINFO_TOPLEFT, LOADINFO_PALETTE = 153, 0x1, 0x1000
PROGRESS, LOADINFO, FILEPAGE = 1, 2, 3


def mapped(status):
    return 20000 - status


def sh(cmd, cwd):
    subprocess.run(cmd, shell=True, cwd=cwd, check=True, stderr=subprocess.DEVNULL)


class Handlers(cc.Sink):
    """The I/O object's events, each answered by the handler set for it."""

    def __init__(self, client):
        super().__init__(client, DIID_IOEvents)
        self.on = {}

    def invoke(self, this, dispid, riid, lcid, flags, dp, res, ei, argerr):
        hr = super().invoke(this, dispid, riid, lcid, flags, dp, res, ei, argerr)
        if dispid in self.on:
            self.on[dispid](self.log[-1][1])
        return hr

    def take(self, dispid=None):
        out = [e for e in self.log if dispid is None or e[0] == dispid]
        self.log.clear()
        return out


def oracle(path, tmp):
    """(width, height, [rgb]) as `convert` reads the file, its origin applied."""
    out = os.path.join(tmp, 'oracle.ppm')
    subprocess.run(['convert', path, '-auto-orient', '-depth', '8', 'ppm:' + out], check=True,
                   stderr=subprocess.DEVNULL)
    a = pc.read_pnm(out)
    rows = a.reshape(-1, 3)
    return a.shape[1], a.shape[0], [tuple(int(v) for v in p) for p in rows]


def max_diff(a, b):
    if a[:2] != b[:2]:
        return 1 << 20
    return max((abs(p - q) for x, y in zip(a[2], b[2]) for p, q in zip(x, y)), default=0)


class Object(cc.Dispatch):
    def get_value(self, name, *args):
        return self.text(self.get(name, *args))[1]

    def ret(self, name, *args):
        """A member's pRet, the call's HRESULT checked to be S_OK."""
        hr, value, text = self.call(name, *args)
        cc.check(hr == cc.S_OK, f'{name}{args}: HRESULT {hr:#x} {text or ""}')
        return value


def loading(io, r, ev, tmp):
    sh("convert -size 23x17 -seed 7 plasma:fractal -depth 8 src.ppm && ppmtopgm src.ppm > gray.pgm", tmp)
    cases = [
        ('im.bmp', 'convert src.ppm BMP3:im.bmp', 0),
        ('im8.bmp', 'convert src.ppm -colors 200 -type palette BMP3:im8.bmp', 0),
        ('im4.bmp', 'convert src.ppm -colors 12 -type palette BMP3:im4.bmp', 0),
        ('im.pcx', 'convert src.ppm im.pcx', 0),
        ('nb.ppm', 'cp src.ppm nb.ppm', 0),
        ('nb.pgm', 'cp gray.pgm nb.pgm', 0),
        ('nb.pbm', 'pgmtopbm gray.pgm > nb.pbm', 0),
        ('nb.tga', 'pamtotga -rgb src.ppm > nb.tga', 0),
        ('gs.gif', 'ppmquant 32 src.ppm | ppmtogif | gifsicle > gs.gif', 0),
        ('gs2.gif', 'ppmquant 4 src.ppm | ppmtogif | gifsicle --colors 4 > gs2.gif', 0),
        ('cj.jpg', 'cjpeg -quality 92 -sample 1x1 src.ppm > cj.jpg', 3),
        ('cjg.jpg', 'cjpeg -grayscale gray.pgm > cjg.jpg', 3),
        ('tc.tif', 'convert src.ppm a.tif && tiffcp -c lzw a.tif tc.tif', 0),
        ('tcg.tif', 'convert gray.pgm -depth 8 g.tif && tiffcp -c packbits g.tif tcg.tif', 0),
        ('tc1.tif', 'convert gray.pgm -monochrome -compress Group4 m.tif && tiffcp -c g4 m.tif tc1.tif', 0),
    ]
    for name, make, tolerance in cases:
        sh(make, tmp)
        path = os.path.join(tmp, name)
        got = io.ret('Load', r.obj_value(), path, 0, 1, -1)
        count = r.get_value('BitmapListCount')
        ok = got == 0 and count == 1
        cc.check(ok, f'Load {name}: pRet {got}, {count} items')
        if ok:
            d = max_diff(rc.raster_pixels(rc.Raster(r)), oracle(path, tmp))
            cc.check(d <= tolerance, f'{name} loads to the pixels convert gives (differs by {d})')

    # pages: (lPage, lPages) -> items, each with its FilePage event
    sh('convert -size 20x10 xc:red -size 20x10 gradient:blue-yellow -size 20x10 xc:navy -depth 8 '
       '-units PixelsPerInch -density 96 three.tif', tmp)
    for page, pages, items in ((1, -1, 3), (2, -1, 2), (1, 2, 2), (3, 1, 1)):
        ev.take()
        got = io.ret('Load', r.obj_value(), os.path.join(tmp, 'three.tif'), 0, page, pages)
        heard = len(ev.take(FILEPAGE))
        count = r.get_value('BitmapListCount')
        cc.check(got == 0 and count == items and heard == items,
                 f'pages ({page}, {pages}): pRet {got}, {count} items, {heard} FilePage (want {items})')

    # a missing file: an empty list, the Raster's settings as they were
    r.put('EnableMethodErrors', True)
    r.put('RefBitmap', False)
    got = io.ret('Load', r.obj_value(), os.path.join(tmp, 'none.bmp'), 0, 1, -1)
    cc.check(got in (mapped(-10), mapped(-14)), f'a missing file gives 20010 or 20014 ({got})')
    cc.check(r.get_value('BitmapListCount') == 0, 'and leaves the list empty')
    cc.check(r.get_value('EnableMethodErrors') == -1 and r.get_value('RefBitmap') == 0,
             'and the Raster\'s EnableMethodErrors and RefBitmap as they were')
    r.put('EnableMethodErrors', False)


def raw_data(io, r, ev, tmp):
    sh('convert -size 19x7 -seed 2 plasma:fractal -colorspace gray -depth 8 gray:g.raw && '
       'rawtopgm 19 7 g.raw > g.pgm', tmp)
    io.put('PreferredLoadFormat', FILE_RAW)
    r.put('ScaleMode', 3)
    for i in range(256):
        io.d_put_indexed('IOPalette', i, i * 0x010101)

    def describe(args):
        io.put('LoadInfoFormat', FILE_RAW)
        io.put('LoadInfoWidth', 19.0)
        io.put('LoadInfoHeight', 7.0)
        io.put('LoadInfoBits', 8)
        io.put('LoadInfoFlags', LOADINFO_TOPLEFT | LOADINFO_PALETTE)

    ev.on[LOADINFO] = describe
    ev.take()
    got = io.ret('Load', r.obj_value(), os.path.join(tmp, 'g.raw'), 0, 1, 1)
    cc.check(got == 0 and len(ev.take(LOADINFO)) >= 1, f'raw gray described in LoadInfo loads ({got})')
    d = max_diff(rc.raster_pixels(rc.Raster(r)), oracle(os.path.join(tmp, 'g.pgm'), tmp))
    cc.check(d == 0, f'and equals rawtopgm (differs by {d})')
    # a handler that leaves the format 0
    ev.on[LOADINFO] = lambda args: None
    io.put('LoadInfoFormat', 0)
    got = io.ret('Load', r.obj_value(), os.path.join(tmp, 'g.raw'), 0, 1, 1)
    cc.check(got == mapped(-9) and r.get_value('BitmapListCount') == 0, f'LoadInfoFormat 0 gives 20009 ({got})')
    del ev.on[LOADINFO]
    io.put('PreferredLoadFormat', -1)


def file_facts(io, r, tmp):
    sh('convert -size 41x17 xc:navy -depth 8 -density 150x75 -units PixelsPerInch -compress lzw d.tif && '
       'convert gray.pgm -depth 8 -density 300 -units PixelsPerInch g8.tif && '
       'convert gray.pgm -monochrome -units PixelsPerInch -density 200x100 -compress Group4 m.tif && '
       'tiffcp -c g4 m.tif g4.tif', tmp)
    r.put('ScaleMode', 3)
    for name in ('three.tif', 'd.tif', 'g8.tif', 'g4.tif'):
        path = os.path.join(tmp, name)
        got = io.ret('GetFileInfo', r.obj_value(), path, 1, 1)
        facts = [int(io.get_value(m)) for m in ('InfoWidth', 'InfoHeight', 'InfoBits', 'InfoXRes', 'InfoYRes',
                                                 'InfoTotalPages')]
        out = subprocess.run(['identify', '-format', '%w %h %z %x %y %n %[channels]\\n', path],
                             stdout=subprocess.PIPE, check=True).stdout.decode().splitlines()[0].split()
        # identify gives bits per sample
        bits = int(out[2]) * (3 if out[6].startswith('srgb') else 1)
        want = [int(out[0]), int(out[1]), bits, round(float(out[3])), round(float(out[4])), int(out[5])]
        cc.check(got == 0 and facts == want, f'the facts of {name}: {facts}, identify {want}')
    pages = subprocess.run(['tiffinfo', os.path.join(tmp, 'three.tif')], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL).stdout.decode().count('TIFF Directory')
    io.ret('GetFileInfo', r.obj_value(), os.path.join(tmp, 'three.tif'), 1, 1)
    cc.check(io.get_value('InfoTotalPages') == pages == 3, f'tiffinfo counts the same {pages} pages')
    # no Raster bitmap is touched
    cc.check(r.get_value('BitmapListCount') == 0, 'the facts leave the Raster alone')


def progress(io, r, ev, tmp):
    sh('convert -size 64x64 gradient: p.bmp', tmp)
    io.put('EnableProgressEvent', True)
    ev.take()
    got = io.ret('Load', r.obj_value(), os.path.join(tmp, 'p.bmp'), 0, 1, -1)
    heard = [a[0] for _, a in ev.take(PROGRESS)]
    cc.check(got == 0 and len(heard) >= 2 and heard[-1] == 100, f'progress runs up to 100 ({heard[-3:]})')
    ev.on[PROGRESS] = lambda args: io.put('EnableProgressEvent', False)
    got = io.ret('Load', r.obj_value(), os.path.join(tmp, 'p.bmp'), 0, 1, -1)
    heard = ev.take(PROGRESS)
    cc.check(got == mapped(-100) and len(heard) == 1 and r.get_value('BitmapListCount') == 0,
             f'a handler that clears EnableProgressEvent cancels with 20100 ({got}, {len(heard)} events)')
    del ev.on[PROGRESS]


def main():
    libpath, raster_so, io_so = sys.argv[1], sys.argv[2], sys.argv[3]
    with cc.TempRegistry('yxioclient') as registry:
        c = cc.Client(libpath)
        lib = c.lib
        for so in (raster_so, io_so):
            cc.check(c.register(so)[1] == cc.S_OK, f'DllRegisterServer of {os.path.basename(so)}')
        cc.check('"ThreadingModel"="Both"' in registry.text().decode('utf-8'), 'registered as Both')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')
        hr, rd = c.create('YorlRaster.YorlRaster')
        cc.check(hr == cc.S_OK, 'a Raster by ProgID')
        hr, iod = c.create('YorlRasterIO.YorlRasterIO')
        cc.check(hr == cc.S_OK, 'an I/O object by ProgID')
        r, io = Object(c, rd.obj), Object(c, iod.obj)

        # the Raster goes to the I/O object as an IDispatch argument, as a
        # script passes it: the call's clean-up releases the reference it took
        def raster_arg():
            cc.vcall(r.obj, 1, C.c_uint32)(r.obj)
            v = cc.VARIANT()
            v.vt, v.u.p = 9, r.obj  # VT_DISPATCH
            return v

        r.obj_value = raster_arg

        def put_indexed(name, index, value):
            hr, res, ei, _ = io.invoke(name, cc.DISPATCH_PROPERTYPUT, index, value, named=True)
            cc.check(hr == cc.S_OK, f'{name}({index}) = {value}')

        io.d_put_indexed = put_indexed
        io.put('EnableMethodErrors', False)
        r.put('EnableMethodErrors', False)
        ev = Handlers(c)
        cc.check(ev.connect(io.obj) == cc.S_OK, 'Advise on the I/O object')
        loading(io, r, ev, registry.dir)
        raw_data(io, r, ev, registry.dir)
        file_facts(io, r, registry.dir)
        progress(io, r, ev, registry.dir)
        ev.disconnect()
        io.release()
        r.release()
        lib.CoFreeUnusedLibraries()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
