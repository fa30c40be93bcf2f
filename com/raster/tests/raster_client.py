#!/usr/bin/env python3
"""The raster server from a ctypes client, as a script author would use it:
registered in a temporary registry, both classes created by ProgID, a Raster
made through the factory's CreateObject (a bad ProgID answers what
CLSIDFromProgID answers), the edge cases of the Raster and of the hand-over
block as tables with the events a sink heard, and DIBs exchanged with
netpbm and ImageMagick: SetDIB of what `convert` writes (less the file
header) equals `bmptopnm`, and what GetDIB and GetDIB2 give, with a file
header in front, `bmptopnm` and `identify` read to the same pixels.

  raster_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXOCX
"""
import ctypes as C
import importlib.util
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

DIID_Events = cc.GUID.parse('5790E5BA-0553-45DB-9DC3-A729D4E55B87')
IID_IYorlRaster = cc.GUID.parse('93C08955-3F36-4218-A623-E5A3FF4D883C')


KEEP = []


def dispatch_arg(r):
    """An object (a Raster, a form item) as a script passes it to another: the call's clean-up
    releases the reference, so one is added."""
    cc.vcall(r.obj, 1, C.c_uint32)(r.obj)
    v = cc.VARIANT()
    v.vt, v.u.p = cc.VT_DISPATCH, r.obj
    return v


def saved_in_memory(c, r, fmt, bits, quality):
    """What the file engine's save into memory makes of the Raster's bitmap
    (its record reached through the hand-over block): bytes, or None."""
    cc.global_memory(c.lib)
    h = r.text(r.get('Bitmap'))[1] & 0xFFFFFFFF
    p = c.lib.GlobalLock(C.c_void_p(h))
    bmp = C.c_void_p.from_address(p + 8).value
    c.lib.GlobalUnlock(C.c_void_p(h))
    yxfile = C.CDLL('libyxfile.so.0')
    mem, size = C.c_void_p(), C.c_uint32()
    if yxfile.Y_SaveBitmapMemory(C.byref(mem), C.c_void_p(bmp), fmt, bits, quality, C.byref(size), None) != 1:
        return None
    data = cc.bytes_of(c.lib, mem.value)[:size.value]
    c.lib.GlobalFree(mem)
    return data


def mapped(status):
    return 20000 - status


class Raster:
    """A Raster (or another object) called by name as a script calls it."""

    def __init__(self, d):
        self.d, self.obj = d, d.obj

    def get(self, name, *args):
        return self.d.text(self.d.get(name, *args))[1]

    def call(self, name, *args):
        hr, value, _ = self.d.call(name, *args)
        return hr, value

    def put(self, name, value):
        return self.d.put(name, value)


def take(sink):
    out = sink.log[:]
    sink.log.clear()
    return out


def edge_cases(c, lib, r, sink, other):
    # a new object, as a table of (member, value)
    for name, want in [('BitmapListCount', 0), ('BitmapListIndex', 0), ('Bitmap', 0), ('ScaleMode', 3),
                       ('EnableMethodErrors', -1), ('RefBitmap', 0), ('RefBitmapList', -1), ('ClientX', 100)]:
        got = r.get(name)
        cc.check(got == want, f'new object: {name} is {want} ({got})')
    hr, res, ei, _ = r.d.invoke('BitmapWidth', cc.DISPATCH_PROPERTYGET)
    cc.check(hr == cc.DISP_E_EXCEPTION and cc.hr_of(ei.scode) == cc.hr_of(0x800A0000 | mapped(-2)) and
             c.bstr_text(ei.bstrDescription) == 'Yorl Error: Invalid bitmap handle', 'BitmapWidth fails with -2')
    cc.check(c.bstr_text(ei.bstrSource) == 'YorlRaster.YorlRaster.121', 'the source is the ProgID')
    cc.check(r.put('EnableMethodErrors', False) == cc.S_OK, 'method errors off')
    cc.check(r.put('ScaleMode', 8) == cc.S_OK and r.get('ScaleMode') == 3, 'ScaleMode 8 is refused')
    r.put('ScaleWidth', 10.0)
    cc.check(r.get('ScaleMode') == 0, 'ScaleWidth switches to the user mode')
    r.put('ScaleMode', 3)

    # the nesting change-event counter: False, False, True give -1, -2, -1
    take(sink)
    counts = [r.call('EnableChangeEvents', v)[1] for v in (False, False, True)]
    cc.check(counts == [-1, -2, -1], f'EnableChangeEvents nests {counts}')
    r.call('CreateBitmap', 4.0, 3.0, 24)
    cc.check(take(sink) == [], 'no events while suppressed')
    cc.check(r.call('EnableChangeEvents', True)[1] == 0, 'back at 0')

    # list members and their events: (call, arguments, pRet, events, count, index)
    other.call('CreateBitmap', 2.0, 2.0, 8)
    h = other.get('Bitmap')
    table = [
        ('InsertBitmapListItem', (-1, h), 0, [], 2, 0),
        ('InsertBitmapListItem', (5, h), 0, [], 3, 0),
        ('InsertBitmapListItem', (0, h), 0, [(1, [271, 0, 0])], 4, 0),
        ('DeleteBitmapListItems', (2, 2), 0, [], 2, 0),
        ('InsertBitmapListItem', (-1, 12345), mapped(-13), [], 2, 0),
        ('InsertBitmapListItem', (-1, 0), mapped(-13), [], 2, 0),
        ('CreateBitmap', (5.0, 5.0, 24), 0, [(1, [271, 0, 0])], 1, 0),
        ('Free', (), 0, [(1, [15, 0, 0])], 1, 0),
        ('Free', (), mapped(-2), [], 1, 0),
        ('CreateBitmap', (5.0, 5.0, 24), 0, [(1, [271, 0, 0])], 1, 0),
        ('NotifyChange', (3, 6, 1, 2), None, [(1, [6, 1, 2])], 1, 0),
        ('NotifyChange', (4, 0, 0, 0), None, [(2, [])], 1, 0),
        ('Paste', (16384,), None, [], 1, 0),
        ('FreeRgn', (), 0, [(2, [])], 1, 0),
        ('DeleteBitmapListItems', (0, 1), 0, [(1, [15, 0, 0])], 0, 0),
    ]
    for name, args, ret, events, count, index in table:
        hr, got = r.call(name, *args)
        heard = take(sink)
        ok = hr == cc.S_OK and (ret is None or got == ret) and heard == events
        ok = ok and r.get('BitmapListCount') == count and r.get('BitmapListIndex') == index
        cc.check(ok, f'{name}{args}: pRet {got} (want {ret}), events {heard} (want {events}), '
                     f'count {r.get("BitmapListCount")}')
    cc.check(r.get('Bitmap') == 0, 'an empty list has no bitmap')
    hr, res, ei, _ = r.d.invoke('NotifyChange', cc.DISPATCH_METHOD, 2, 0, 0, 0)
    cc.check(hr == cc.S_OK, 'NotifyChange 2 is silent with method errors off')
    r.put('EnableMethodErrors', True)
    hr, res, ei, _ = r.d.invoke('NotifyChange', cc.DISPATCH_METHOD, 2, 0, 0, 0)
    cc.check(hr == cc.DISP_E_EXCEPTION and c.bstr_text(ei.bstrDescription) == 'Yorl Error: Feature not available',
             'NotifyChange 2 maps -16')
    r.put('EnableMethodErrors', False)
    paste = r.call('Paste', 16384)[1]
    cc.check(paste in (-1, 0), f'Paste(16384) reports readiness only ({paste})')

    # the hand-over block, by copy and by reference, with both sinks
    other_sink = cc.Sink(c, DIID_Events)
    KEEP.append(other_sink)  # the object calls it until it goes
    cc.check(other_sink.connect(other.obj) == cc.S_OK, 'Advise')
    other.call('CreateBitmap', 3.0, 2.0, 24)
    take(other_sink)
    for by_ref in (False, True):
        r.put('RefBitmap', by_ref)
        hr = r.put('Bitmap', other.get('Bitmap'))
        heard = take(other_sink)
        want = [(1, [15, 0, 0]), (1, [271, 0, 0])] if by_ref else []
        cc.check(hr == cc.S_OK and r.get('BitmapWidth') == 3.0 and heard == want,
                 f'Bitmap put by {"reference" if by_ref else "copy"}: source heard {heard}')
    cc.check(other.get('BitmapListCount') == 0 and other.get('Bitmap') == 0,
             'taken by reference from one item: the source is empty')
    r.put('RefBitmap', False)
    # forged integers are refused with -2, raised even with method errors off
    dib = r.call('GetDIB')[1]
    for v in (1, 77777, dib):
        hr, res, ei, _ = r.d.invoke('Bitmap', cc.DISPATCH_PROPERTYPUT, v, named=True)
        cc.check(hr == cc.DISP_E_EXCEPTION and cc.hr_of(ei.scode) == cc.hr_of(0x800A0000 | mapped(-2)),
                 f'Bitmap put {v} is refused with -2')
    lib.GlobalFree(C.c_void_p(dib))
    cc.check(r.get('BitmapWidth') == 3.0, 'a refused value changes nothing')
    r.put('Bitmap', 0)
    cc.check(r.get('BitmapListCount') == 0, 'Bitmap 0 removes the current item')


# the main control's client reads PNM samples; its reader serves here too
pspec = importlib.util.spec_from_file_location('process_client',
                                               os.path.join(HERE, '..', '..', '..', 'ocx', 'tests', 'process_client.py'))
pc = importlib.util.module_from_spec(pspec)
pspec.loader.exec_module(pc)


def netpbm_pixels(bmp, tmp):
    """(width, height, [rgb]) of a BMP file as bmptopnm reads it."""
    out = os.path.join(tmp, 'netpbm.pnm')
    with open(out, 'wb') as f:
        subprocess.run(['bmptopnm', bmp], stdout=f, stderr=subprocess.DEVNULL, check=True)
    a = pc.read_pnm(out)
    h, w = a.shape[0], a.shape[1]
    rows = a.reshape(-1, 3) if a.ndim == 3 else a.reshape(-1, 1).repeat(3, axis=1)
    return w, h, [tuple(int(v) for v in px) for px in rows]


def raster_pixels(r):
    w, h = int(r.get('BitmapWidth')), int(r.get('BitmapHeight'))
    px = []
    for y in range(h):
        for x in range(w):
            c = r.get('Pixel', float(x), float(y)) & 0xFFFFFF
            px.append((c & 0xFF, (c >> 8) & 0xFF, c >> 16))
    return w, h, px


block_of, bytes_of = cc.block_of, cc.bytes_of


def dib_checks(c, lib, r, tmp):
    # a colour source and a 256-level gray one, written by ImageMagick
    w, h = 13, 7
    colour = bytes((x * 19 + y * 7) & 0xFF if k == 0 else (x * 5 + y * 31) & 0xFF if k == 1 else (x * y * 3) & 0xFF
                   for y in range(h) for x in range(w) for k in range(3))
    with open(os.path.join(tmp, 'colour.ppm'), 'wb') as f:
        f.write(b'P6 %d %d 255\n' % (w, h) + colour)
    with open(os.path.join(tmp, 'gray.pgm'), 'wb') as f:
        f.write(b'P5 16 16 255\n' + bytes(range(256)))
    cases = [('colour.ppm', 'BMP3:', [], 40), ('colour.ppm', 'BMP2:', [], 12), ('colour.ppm', 'BMP:', [], 124),
             ('gray.pgm', 'BMP3:', ['-type', 'Palette'], 40), ('gray.pgm', 'BMP:', ['-type', 'Palette'], 124),
             ('colour.ppm', 'BMP:', ['-define', 'bmp:subtype=RGB565'], 124)]
    for n, (src, fmt, opts, size) in enumerate(cases):
        path = os.path.join(tmp, f'case{n}.bmp')
        subprocess.run(['convert', os.path.join(tmp, src)] + opts + [fmt + path], check=True)
        data = open(path, 'rb').read()
        header = struct.unpack_from('<I', data, 14)[0]
        if header != size:
            cc.check(False, f'{fmt}{opts} writes a {size}-byte header, not {header}')
            continue
        want = netpbm_pixels(path, tmp)
        forms = [data[14:]]
        if header == 40 and struct.unpack_from('<H', data, 28)[0] == 8:
            # the same without a colour count: 0 means the full 256 entries
            used = struct.unpack_from('<I', data, 46)[0]
            if used == 256:
                forms.append(data[14:46] + b'\0\0\0\0' + data[50:])
        for k, dib in enumerate(forms):
            hd = block_of(lib, dib)
            ret = r.call('SetDIB', hd)[1]
            got = raster_pixels(r) if ret == 0 else None
            if got and 'RGB565' in str(opts):
                # a 16-bit bitmap keeps five bits a channel; the tools widen them their own way
                five = lambda p: (p[0], p[1], [tuple(v >> 3 for v in q) for q in p[2]])
                got, want = five(got), five(want)
            cc.check(ret == 0 and got == want, f'SetDIB of {fmt}{opts} form {k} equals bmptopnm (pRet {ret})'
                     + ('' if got is None or got == want else f' first {[(a, b) for a, b in zip(got[2], want[2]) if a != b][:3]}'))
            lib.GlobalFree(C.c_void_p(hd))
        # cut blocks: no bits, the last row short, the colour table short
        offset = struct.unpack_from('<I', data, 10)[0] - 14
        for cut in (offset, len(data) - 14 - 1, min(header + 8, offset)):
            hd = block_of(lib, data[14:14 + cut])
            ret = r.call('SetDIB', hd)[1]
            cc.check(ret == mapped(-2), f'SetDIB of {fmt}{opts} cut to {cut} bytes gives -2 ({ret})')
            lib.GlobalFree(C.c_void_p(hd))
    # a header size no one defines
    dib = bytearray(open(os.path.join(tmp, 'case0.bmp'), 'rb').read()[14:])
    struct.pack_into('<I', dib, 0, 64)
    hd = block_of(lib, bytes(dib))
    cc.check(r.call('SetDIB', hd)[1] == mapped(-2), 'a 64-byte header gives -2')
    lib.GlobalFree(C.c_void_p(hd))
    cc.check(r.call('SetDIB', 0)[1] == mapped(-2), 'SetDIB 0 gives -2')

    # what GetDIB and GetDIB2 give, with a file header, read back by netpbm and ImageMagick
    for src in ('colour.ppm', 'gray.pgm'):
        subprocess.run(['convert', os.path.join(tmp, src), 'BMP3:' + os.path.join(tmp, 'in.bmp')], check=True)
        data = open(os.path.join(tmp, 'in.bmp'), 'rb').read()
        hd = block_of(lib, data[14:])
        cc.check(r.call('SetDIB', hd)[1] == 0, f'SetDIB of {src}')
        lib.GlobalFree(C.c_void_p(hd))
        want = raster_pixels(r)
        for kind in (None, 0, 1, 2):
            hr, h = r.call('GetDIB') if kind is None else r.call('GetDIB2', kind)
            if not h:
                cc.check(False, f'GetDIB{kind}: no block')
                continue
            dib = bytes_of(lib, h)
            lib.GlobalFree(C.c_void_p(h))
            hs, bits = struct.unpack_from('<I', dib, 0)[0], struct.unpack_from('<H', dib, 14)[0]
            used = struct.unpack_from('<I', dib, 32)[0]
            table = (used or (1 << bits)) * 4 if bits <= 8 else 0
            masks = 12 if hs == 40 and struct.unpack_from('<I', dib, 16)[0] == 3 else 0
            filehdr = b'BM' + struct.pack('<IHHI', 14 + len(dib), 0, 0, 14 + hs + masks + table)
            path = os.path.join(tmp, f'out{kind}.bmp')
            with open(path, 'wb') as f:
                f.write(filehdr + dib)
            got = netpbm_pixels(path, tmp)
            ident = subprocess.run(['identify', '-format', '%w %h', path], capture_output=True, text=True).stdout
            cc.check(got == want, f'GetDIB{"" if kind is None else "2(%d)" % kind} of {src}: bmptopnm reads the pixels')
            cc.check(ident.strip() == f'{want[0]} {want[1]}', f'identify reads {ident.strip()!r}')
            hd = block_of(lib, dib)
            cc.check(r.call('SetDIB', hd)[1] == 0 and raster_pixels(r) == want,
                     f'SetDIB reads back GetDIB{kind} of {src} (a {hs}-byte header)')
            lib.GlobalFree(C.c_void_p(hd))


def main_control(c, lib, ocx, r, sink):
    """Raster to the main control and back, by copy and by reference."""
    cc.check(c.register(ocx)[1] == cc.S_OK, 'the main control registers')
    hr, cd = c.create('Yorl.YorlCtrl.121')
    cc.check(hr == cc.S_OK, 'the main control by ProgID')
    ctl = Raster(cd)
    hr, bd = c.create('YorlRaster.YorlRaster')
    back = Raster(bd)
    back.put('EnableMethodErrors', False)
    r.call('CreateBitmap', 9.0, 6.0, 24)
    for x in range(9):
        r.d.invoke('Pixel', cc.DISPATCH_PROPERTYPUT, float(x), float(x % 6), 0x102030 * (x + 1) & 0xFFFFFF, named=True)
    want = raster_pixels(r)
    take(sink)
    for by_ref in (False, True):
        how = 'reference' if by_ref else 'copy'
        ctl.put('RefBitmap', by_ref)
        back.put('RefBitmap', by_ref)
        cc.check(ctl.put('Bitmap', r.get('Bitmap')) == cc.S_OK, f'the control takes the Raster\'s bitmap by {how}')
        heard = take(sink)
        cc.check(heard == ([(1, [15, 0, 0]), (1, [271, 0, 0])] if by_ref else []),
                 f'the Raster heard {heard} when taken by {how}')
        cc.check(r.get('BitmapListCount') == (0 if by_ref else 1), f'the Raster\'s list after a take by {how}')
        cc.check(back.put('Bitmap', ctl.get('Bitmap')) == cc.S_OK, f'a Raster takes the control\'s bitmap by {how}')
        cc.check(raster_pixels(back) == want, f'the pixels came back through the control by {how}')
        # taken by reference, the control keeps a 1 x 1 placeholder (its own rule)
        width = ctl.get('BitmapWidth')
        cc.check(width == (1 if by_ref else 9), f'the control\'s bitmap is {width} wide after a take by {how}')
        if by_ref:
            r.put('RefBitmap', True)
            r.put('Bitmap', back.get('Bitmap'))
            r.put('RefBitmap', False)
            cc.check(raster_pixels(r) == want and back.get('BitmapListCount') == 0,
                     'and from Raster to Raster by reference')
    bd.release()
    cd.release()
    lib.CoFreeUnusedLibraries()


def main():
    libpath, server, ocx = sys.argv[1], sys.argv[2], sys.argv[3]
    with cc.TempRegistry('yxrasterclient') as registry:
        c = cc.Client(libpath)
        lib = c.lib
        cc.global_memory(lib)
        srv, hr = c.register(server)
        cc.check(hr == cc.S_OK, 'DllRegisterServer')
        once = registry.text()
        cc.check(c.register(server)[1] == cc.S_OK and registry.text() == once, 'registered twice: the same bytes')
        text = once.decode('utf-8')
        for line in ('[HKEY_CLASSES_ROOT\\YorlRaster.YorlRaster\\CurVer]\n@="YorlRaster.YorlRaster.121"',
                     '@="Yorl Raster Factory Class"', '"ThreadingModel"="Both"'):
            cc.check(line in text, f'the registry holds {line!r}')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')
        hr, f = c.create('YorlRasterFactory.YorlRasterFactory')
        cc.check(hr == cc.S_OK, 'the factory by ProgID')
        hr, rd = c.create('YorlRaster.YorlRaster.121')
        cc.check(hr == cc.S_OK, 'a Raster by ProgID')
        hr, res, ei, _ = f.invoke('CreateObject', cc.DISPATCH_METHOD, 'YorlRaster.YorlRaster', '')
        cc.check(hr == cc.S_OK and res.vt == cc.VT_UNKNOWN, 'CreateObject gives an object')
        hr2, made = cc.qi(res.u.p, cc.IID_IDispatch)
        lib.VariantClear(C.byref(res))
        cc.check(hr2 == cc.S_OK, 'the object made is a Raster')
        clsid = cc.GUID()
        want = lib.CLSIDFromProgID(cc.utf16z('No.Such.Object'), C.byref(clsid))
        hr, res, ei, _ = f.invoke('CreateObject', cc.DISPATCH_METHOD, 'No.Such.Object', '')
        got = cc.hr_of(ei.scode) if hr == cc.DISP_E_EXCEPTION else hr
        cc.check(want < 0 and got == want, f'a bad ProgID answers CLSIDFromProgID\'s {want:#x} ({got:#x})')

        md = cc.Dispatch(c, made)
        r, other = Raster(rd), Raster(md)
        other.put('EnableMethodErrors', False)
        sink = cc.Sink(c, DIID_Events)
        cc.check(sink.connect(rd.obj) == cc.S_OK, 'Advise')
        edge_cases(c, lib, r, sink, other)
        dib_checks(c, lib, r, registry.dir)
        main_control(c, lib, ocx, r, sink)
        sink.disconnect()
        for d in (md, rd, f):
            d.release()
        lib.CoFreeUnusedLibraries()
        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        left = registry.text().decode('utf-8')
        cc.check('[HKEY_CLASSES_ROOT\\CLSID]' in left and 'YorlRaster' not in left,
                 'unregistered down to the CLSID key')
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
