#!/usr/bin/env python3
"""The multimedia control from a ctypes client, as a script drives it by
name: registered in a temporary registry, created by its ProgIDs, its
defaults, a forced refusal raised with errors off, an AVI ffmpeg made loaded
with ffprobe's numbers, an editing call refused in playback mode, frames
deleted in edit mode and the result counted by ffprobe; unregistered.

  video_client.py LIBYXPLATFORM LIBYXCOMVIDEO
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


def probe(path, entry, count=False):
    args = ['ffprobe', '-v', 'error', '-select_streams', 'v:0'] + (['-count_frames'] if count else []) + \
        ['-show_entries', 'stream=' + entry, '-of', 'csv=p=0', path]
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, text=True).stdout.strip()


def main():
    libpath, server = sys.argv[1], sys.argv[2]
    with cc.TempRegistry('yxvideoclient') as registry, tempfile.TemporaryDirectory(prefix='yxvideoclient-') as work:
        avi = os.path.join(work, 'clip.avi')
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=80x60:rate=10',
                        '-frames:v', '15', '-c:v', 'rawvideo', '-pix_fmt', 'bgr24', avi], check=True)
        c = cc.Client(libpath)
        cc.check(c.register(server)[1] == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        cc.check('[HKEY_CLASSES_ROOT\\YorlVid.YorlVidCtrl\\CurVer]\n@="YorlVid.YorlVidCtrl.121"' in text,
                 'the control\'s CurVer')
        cc.check('[HKEY_CLASSES_ROOT\\YorlVid.YorlVidCtrl.121\\Insertable]' in text, 'family A: Insertable')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        hr, d = c.create('YorlVid.YorlVidCtrl')
        cc.check(hr == cc.S_OK and d is not None, 'created by the version-independent ProgID')
        if d:
            d.release()

        hr, d = c.create('YorlVid.YorlVidCtrl.121')
        for name, want in (('EnableMethodErrors', -1), ('AutoResizeControl', -1), ('ControlMode', 0),
                           ('MMActiveVideo', -1), ('MPEGAspectRatio', 8), ('MPEGBitRate', 1152000),
                           ('MPEGFramesGOP', 12), ('VideoWidth', 0)):
            got = d.call(name)
            cc.check(got[:2] == (cc.S_OK, want), f'{name} reads {got[1]}')
        cc.check(d.put('EnableMethodErrors', 0) == cc.S_OK, 'errors off')
        hr, _, _, _ = d.invoke('MMAudioFormat', cc.DISPATCH_PROPERTYPUT, 3, named=True)
        cc.check(hr == cc.DISP_E_EXCEPTION, f'MMAudioFormat 3 is raised even so: {hr & 0xFFFFFFFF:#x}')
        got = d.call('MMLoad', avi)
        cc.check(got[:2] == (cc.S_OK, 0), f'MMLoad: {got}')
        for name, entry in (('VideoWidth', 'width'), ('VideoHeight', 'height')):
            cc.check(str(d.call(name)[1]) == probe(avi, entry), f'{name} equals ffprobe\'s {entry}')
        cc.check(str(d.call('MMTotalFrames')[1]) == probe(avi, 'nb_read_frames', True), 'MMTotalFrames')
        got = d.call('MMDeleteFrames', 2, 3)
        cc.check(got[:2] == (cc.S_OK, 20257), f'MMDeleteFrames in playback mode: {got}')
        cc.check(d.put('ControlMode', 1) == cc.S_OK, 'edit mode')
        cc.check(d.call('MMLoad', avi)[:2] == (cc.S_OK, 0), 'MMLoad for editing')
        cc.check(d.call('MMDeleteFrames', 2, 3)[:2] == (cc.S_OK, 0), 'MMDeleteFrames')
        out = os.path.join(work, 'cut.avi')
        got = d.call('MMSaveFile', out, 59, 'rawvideo', '', '')
        cc.check(got[:2] == (cc.S_OK, 0), f'MMSaveFile: {got}')
        cc.check(probe(out, 'nb_read_frames', True) == '12', 'three frames fewer')
        cc.check(d.release() == 0, 'last release')
        c.lib.CoFreeUnusedLibraries()
        cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')

        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        cc.check('YorlVid' not in registry.text().decode('utf-8'), 'the class is gone')
        c.lib.CoUninitialize()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
