#!/usr/bin/env python3
"""The image list control from a ctypes client, as a script drives it by
name: registered in a temporary registry, created by its ProgIDs (and its
item class), its defaults, the pointer rule, a refused put raised with its
text, and with errors off the codes of the short results; unregistered.

  imagelist_client.py LIBYXPLATFORM LIBYXCOMIMAGELIST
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
    with cc.TempRegistry('yximagelistclient') as registry:
        c = cc.Client(libpath)
        cc.check(c.register(server)[1] == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        cc.check('[HKEY_CLASSES_ROOT\\YorlImgList.YorlImgListCtrl\\CurVer]\n@="YorlImgList.YorlImgListCtrl.121"'
                 in text, 'the control\'s CurVer')
        cc.check('[HKEY_CLASSES_ROOT\\YorlImgList.YorlImgListProp.121]' in text, 'the page\'s ProgID')
        cc.check('Implemented Categories' not in text, 'no category is claimed')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        for progid in ('YorlImgList.YorlImgListCtrl', 'YorlImageListItem.YorlImageListItem'):
            hr, d = c.create(progid)
            cc.check(hr == cc.S_OK, f'created as {progid}')
            if d:
                cc.check(d.release() == 0, f'{progid} released')

        hr, d = c.create('YorlImgList.YorlImgListCtrl.121')
        for name, want in (('EnableMethodErrors', -1), ('ScaleMode', 3), ('AllowSelection', 0),
                           ('SelectionStyle', 0), ('ItemWidth', 115.0), ('ItemVerticalSpacing', 5.0),
                           ('ScrollStyle', 0), ('DisplayItemText', -1), ('EnableKeyboard', -1), ('BorderStyle', 1),
                           ('Appearance', 1), ('MousePointer', 0), ('SelectionColor', 0xFF0000), ('Count', 0)):
            got = d.call(name)
            cc.check(got[:2] == (cc.S_OK, want), f'{name} reads {got[1]}')
        cc.check(d.put('MousePointer', 16) == cc.S_OK and d.call('MousePointer')[1] == 99, 'pointer 16 is 99')
        hr, _, _, _ = d.invoke('AllowSelection', cc.DISPATCH_PROPERTYPUT, 5, named=True)
        cc.check(hr == cc.DISP_E_EXCEPTION, f'an out-of-range put raises: {hr & 0xFFFFFFFF:#x}')
        got = d.call('LoadFromFile', '', 24, 1, 1)
        cc.check(got[0] == cc.DISP_E_EXCEPTION and got[2] == 'Yorl Error: Invalid parmameter passed', f'raised: {got}')
        cc.check(d.put('EnableMethodErrors', 0) == cc.S_OK, 'errors off')
        for args, want in ((('Insert', 0, 'none', 0), 20002), (('Insert', 12345, 'forged', 0), 20013),
                           (('SaveToFile', '/nonexistent/x.pcx', 4, 24, 0, False), 20009),
                           (('LoadFromFile', '', 24, 1, 1), 20013)):
            got = d.call(*args)
            cc.check(got[:2] == (cc.S_OK, want), f'{args[0]}{args[1:]}: {got}')
        cc.check(d.release() == 0, 'last release')
        c.lib.CoFreeUnusedLibraries()
        cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')

        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        cc.check('YorlImgList' not in registry.text().decode('utf-8'), 'the classes are gone')
        c.lib.CoUninitialize()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
