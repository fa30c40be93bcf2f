#!/usr/bin/env python3
"""The main control from a ctypes client (the COM layer's own client code,
its published layouts): registered in a temporary registry, created by
ProgID, every name of _DYorl looked up by name, the alias of member 535, and
an unbuilt method answering 20016, raised with its text.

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


def members(idl):
    """(name, id) of every member of _DYorl as the IDL declares it."""
    text = open(idl, encoding='utf-8').read()
    body = text[text.index('dispinterface _DYorl\n'):]
    body = body[:body.index('};')]
    out = {}
    for m in re.finditer(r'\[id\((-?\d+)\)[^\]]*\]\s+[\w*]+\s+(\w+)\s*[;(]', body):
        out[m.group(2)] = int(m.group(1))
    return out


def main():
    libpath, ocx = sys.argv[1], sys.argv[2]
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

        # an unbuilt method: 20016, raised while method errors are on
        hr, res, ei, _ = d.invoke('Despeckle', cc.DISPATCH_METHOD)
        cc.check(hr == cc.DISP_E_EXCEPTION and cc.hr_of(ei.scode) == cc.hr_of(0x800A4E30), 'raised 20016')
        cc.check(c.bstr_text(ei.bstrDescription) == 'Yorl Error: Feature not available', 'the text of 20016')
        cc.check(d.put('EnableMethodErrors', False) == cc.S_OK, 'EnableMethodErrors off')
        vt, value = d.text(d.get('Despeckle'))
        cc.check((vt, value) == (cc.VT_I2, 20016), f'Despeckle answers 20016, not {vt} {value}')

        cc.release(obj.value)
        lib.CoFreeUnusedLibraries()
        cc.check(srv.DllUnregisterServer() == cc.S_OK, 'DllUnregisterServer')
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
