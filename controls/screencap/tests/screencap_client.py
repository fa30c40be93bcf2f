#!/usr/bin/env python3
"""The screen capture control from a ctypes client, as a script drives it by
name: registered in a temporary registry with its four property pages,
created by its ProgIDs, its defaults, a refused put raised and with errors
off ignored, a resource count of a missing file answered in the count and
the code; unregistered.

  screencap_client.py LIBYXPLATFORM LIBYXCOMSCREENCAP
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
    with cc.TempRegistry('yxscreencapclient') as registry:
        c = cc.Client(libpath)
        cc.check(c.register(server)[1] == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        cc.check('[HKEY_CLASSES_ROOT\\YorlScr.YorlScrCtrl\\CurVer]\n@="YorlScr.YorlScrCtrl.121"' in text,
                 'the control\'s CurVer')
        for progid in ('YorlScr.YorlScrProp.121', 'YorlScr.YorlDlgAOProp1.121', 'YorlScr.YorlScrAOProp2.121',
                       'YorlScr.YorlScrOProp.121'):
            cc.check(f'[HKEY_CLASSES_ROOT\\{progid}]' in text, f'{progid} registered')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        hr, d = c.create('YorlScr.YorlScrCtrl')
        cc.check(hr == cc.S_OK and d is not None, 'created by the version-independent ProgID')
        if d:
            d.release()

        hr, d = c.create('YorlScr.YorlScrCtrl.121')
        for name, want in (('EnableMethodErrors', -1), ('ScaleMode', 3), ('TransparentColor', 0xFFFFFF),
                           ('CaptureCancelKey', 27), ('CaptureAreaDrawCursorIndex', 1),
                           ('CaptureAreaUseCrossLinesCursor', -1), ('IsCaptureActive', 0)):
            got = d.call(name)
            cc.check(got[:2] == (cc.S_OK, want), f'{name} reads {got[1]}')
        hr = d.put('CaptureCount', 121)
        cc.check(hr == cc.DISP_E_EXCEPTION, f'CaptureCount 121 raises: {hr & 0xFFFFFFFF:#x}')
        cc.check(d.put('EnableMethodErrors', 0) == cc.S_OK, 'errors off')
        cc.check(d.put('CaptureCount', 121) == cc.S_OK and d.call('CaptureCount')[1] == 1, 'and is ignored')
        cc.check(d.put('CaptureCancelKey', 18) == cc.S_OK and d.call('CaptureCancelKey')[1] == 27, 'Alt becomes Esc')
        got = d.call('CaptureEXE', '/nonexistent/none.dll', 2, '1', -1, 0)
        cc.check(got[:2] == (cc.S_OK, 20332), f'a missing file answers 20332: {got}')
        cc.check(d.release() == 0, 'the control goes')
        c.lib.CoFreeUnusedLibraries()
        cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')
        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        cc.check('YorlScr' not in registry.text().decode('utf-8'), 'the classes are gone')
        c.lib.CoUninitialize()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
