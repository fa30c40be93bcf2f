#!/usr/bin/env python3
"""The annotation object from a ctypes client, every member reached by name
through IDispatch: a view hosted in the headless test container, an object
that is no view refused (20013, raised only with EnableMethodErrors), no
container while the view has no picture, one once a picture arrives, and a
new picture firing AnnChange and dropping the annotations drawn before.

  annotate_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXCOMVIEW LIBYXCOMANNOTATE
"""
import ctypes as C
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

DIID_AnnEvents = cc.GUID.parse('BF4AA81D-4274-4CA5-AFF7-8251C2203CA2')
ANN_CHANGE = 10
ANN_OBJECT_RECT = 12


def dispatch_arg(obj):
    """A VARIANT holding obj as IDispatch, with a reference of its own for the callee's clear."""
    hr, p = cc.qi(obj, cc.IID_IDispatch)
    assert hr == cc.S_OK
    v = cc.VARIANT()
    v.vt, v.u.p = cc.VT_DISPATCH, p
    return v


def num(d, name):
    return d.text(d.get(name))[1]


def main():
    libpath, rasterso, viewso, annso = sys.argv[1:5]
    with cc.TempRegistry('yxannclient'):
        c = cc.Client(libpath)
        lib = c.lib
        lib.YxTestHostNew.restype = C.c_void_p
        lib.YxTestHostCreate.argtypes = [C.c_void_p, C.c_void_p, C.c_char_p, C.c_int, C.c_int]
        lib.YxTestHostDispatch.restype = C.c_void_p
        lib.YxTestHostDispatch.argtypes = [C.c_void_p]
        lib.YxTestHostDelete.argtypes = [C.c_void_p]
        lib.YxTestSetScreen(24, 1024, 768, None, 0)
        lib.YxTestSetScreenDpi(96, 96)
        keep = []
        for so in (rasterso, viewso, annso):
            srv, hr = c.register(so)
            keep.append(srv)
            cc.check(hr == cc.S_OK, f'DllRegisterServer of {os.path.basename(so)}')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')

        host = lib.YxTestHostNew()
        hr = cc.hr_of(lib.YxTestHostCreate(host, cc.utf16z('YorlRasterView.YorlRasterView.121'), b'YorlAnnClientHost',
                                           320, 240))
        cc.check(hr == cc.S_OK, f'the view in the container ({hr:#x})')
        if hr != cc.S_OK:
            print(f'{cc.passed} passed, {len(cc.failures)} failed')
            return 1
        view = cc.Dispatch(c, lib.YxTestHostDispatch(host))
        res = view.get('Raster')
        raster = cc.Dispatch(c, res.u.p)

        hr, ann = c.create('YorlRasterAnnotation.YorlRasterAnnotation')
        cc.check(hr == cc.S_OK and ann, 'the annotation object by its version-independent ProgID')
        sink = cc.Sink(c, DIID_AnnEvents)
        cc.check(sink.connect(ann.obj) == cc.S_OK, 'Advise on the annotation events')

        # an object that is no view: quiet while method errors are off
        cc.check(num(ann, 'EnableMethodErrors') == 0, 'EnableMethodErrors is False at first')
        cc.check(ann.put('AnnParentRasterView', dispatch_arg(ann.obj)) == cc.S_OK, 'no view, no error while off')
        ann.put('EnableMethodErrors', True)
        hr, _, ei, _ = ann.invoke('AnnParentRasterView', cc.DISPATCH_PROPERTYPUT, dispatch_arg(ann.obj), named=True)
        cc.check(hr == cc.DISP_E_EXCEPTION and cc.hr_of(ei.scode) == cc.hr_of(0x800A4E2D),
                 f'no view, raised 20013 while on ({hr:#x}, {ei.scode & 0xFFFFFFFF:#x})')
        ann.put('EnableMethodErrors', False)

        # a view without a picture: attached, but no container until one arrives
        cc.check(ann.put('AnnParentRasterView', dispatch_arg(view.obj)) == cc.S_OK, 'the view attached')
        cc.check(num(ann, 'AnnAutomation') == 0, 'no automation object without a picture')
        sink.log.clear()
        cc.check(raster.call('CreateBitmap', 100.0, 100.0, 24)[1] == 0, 'a picture in the Raster')
        cc.check(num(ann, 'AnnAutomation') != 0, 'the picture brings the container and its editor')
        cc.check(any(e[0] == ANN_CHANGE for e in sink.log), f'and AnnChange ({sink.log})')

        # an annotation, then a new picture: AnnChange, the annotation gone
        made = (C.c_int32 * 1)(0)
        out = cc.VARIANT()
        out.vt, out.u.p = cc.VT_I4 | cc.VT_BYREF, C.addressof(made)
        hr, ret, _ = ann.call('AnnCreate', ANN_OBJECT_RECT, True, True, out)
        cc.check(hr == cc.S_OK and ret == 0 and made[0] != 0, f'AnnCreate of a rectangle ({ret})')
        cc.check(num(ann, 'AnnContainer') != 0, 'the container holds it')
        sink.log.clear()
        cc.check(raster.call('CreateBitmap', 60.0, 40.0, 24)[1] == 0, 'a new picture')
        cc.check(any(e[0] == ANN_CHANGE for e in sink.log), 'AnnChange for the new picture')
        cc.check(num(ann, 'AnnContainer') == 0, 'the old annotations are dropped')

        nothing = cc.VARIANT()
        nothing.vt = cc.VT_DISPATCH
        cc.check(ann.put('AnnParentRasterView', nothing) == cc.S_OK, 'detached by Nothing')
        sink.disconnect()
        ann.release()
        raster.release()
        lib.YxTestHostDelete(host)
        lib.CoFreeUnusedLibraries()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
