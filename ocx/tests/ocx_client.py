#!/usr/bin/env python3
"""The main control from a ctypes client (the COM layer's own client code,
its published layouts): registered in a temporary registry, created by
ProgID, every name of _DYorl looked up by name, the alias of member 535, a
method refused as not available (20016), raised with its text, and the view geometry
(rectangles in each scale unit at 96 pixels per inch, a user scale, edge masks
kept once, zoom factors) with bitmaps given through Y_SetControlBitmap.

  ocx_client.py LIBYXPLATFORM LIBYXOCX
"""
import ctypes as C
import importlib.util
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)


LIBPATH = None


def members(idl):
    """(name, id) of every member of _DYorl as the IDL declares it."""
    text = open(idl, encoding='utf-8').read()
    body = text[text.index('dispinterface _DYorl\n'):]
    body = body[:body.index('};')]
    out = {}
    for m in re.finditer(r'\[id\((-?\d+)\)[^\]]*\]\s+[\w*]+\s+(\w+)\s*[;(]', body):
        out[m.group(2)] = int(m.group(1))
    return out


def geometry(c, d, srv, obj):
    num = lambda name: float(d.text(d.get(name))[1])
    call = lambda name, *a: d.text(d.get(name, *a))[1]
    # (scale mode, DstWidth put in its unit, pixels, read back)
    table = [(3, 30.0, 30, 30.0), (1, 1440.0, 96, 1440.0), (2, 72.0, 96, 72.0), (5, 2.0, 192, 2.0),
             (6, 25.4, 96, 25.4), (6, 1.0, 3, 3 * 25.4 / 96), (7, 2.54, 96, 2.54), (4, 12.0, 96, 12.0)]
    for mode, width, pixels, back in table:
        d.put('ScaleMode', 3)
        call('SetDstRect', 0.0, 0.0, 10.0, 10.0)
        d.put('ScaleMode', mode)
        d.put('DstWidth', width)
        got_back = num('DstWidth')
        d.put('ScaleMode', 3)
        got = num('DstWidth')
        cc.check(got == pixels and abs(got_back - back) < 1e-4 * max(1.0, back),
                 f'mode {mode}: {width} is {pixels} pixels ({got}), reads {back} ({got_back})')
    cc.check(call('SetDstRect', 10.0, 20.0, 30.0, 40.0) == 0, 'SetDstRect answers 0')
    cc.check([num(n) for n in ('DstLeft', 'DstTop', 'DstWidth', 'DstHeight')] == [10, 20, 30, 40],
             'SetDstRect 10, 20, 30, 40 in pixels')
    # the user scale: 50 units over the 100-pixel-wide control
    d.put('ScaleWidth', 50.0)
    cc.check(call('ScaleMode') == 0, 'a scale value makes the mode 0')
    d.put('DstLeft', 25.0)
    d.put('DstWidth', 1.2)
    d.put('ScaleMode', 3)
    cc.check((num('DstLeft'), num('DstWidth')) == (50, 3), 'a position of 25 is pixel 50, a size of 1.2 is 3')

    kernel = C.CDLL(os.path.join(os.path.dirname(LIBPATH), 'libyxkernel.so'))
    srv.Y_SetControlBitmap.argtypes = [C.c_void_p, C.c_void_p]

    def give(w, h):
        rec = C.create_string_buffer(512)
        cc.check(kernel.Y_CreateBitmap(rec, 1, w, h, 24, 1, None, 0, None, 0) == 1, 'Y_CreateBitmap')
        cc.check(srv.Y_SetControlBitmap(C.c_void_p(obj), rec) == 1, 'Y_SetControlBitmap')
        kernel.Y_FreeBitmap(rec)

    give(40, 30)  # the edges set above are kept by this first computation only
    give(40, 30)
    cc.check([num(n) for n in ('DstLeft', 'DstWidth', 'SrcWidth', 'SrcHeight')] == [0, 40, 40, 30],
             'a new bitmap sets the rectangles')
    d.put('DstLeft', 7.0)
    give(60, 30)
    cc.check((num('DstLeft'), num('DstWidth')) == (7, 60), 'the edge set by the caller is kept once')
    give(60, 30)
    cc.check(num('DstLeft') == 0, 'and recomputed the next time')
    d.put('PaintZoomFactor', 200.0)
    cc.check((call('PaintSizeMode'), num('DstWidth'), num('DstHeight')) == (4, 120, 60), 'zoom 200 doubles')
    d.put('PaintZoomFactor', 100.0)
    cc.check((call('PaintSizeMode'), num('DstWidth')) == (0, 60), 'zoom 100 is the normal mode')
    cc.check(d.put('PaintZoomFactor', -1.0) == cc.DISP_E_EXCEPTION, 'zoom -1 is refused')


def main():
    global LIBPATH
    libpath, ocx = sys.argv[1], sys.argv[2]
    LIBPATH = libpath
    tmp = tempfile.mkdtemp(prefix='yxocxclient')
    os.environ['YX_REGISTRY_DIR'] = tmp
    try:
        c = cc.Client(libpath)
        lib = c.lib
        srv = C.CDLL(ocx)
        cc.check(srv.DllRegisterServer() == cc.S_OK, 'DllRegisterServer')
        cc.check(lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        clsid = cc.GUID()
        cc.check(lib.CLSIDFromProgID(cc.utf16z('Yorl.YorlCtrl.121'), C.byref(clsid)) == cc.S_OK, 'ProgID')
        obj = C.c_void_p()
        cc.check(lib.CoCreateInstance(C.byref(clsid), None, 1, C.byref(cc.IID_IDispatch), C.byref(obj)) == cc.S_OK,
                 'CoCreateInstance')
        d = cc.Dispatch(c, obj.value)

        names = members(os.path.join(HERE, '..', 'yxocx.idl'))
        customs = [i for i in names.values() if i > 0]
        cc.check(len(customs) == 582 and 380 not in customs and 381 not in customs and max(customs) == 584,
                 'the 582 custom members, 380 and 381 free')
        wrong = []
        for name, want in names.items():
            hr, ids = d.ids(name)
            if hr != cc.S_OK or ids[0] != want:
                wrong.append((name, hr, ids[0], want))
        cc.check(not wrong, f'every name resolves to its DISPID {wrong[:5]}')
        for name in ('AnnAutoEnable', 'AnnUndoEnable', 'annautoenable'):
            hr, ids = d.ids(name)
            cc.check(hr == cc.S_OK and ids == [535], f'{name} is 535')

        # SetMousePos outside an annotation mouse event is not available: 20016,
        # raised while method errors are on, the code when they are off
        hr, res, ei, _ = d.invoke('SetMousePos', cc.DISPATCH_METHOD, 1.0, 2.0, False)
        cc.check(hr == cc.DISP_E_EXCEPTION and cc.hr_of(ei.scode) == cc.hr_of(0x800A4E30), 'raised 20016')
        cc.check(c.bstr_text(ei.bstrDescription) == 'Yorl Error: Feature not available', 'the text of 20016')
        cc.check(d.put('EnableMethodErrors', False) == cc.S_OK, 'EnableMethodErrors off')
        vt, value = d.text(d.get('SetMousePos', 1.0, 2.0, False))
        cc.check((vt, value) == (cc.VT_I2, 20016), f'SetMousePos answers 20016, not {vt} {value}')

        geometry(c, d, srv, obj.value)

        cc.release(obj.value)
        lib.CoFreeUnusedLibraries()
        cc.check(srv.DllUnregisterServer() == cc.S_OK, 'DllUnregisterServer')
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
