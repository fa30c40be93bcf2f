#!/usr/bin/env python3
"""The raster view control from a ctypes client, as a script author would
use it: registered in a temporary registry, created by ProgID in the
headless test container, its Raster the view's own identity, a picture
written by `convert BMP3:` given through the Raster (the view repaints and
fires Change 271), each size mode and zoom 50 and 200 against
`convert -sample` with BackColor elsewhere, a page scroll against `pamcut`,
and GetRasterViewParam refused through Invoke with one by-reference long.

  view_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXCOMVIEW
"""
import ctypes as C
import importlib.util
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

DIID_ViewEvents = cc.GUID.parse('0B35F267-F652-49D6-B9FE-032E577C9A3F')
IID_IYorlRaster = cc.GUID.parse('93C08955-3F36-4218-A623-E5A3FF4D883C')
PROGID = 'YorlRasterView.YorlRasterView.121'
WM_HSCROLL, WM_VSCROLL = 0x114, 0x115
SB_PAGEDOWN, SB_TOP = 3, 6


class RECT(C.Structure):
    _fields_ = [('left', C.c_int32), ('top', C.c_int32), ('right', C.c_int32), ('bottom', C.c_int32)]


def read_ppm(path):
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b'P6' and fields[3] == b'255', path
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + w * h * 3]


def num(d, name):
    return d.text(d.get(name))[1]


def give_dib(c, lib, raster, bmp):
    data = open(bmp, 'rb').read()
    h = cc.block_of(lib, data[14:])
    ret = raster.call('SetDIB', h)[1]
    lib.GlobalFree(C.c_void_p(h))
    return ret


def main():
    libpath, rasterso, viewso = sys.argv[1:4]
    with cc.TempRegistry('yxviewclient') as registry:
        tmp = registry.dir
        c = cc.Client(libpath)
        lib = c.lib
        cc.global_memory(lib)
        lib.YxTestHostNew.restype = C.c_void_p
        lib.YxTestHostCreate.argtypes = [C.c_void_p, C.c_void_p, C.c_char_p, C.c_int, C.c_int]
        lib.YxTestHostDispatch.restype = C.c_void_p
        lib.YxTestHostDispatch.argtypes = [C.c_void_p]
        lib.YxTestHostControlWindow.restype = C.c_void_p
        lib.YxTestHostControlWindow.argtypes = [C.c_void_p]
        lib.YxTestHostDelete.argtypes = [C.c_void_p]
        lib.YxTestReadWindow.argtypes = [C.c_void_p, C.c_int, C.c_int, C.c_int, C.c_int, C.c_char_p]
        lib.GetClientRect.argtypes = [C.c_void_p, C.POINTER(RECT)]
        lib.SendMessageA.argtypes = [C.c_void_p, C.c_uint32, C.c_size_t, C.c_ssize_t]
        lib.SendMessageA.restype = C.c_ssize_t
        lib.YxTestSetScreen(24, 1024, 768, None, 0)
        lib.YxTestSetScreenDpi(96, 96)
        keep = [c.register(rasterso)[0]]
        srv, hr = c.register(viewso)
        keep.append(srv)
        cc.check(hr == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        for line in ('[HKEY_CLASSES_ROOT\\YorlRasterView.YorlRasterView\\CurVer]\n@="YorlRasterView.YorlRasterView.121"',
                     '[HKEY_CLASSES_ROOT\\CLSID\\{2550FCE7-8994-46B2-9F61-2D712FE4C1B5}\\MiscStatus\\1]\n@="131473"',
                     '[HKEY_CLASSES_ROOT\\IYorlRasterSink.IYorlRasterSink\\CurVer]\n'
                     '@="YorlRasterSink.YorlRasterSink.121"'):
            cc.check(line in text, f'the registry holds {line!r}')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')

        host = lib.YxTestHostNew()
        hr = cc.hr_of(lib.YxTestHostCreate(host, cc.utf16z(PROGID), b'YorlViewClientHost', 640, 480))
        cc.check(hr == cc.S_OK, f'the view by ProgID in the container ({hr:#x})')
        if hr != cc.S_OK:
            print(f'{cc.passed} passed, {len(cc.failures) or 1} failed')
            return 1
        view = cc.Dispatch(c, lib.YxTestHostDispatch(host))
        wnd = lib.YxTestHostControlWindow(host)
        sink = cc.Sink(c, DIID_ViewEvents)
        cc.check(sink.connect(view.obj) == cc.S_OK, 'Advise on the view\'s events')

        # the Raster answers IYorlRaster, and its IUnknown is the view's
        res = view.get('Raster')
        cc.check(res.vt == cc.VT_DISPATCH and res.u.p, 'Raster is an object')
        hr, rptr = cc.qi(res.u.p, IID_IYorlRaster)
        cc.check(hr == cc.S_OK, 'Raster answers IYorlRaster')
        _, unk_r = cc.qi(res.u.p, cc.IID_IUnknown)
        _, unk_v = cc.qi(view.obj, cc.IID_IUnknown)
        cc.check(unk_r == unk_v and unk_r, 'the Raster\'s IUnknown is the view\'s')
        for p in (rptr, unk_r, unk_v):
            cc.release(p)
        raster = cc.Dispatch(c, res.u.p)  # the reference the get gave

        # a picture given through the Raster: the view repaints, then Change (271, 0, 0)
        ppm, bmp = os.path.join(tmp, 'in.ppm'), os.path.join(tmp, 'in.bmp')
        subprocess.run(['convert', '-size', '1000x700', 'gradient:yellow-navy', '-depth', '8', ppm], check=True)
        subprocess.run(['convert', ppm, 'BMP3:' + bmp], check=True)
        ids = {'Change': 1, 'Paint': 8}  # the events' DISPIDs
        sink.log.clear()
        cc.check(give_dib(c, lib, raster, bmp) == 0, 'SetDIB of convert\'s BMP3')
        heard = [e for e in sink.log if e[0] in ids.values()]
        names = [next(n for n, i in ids.items() if i == e[0]) for e in heard]
        cc.check('Paint' in names and names[-1] == 'Change' and heard[-1][1] == [271, 0, 0]
                 and names.index('Paint') < names.index('Change'),
                 f'the view repaints, then fires Change (271, 0, 0): {heard}')

        # each size mode and zoom: the picture sampled at the destination, BackColor elsewhere
        rc = RECT()
        lib.GetClientRect(wnd, C.byref(rc))
        W, H = rc.right, rc.bottom
        cc.check(W > 600 and H > 440, f'the client of a 640 x 480 control is {W} x {H}')
        view.put('AutoScroll', False)
        view.put('BackColor', 0x336699)
        back = bytes((0x99, 0x66, 0x33))
        for mode, zoom in ((0, 100.0), (1, 100.0), (2, 100.0), (3, 100.0), (4, 50.0), (4, 200.0)):
            if mode == 4:
                view.put('PaintZoomFactor', zoom)
            else:
                view.put('PaintSizeMode', mode)
            view.call('ForceRepaint')
            dl, dt, dw, dh = (int(num(view, n)) for n in ('DstLeft', 'DstTop', 'DstWidth', 'DstHeight'))
            out = os.path.join(tmp, 'sampled.ppm')
            subprocess.run(['convert', ppm, '-flip', '-define', 'sample:offset=0.05', '-sample', f'{dw}x{dh}!',
                            '-flip', out], check=True)
            _, _, want = read_ppm(out)
            got = C.create_string_buffer(W * H * 3)
            cc.check(lib.YxTestReadWindow(wnd, 0, 0, W, H, got), 'the window reads back')
            got = got.raw
            inside = wrong = outside = 0
            for y in range(H):
                row = got[y * W * 3:(y + 1) * W * 3]
                sy = y - dt
                x0, x1 = max(0, dl), min(W, dl + dw)
                if 0 <= sy < dh and x0 < x1:
                    inside += x1 - x0
                    wrong += row[x0 * 3:x1 * 3] != want[(sy * dw + x0 - dl) * 3:(sy * dw + x1 - dl) * 3]
                    rest = row[:x0 * 3] + row[x1 * 3:]
                else:
                    rest = row
                outside += rest != back * (len(rest) // 3)
            cc.check(inside > 0 and wrong == 0 and outside == 0,
                     f'mode {mode} zoom {zoom}: Dst ({dl}, {dt}, {dw}, {dh}), '
                     f'{wrong} rows off the sample, {outside} rows off BackColor')

        # a page scroll at 200 %: the visible part is pamcut's cut of the scaled picture
        view.put('AutoScroll', True)
        view.put('PaintZoomFactor', 200.0)
        lib.SendMessageA(wnd, WM_HSCROLL, SB_TOP, 0)
        lib.SendMessageA(wnd, WM_VSCROLL, SB_TOP, 0)
        lib.SendMessageA(wnd, WM_HSCROLL, SB_PAGEDOWN, 0)
        lib.SendMessageA(wnd, WM_VSCROLL, SB_PAGEDOWN, 0)
        lib.GetClientRect(wnd, C.byref(rc))
        W, H = rc.right, rc.bottom
        dl, dt = int(num(view, 'DstLeft')), int(num(view, 'DstTop'))
        cc.check(dl < 0 and dt < 0, f'scrolled by a page: Dst at ({dl}, {dt})')
        scaled, cut = os.path.join(tmp, 'scaled.ppm'), os.path.join(tmp, 'cut.ppm')
        subprocess.run(['convert', ppm, '-sample', '2000x1400!', scaled], check=True)
        with open(cut, 'wb') as f:
            subprocess.run(['pamcut', '-left', str(-dl), '-top', str(-dt), '-width', str(W), '-height', str(H), scaled],
                           stdout=f, check=True)
        _, _, want = read_ppm(cut)
        got = C.create_string_buffer(W * H * 3)
        lib.YxTestReadWindow(wnd, 0, 0, W, H, got)
        cc.check(got.raw == want, 'after a page scroll the window is pamcut\'s cut')

        # through Invoke a by-reference long is one value: refused with 20013, nothing written
        view.put('EnableMethodErrors', False)
        cells = (C.c_int32 * 2)(5, 6)
        ref = cc.VARIANT()
        ref.vt, ref.u.p = cc.VT_I4 | cc.VT_BYREF, C.addressof(cells)
        hr, ret, _ = view.call('GetRasterViewParam', 87, ref)
        cc.check(hr == cc.S_OK and ret == 20013 and list(cells) == [5, 6],
                 f'GetRasterViewParam by one long: {ret}, cells {list(cells)}')

        sink.disconnect()
        raster.release()
        lib.YxTestHostDelete(host)
        lib.CoFreeUnusedLibraries()
        cc.check(c.register(viewso, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        cc.check('2550FCE7' not in registry.text().decode('utf-8'), 'the view\'s keys are gone')
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
