#!/usr/bin/env python3
"""The vector control from a ctypes client, as a script drives it by name:
registered in a temporary registry, created by both ProgIDs, the fresh
defaults read, a flag normalised, a refused put raised with its number and,
with errors off, its code in the short result; unregistered at the end.

  vector_client.py LIBYXPLATFORM LIBYXCOMVECTOR
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

TRUE = -1
DEFAULTS = (('EnableMethodErrors', TRUE), ('AutoRepaint', TRUE), ('BackErase', TRUE), ('UseLights', TRUE),
            ('UseDoubleBuffer', TRUE), ('AutoScroll', TRUE), ('StopEnum', 0), ('PolygonMode', 1),
            ('VectorEngine', 0), ('ViewMode', 0), ('VertexBindMode', 0), ('BackColor', 0xFFFFFF),
            ('BorderStyle', 1), ('Appearance', 1), ('MousePointer', 0), ('CopyFlags', 0),
            ('PreferredLoadFormat', -1), ('Window', 0), ('VectorDataPath', ''), ('IsEmpty', TRUE))


def main():
    libpath, server = sys.argv[1], sys.argv[2]
    with cc.TempRegistry('yxvectorclient') as registry:
        c = cc.Client(libpath)
        cc.check(c.register(server)[1] == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        cc.check('[HKEY_CLASSES_ROOT\\YorlVector.YorlVectorCtrl\\CurVer]\n@="YorlVector.YorlVectorCtrl.121"' in text,
                 'the control\'s CurVer')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        # the automation helpers: registered as Both, and one made by a client names nothing
        for progid, member in (('YxVectorContainer.YxVectorContainer', 'LimitLeft'),
                               ('YxVectorAutomation.YxVectorAutomation', 'PenWidth')):
            key = text.find('\\' + progid + '.121]')
            cc.check(key >= 0, f'{progid}.121 registered')
            hr, h = c.create(progid)
            cc.check(hr == cc.S_OK, f'{progid} created by a client')
            if h:
                got = h.call(member)
                cc.check(got[0] == cc.DISP_E_EXCEPTION, f'{progid} {member} raises: {got}')
                cc.check(h.release() == 0, f'{progid} released')
        cc.check(text.count('"ThreadingModel"="Both"') == 2, 'the two helpers are Both')
        for progid in ('YorlVector.YorlVectorCtrl', 'YorlVector.YorlVectorCtrl.121'):
            hr, d = c.create(progid)
            cc.check(hr == cc.S_OK, f'created as {progid}')
            if d:
                cc.check(d.release() == 0, f'{progid} released')

        hr, d = c.create('YorlVector.YorlVectorCtrl')
        for name, want in DEFAULTS:
            got = d.call(name)
            cc.check(got[:2] == (cc.S_OK, want), f'{name} reads {got[1]!r}')
        cc.check(d.put('EnableMethodErrors', 5) == cc.S_OK and d.call('EnableMethodErrors')[1] == TRUE,
                 'EnableMethodErrors 5 reads True')
        hr = d.put('Vector', 0)
        cc.check(hr == cc.DISP_E_EXCEPTION, f'Vector 0 raises: {hr & 0xFFFFFFFF:#x}')
        got = d.call('AutoCopy', 0)
        cc.check(got[0] == cc.DISP_E_EXCEPTION, f'an automation command while automation is off raises: {got}')
        got = d.call('EnumLayers')
        cc.check(got[:2] == (cc.S_OK, 0), f'the layers of an empty drawing: {got}')
        cc.check(d.put('EnableMethodErrors', 0) == cc.S_OK, 'errors off')
        got = d.call('Load', '')
        cc.check(got[:2] == (cc.S_OK, 20013), f'an empty name: {got}')
        got = d.call('AutoCut', 0)
        cc.check(got[:2] == (cc.S_OK, 20013), f'an automation command while automation is off: {got}')
        cc.check(d.release() == 0, 'last release')
        c.lib.CoFreeUnusedLibraries()
        cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')

        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        cc.check('YorlVector' not in registry.text().decode('utf-8'), 'the classes are gone')
        c.lib.CoUninitialize()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
