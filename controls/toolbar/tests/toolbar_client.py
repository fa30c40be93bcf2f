#!/usr/bin/env python3
"""The tool bar control from a ctypes client, as a script drives it by name:
registered in a temporary registry, created by both ProgIDs, the members
before the tool bar exists (the refused size put raised with its text, and
with errors off its code in the short result), and unregistered.

  toolbar_client.py LIBYXPLATFORM LIBYXCOMTOOLBAR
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
    with cc.TempRegistry('yxtoolbarclient') as registry:
        c = cc.Client(libpath)
        cc.check(c.register(server)[1] == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        cc.check('[HKEY_CLASSES_ROOT\\YorlToolBar.YorlToolBarCtrl\\CurVer]\n@="YorlToolBar.YorlToolBarCtrl.121"'
                 in text, 'the control\'s CurVer')
        # the control, and only the control, is safe for a page's script and data
        claims = [line for line in text.splitlines() if 'Implemented Categories\\{' in line]
        cc.check(len(claims) == 2 and all('{7DD9580' in line for line in claims),
                 'the control claims safety for scripting and initializing')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        for progid in ('YorlToolBar.YorlToolBarCtrl', 'YxToolBarButton.YxToolBarButton'):
            hr, d = c.create(progid)
            cc.check(hr == cc.S_OK, f'created as {progid}')
            if d:
                cc.check(d.release() == 0, f'{progid} released')

        hr, d = c.create('YorlToolBar.YorlToolBarCtrl.121')
        for name, want in (('EnableMethodErrors', -1), ('XPosition', 0), ('YPosition', 0), ('RowCount', 1),
                           ('ButtonBitmapWidth', 16), ('ButtonBitmapHeight', 16)):
            got = d.call(name)
            cc.check(got[:2] == (cc.S_OK, want), f'{name} reads {got[1]}')
        cc.check(d.put('RowCount', 3) == cc.S_OK and d.call('RowCount')[1] == 3, 'RowCount kept before creation')
        hr = d.put('ButtonBitmapWidth', 20)
        cc.check(hr == cc.DISP_E_EXCEPTION, f'a size put before creation raises: {hr & 0xFFFFFFFF:#x}')
        cc.check(d.put('EnableMethodErrors', 0) == cc.S_OK, 'errors off')
        got = d.call('CreateToolbar', 12345, 'Tools', 2)
        cc.check(got[:2] == (cc.S_OK, 20013), f'a parent that is not a window: {got}')
        got = d.call('AddButton', 5, 0, 2)
        cc.check(got[:2] == (cc.S_OK, 20013), f'AddButton before creation: {got}')
        cc.check(d.release() == 0, 'last release')
        c.lib.CoFreeUnusedLibraries()
        cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')

        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        cc.check('ToolBar' not in registry.text().decode('utf-8'), 'the classes are gone')
        c.lib.CoUninitialize()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
