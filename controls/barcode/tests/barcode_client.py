#!/usr/bin/env python3
"""The barcode control from a ctypes client, as a script drives it by name:
registered in a temporary registry with its five item classes, created by
its ProgIDs, its defaults, the item rules through items the control hands
out (alive after the control's last reference from here), a Write without a
bitmap raised and with errors off its code; unregistered.

  barcode_client.py LIBYXPLATFORM LIBYXCOMBARCODE
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)


def main():
    libpath, server = sys.argv[1], sys.argv[2]
    with cc.TempRegistry('yxbarcodeclient') as registry:
        c = cc.Client(libpath)
        cc.check(c.register(server)[1] == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        cc.check('[HKEY_CLASSES_ROOT\\YorlBarCode.YorlBarCode\\CurVer]\n@="YorlBarCode.YorlBarCode.121"' in text,
                 'the control\'s CurVer')
        for progid in ('BARCODEDATA.BARCODEDATA.121', 'LinearBar.LinearBar.121', 'PDFRead.PDFRead.121',
                       'PDFWrite.PDFWrite.121', 'CODEONEWrite.CODEONEWrite.121'):
            cc.check(f'[HKEY_CLASSES_ROOT\\{progid}]' in text, f'{progid} registered')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        hr, d = c.create('YorlBarCode.YorlBarCode')
        cc.check(hr == cc.S_OK and d is not None, 'created by the version-independent ProgID')
        if d:
            d.release()

        hr, d = c.create('YorlBarCode.YorlBarCode.121')
        for name, want in (('EnableMethodErrors', -1), ('EnableUseRegion', 0), ('Units', 0), ('EnableUseColors', -1),
                           ('EnableTransparent', 0), ('BarColor', 0), ('SpaceColor', 0xFFFFFF), ('TotalCount', 0)):
            got = d.call(name)
            cc.check(got[:2] == (cc.S_OK, want), f'{name} reads {got[1]}')
        # a standalone item has no record: success and no change
        hr, lone = c.create('LinearBar.LinearBar.121')
        cc.check(hr == cc.S_OK and lone.put('ReadDirection', 3) == cc.S_OK and lone.call('ReadDirection')[1] == 0,
                 'an item without a record')
        lone.release()
        hr, res, _, _ = d.invoke('PDFRead', cc.DISPATCH_PROPERTYGET)
        cc.check(hr == cc.S_OK and res.vt == cc.VT_DISPATCH, 'the PDFRead item')
        pdf = cc.Dispatch(c, res.u.p)  # the reference is ours now
        hr, _, _, _ = d.invoke('Write', cc.DISPATCH_METHOD, 32, 'YORL', 0, 0, 100, 50)
        cc.check(hr == cc.DISP_E_EXCEPTION, f'Write without a bitmap raises: {hr & 0xFFFFFFFF:#x}')
        cc.check(d.put('EnableMethodErrors', 0) == cc.S_OK, 'errors off')
        got = d.call('Write', 32, 'YORL', 0, 0, 100, 50)
        cc.check(got[:2] == (cc.S_OK, 20002), f'and answers 20002: {got}')
        cc.check(d.release() == 1, 'the host lets the control go: the item holds it')
        # the item still holds its control
        cc.check(pdf.put('Direction', 3) == cc.S_OK and pdf.put('Direction', 4) == cc.S_OK, 'Direction puts')
        cc.check(pdf.call('Direction')[1] == 7, 'Direction adds its bits')
        cc.check(pdf.release() == 0, 'the item goes, and its control')
        c.lib.CoFreeUnusedLibraries()
        cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')
        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        cc.check('YorlBarCode' not in registry.text().decode('utf-8'), 'the classes are gone')
        c.lib.CoUninitialize()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
