#!/usr/bin/env python3
"""A server on the frame from a ctypes client, as a script author drives it
(the COM layer's own client code): registered in a temporary registry
(twice: the same bytes), created by each ProgID of the raster rows, a ProgID
not registered answered with CLSIDFromProgID's HRESULT, members called by
name, events sunk, and unregistered down to the CLSID key.

  frame_client.py LIBYXPLATFORM FRAMETEST_SO
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

DIID_Events = cc.GUID.parse('FC22AA88-F8B2-40AA-B481-4078E8D46AA9')


def main():
    libpath, server = sys.argv[1], sys.argv[2]
    with cc.TempRegistry('yxframeclient') as registry:
        c = cc.Client(libpath)
        srv, hr = c.register(server)
        cc.check(hr == cc.S_OK, 'DllRegisterServer')
        once = registry.text()
        cc.check(c.register(server)[1] == cc.S_OK and registry.text() == once, 'registered twice: the same bytes')
        text = once.decode('utf-8')
        for line in ('[HKEY_CLASSES_ROOT\\YorlRaster.YorlRaster\\CurVer]\n@="YorlRaster.YorlRaster.121"',
                     '[HKEY_CLASSES_ROOT\\YorlRasterFactory.YorlRasterFactory.121]\n@="Yorl Raster Factory Class"'):
            cc.check(line in text, f'the registry holds {line!r}')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')

        for progid in ('YorlRaster.YorlRaster.121', 'YorlRaster.YorlRaster', 'YorlRasterFactory.YorlRasterFactory'):
            hr, d = c.create(progid)
            cc.check(hr == cc.S_OK, f'created as {progid}')
            if d:
                cc.check(d.release() == 0, f'{progid} released')
        hr, d = c.create('YorlRaster.NoSuchClass')
        cc.check(hr == cc.hr_of(0x800401F3) and d is None, f'an unknown ProgID: {hr & 0xFFFFFFFF:#x}')

        hr, d = c.create('YorlRaster.YorlRaster')
        sink = cc.Sink(c, DIID_Events)
        cc.check(sink.connect(d.obj) == cc.S_OK, 'connected')
        cc.check(d.call('Ping', 4)[0] == cc.S_OK and d.call('ping', 15)[0] == cc.S_OK, 'Ping by name')
        cc.check(sink.log == [(1, [4, 'ping 4']), (1, [15, 'ping 5'])], f'events {sink.log}')
        # a script passes one value: the member sees it came through Invoke
        cc.check(d.call('Reached', 41)[:2] == (cc.S_OK, -1), 'Reached through Invoke')
        cc.check(sink.disconnect() == cc.S_OK and sink.refs == 1, 'disconnected')
        cc.check(d.release() == 0, 'last release')
        c.lib.CoFreeUnusedLibraries()
        cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')

        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        left = [ln for ln in registry.text().decode('utf-8').splitlines() if ln.startswith('[')]
        cc.check(left == ['[HKEY_CLASSES_ROOT\\CLSID]', '[HKEY_CLASSES_ROOT\\Interface]', '[HKEY_CLASSES_ROOT\\TypeLib]'],
                 f'left after unregistering: {left}')
        c.lib.CoUninitialize()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
