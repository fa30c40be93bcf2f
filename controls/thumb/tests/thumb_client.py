#!/usr/bin/env python3
"""The thumbnail browser control from a ctypes client, as a script drives it
by name: registered in a temporary registry, created by its ProgIDs, its
defaults, a refused size raised, and with errors off the codes of the short
results; a walk without an event sink ends after its first file; one
thumbnail of a file convert made, its Info properties equal identify's;
unregistered.

  thumb_client.py LIBYXPLATFORM LIBYXCOMTHUMB
"""
import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)


def main():
    libpath, server = sys.argv[1], sys.argv[2]
    with cc.TempRegistry('yxthumbclient') as registry, tempfile.TemporaryDirectory(prefix='yxthumbclient-') as pics:
        jpg = os.path.join(pics, 'a.jpg')
        subprocess.run(['convert', '-size', '90x60', 'gradient:yellow-navy', jpg], check=True)
        subprocess.run(['convert', '-size', '30x20', 'xc:red', os.path.join(pics, 'b.png')], check=True)
        c = cc.Client(libpath)
        cc.check(c.register(server)[1] == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        cc.check('[HKEY_CLASSES_ROOT\\YorlThumb.YorlThumbCtrl\\CurVer]\n@="YorlThumb.YorlThumbCtrl.121"' in text,
                 'the control\'s CurVer')
        cc.check('[HKEY_CLASSES_ROOT\\YorlThumb.YorlThumbProp.121]' in text, 'the page\'s ProgID')
        cc.check('Implemented Categories' not in text, 'no category is claimed')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        hr, d = c.create('YorlThumb.YorlThumbCtrl')
        cc.check(hr == cc.S_OK and d is not None, 'created by the version-independent ProgID')
        if d:
            d.release()

        hr, d = c.create('YorlThumb.YorlThumbCtrl.121')
        for name, want in (('EnableMethodErrors', -1), ('Filter', '*.*'), ('ThumbnailWidth', 80),
                           ('ThumbnailHeight', 80), ('ThumbnailBitsPerPixel', 24), ('ForceSize', 1),
                           ('ThumbnailBackgroundColor', 0x808080), ('StopOnError', 0), ('MaxSizeDisk', 0),
                           ('PaletteFlags', 5), ('DitherFlags', 1), ('ContinueBrowse', 0)):
            got = d.call(name)
            cc.check(got[:2] == (cc.S_OK, want), f'{name} reads {got[1]}')
        hr, _, _, _ = d.invoke('ThumbnailWidth', cc.DISPATCH_PROPERTYPUT, 10, named=True)
        cc.check(hr == cc.DISP_E_EXCEPTION, f'a width of 10 raises: {hr & 0xFFFFFFFF:#x}')
        cc.check(d.call('ThumbnailWidth')[1] == 80, 'and is kept')
        cc.check(d.put('EnableMethodErrors', 0) == cc.S_OK, 'errors off')
        cc.check(d.put('LoadStamp', 0) == cc.S_OK, 'no stamps in these files')
        # nobody sets ContinueBrowse: the walk ends after its first event
        got = d.call('BrowseDir', pics)
        cc.check(got[:2] == (cc.S_OK, 20100), f'BrowseDir without a handler: {got}')
        got = d.call('CreateThumbnailFromFile', jpg, 1)
        cc.check(got[:2] == (cc.S_OK, 0), f'CreateThumbnailFromFile: {got}')
        ident = subprocess.run(['identify', '-format', '%w %h %n', jpg], check=True, stdout=subprocess.PIPE,
                               text=True).stdout.split()
        info = [d.call(n)[1] for n in ('InfoWidth', 'InfoHeight', 'InfoTotalPages')]
        cc.check(info == [int(v) for v in ident], f'Info {info} equal identify {ident}')
        got = d.call('CreateThumbnailFromFile', os.path.join(pics, 'missing.jpg'), 1)
        cc.check(got[0] == cc.S_OK and got[1] > 20000, f'a missing file: {got}')
        cc.check(d.release() == 0, 'last release')
        c.lib.CoFreeUnusedLibraries()
        cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')

        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        cc.check('YorlThumb' not in registry.text().decode('utf-8'), 'the classes are gone')
        c.lib.CoUninitialize()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
