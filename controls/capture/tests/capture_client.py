#!/usr/bin/env python3
"""The video capture control from a ctypes client, as a script drives it by
name, over the capture stand-in's test-pattern drivers: the property and
dialog cases before and after connecting; a 2-second capture whose work file
ffprobe and ffmpeg read back as testsrc2's frames and sine's samples, with
the counters, the copy, the frame bitmap, the saved frame and the clipboard;
frame events as DIBs that bmptopnm reads, even from a driver whose frames
are larger than its format; sound buffers arriving as events on the
control's thread; sound output into the null sink's WAV file; recording and
the mixer.

  capture_client.py LIBYXPLATFORM LIBYXCOMCAPTURE YXCAPTURE_SO
"""
import ctypes as C
import importlib.util
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

NOT_CONNECTED = 'Not Connected To Capture Device'


class Driver(C.Structure):
    _fields_ = [('name', C.c_char_p), ('options', C.c_uint32), ('waveBits', C.c_uint32), ('width', C.c_int),
                ('height', C.c_int), ('fps', C.c_int), ('extra', C.c_int)]


class Events(cc.Sink):
    """Records the control's events with what their arguments hold while the
    event runs: a DIB's bytes, a byte array's contents, the thread."""

    def __init__(self, client, iid, lib):
        super().__init__(client, iid)
        self.lib = lib
        self.dibs, self.audio, self.feed, self.lines = [], [], [], []

    def invoke(self, this, dispid, riid, lcid, flags, dp, res, ei, argerr):
        p = dp[0]
        args = [p.rgvarg[k] for k in reversed(range(p.cArgs))]
        if dispid == 3:
            self.dibs.append(cc.bytes_of(self.lib, args[0].u.lVal))
        elif dispid == 4:
            v = cc.VARIANT.from_address(args[0].u.p) if args[0].vt & cc.VT_BYREF else args[0]
            sa = C.cast(C.c_void_p(v.u.p), C.POINTER(cc.SAFEARRAY))[0]
            n = sa.rgsabound[0].cElements
            self.audio.append((C.string_at(sa.pvData, n), args[1].u.lVal, args[2].u.iVal, threading.get_ident()))
        elif dispid == 14:
            self.feed.append(args[1].u.iVal)
        elif dispid == 15:
            self.lines.append(tuple(self.c.bstr_text(a.u.p) if a.vt == cc.VT_BSTR else a.u.lVal for a in args))
        return cc.S_OK


def ffmpeg(*args):
    return subprocess.run(['ffmpeg', '-v', 'error'] + list(args) + ['-'], check=True, stdout=subprocess.PIPE).stdout


def probe(path):
    return subprocess.run(['ffprobe', '-v', 'error', '-count_frames', '-show_entries',
                           'stream=codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels',
                           '-of', 'csv=p=0', path], check=True, stdout=subprocess.PIPE, text=True).stdout


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def byref_long(value=0):
    cell = C.c_int32(value)
    v = cc.VARIANT()
    v.vt, v.u.p = cc.VT_I4 | cc.VT_BYREF, C.addressof(cell)
    return v, cell


def byte_array(c, data):
    sa = c.lib.SafeArrayCreateVector(cc.VT_UI1, 0, len(data))
    C.memmove(sa[0].pvData, data, len(data))
    v = cc.VARIANT()
    v.vt, v.u.p = cc.VT_ARRAY | cc.VT_UI1, C.cast(sa, C.c_void_p).value
    ref = cc.VARIANT()
    ref.vt, ref.u.p = cc.VT_VARIANT | cc.VT_BYREF, C.addressof(v)
    return ref, v


def slot(name, kind=None):
    """The table slot of a member of IYorlCap (after IDispatch's seven), from
    the IDL: S_FALSE shows only through the interface, IDispatch answers S_OK."""
    idl = open(os.path.join(HERE, '..', 'capture.idl')).read()
    body = idl[idl.index('interface IYorlCap'):idl.index('dispinterface _DIYorlCap')]
    k = 7
    for line in body.splitlines():
        if 'HRESULT' not in line:
            continue
        if (' %s(' % name) in line and (kind is None or kind + ']' in line):
            return k
        k += 1
    raise KeyError(name)


def direct(d, name, kind, argtype, *args):
    """HRESULT of a member called through the interface's table."""
    return cc.vcall(d.obj, slot(name, kind), cc.HRESULT, *argtype)(d.obj, *args)


def pump(c, until, seconds=5):
    end = time.time() + seconds
    while not until() and time.time() < end:
        c.lib.YxTestPump()
        time.sleep(0.01)


def main():
    libpath, server, capso = sys.argv[1], sys.argv[2], sys.argv[3]
    with cc.TempRegistry('yxcapclient') as registry, tempfile.TemporaryDirectory(prefix='yxcapclient-') as work:
        temp = os.path.join(work, 'temp')
        os.mkdir(temp)
        os.environ['TMPDIR'] = temp
        cap = C.CDLL(capso)
        drivers = (Driver * 2)(Driver(b'Test Pattern', 1 << 5 | 1 << 6 | 1 << 7, 0xFFF, 320, 240, 15, 0),
                               Driver(b'Oversized Frames', 1 << 7, 0x1, 64, 48, 10, 4096))
        cap.YxCapTestSetDrivers(drivers, 2)
        c = cc.Client(libpath)
        cc.global_memory(c.lib)
        c.lib.YxTestPump.restype = C.c_int
        cc.check(c.register(server)[1] == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        cc.check('[HKEY_CLASSES_ROOT\\YorlCap.YorlCapCtrl\\CurVer]\n@="YorlCap.YorlCapCtrl.121"' in text, 'CurVer')
        cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        hr, d = c.create('YorlCap.YorlCapCtrl.121')
        cc.check(hr == cc.S_OK and d is not None, 'created')
        _, ids = d.ids('CapAudioData')
        sink = Events(c, cc.GUID.parse('0D9ED383-1CDE-4E0E-BC72-0BE802D47F16'), c.lib)
        cc.check(sink.connect(d.obj) == cc.S_OK, 'events connected')

        # ---- the cases before a connection ----
        for name, want in (('EnableMethodErrors', -1), ('AutoResizeControl', -1), ('CapPreviewRate', 15.0),
                           ('CapWorkFileSize', 2097152), ('CapWorkFile', os.path.join(temp, 'capture.avi')),
                           ('CapCaptureAudio', -1), ('CapAbortLeftMouse', 1), ('CapDisplayMode', 0)):
            got = d.call(name)
            cc.check(got[:2] == (cc.S_OK, want), f'{name} reads {got[1]}')
        cc.check(d.put('MousePointer', 16) == cc.S_OK and d.call('MousePointer')[1] == 99, 'MousePointer 16 is custom')
        cc.check(d.put('Appearance', 2) == cc.DISP_E_EXCEPTION and d.call('Appearance')[1] == 1, 'Appearance 2 is -13')
        cc.check(direct(d, 'CapPercentDrop', 'propput', [C.c_int16], 30) == 1 and d.call('CapPercentDrop')[1] == 0,
                 'CapPercentDrop before connecting: S_FALSE, default kept')
        ret = C.c_int16(77)
        cc.check(direct(d, 'CapStartCapture', None, [C.POINTER(C.c_int16)], C.byref(ret)) == 1 and ret.value == 77,
                 'CapStartCapture before connecting: S_FALSE, pRet untouched')
        got = d.call('CapSaveFrame', os.path.join(work, 'x.bmp'), 6, 24, 0, 0)
        cc.check(got[0] == cc.DISP_E_EXCEPTION and got[2] == NOT_CONNECTED, f'CapSaveFrame: {got}')
        hr, _, _, _ = d.invoke('CapAudioFormat', cc.DISPATCH_PROPERTYPUT, 1, 4, named=True)
        cc.check(hr == cc.S_OK and d.get('CapWaveBitsPerSample', 1).u.iVal == 16, 'CapAudioFormat(1) = 4 unconnected')
        hr, _, ei, _ = d.invoke('CapAudioFormat', cc.DISPATCH_PROPERTYPUT, 0, 4, named=True)
        cc.check(hr == cc.DISP_E_EXCEPTION and c.bstr_text(ei.bstrDescription) == NOT_CONNECTED,
                 'CapAudioFormat(0) needs a connection')
        hr, _, _, _ = d.invoke('CapAudioFormat', cc.DISPATCH_PROPERTYPUT, 1, 3, named=True)
        cc.check(hr == cc.DISP_E_EXCEPTION, 'CapAudioFormat 3 is -13')
        cc.check(d.call('CapWaveChannels', 3)[0] == cc.DISP_E_EXCEPTION, 'CapWaveChannels(3) is -13')
        cc.check(d.call('IsOptionAvailable', 18)[:2] == (cc.S_OK, 0), 'IsOptionAvailable unconnected: False')
        cc.check(d.put('EnableMethodErrors', 0) == cc.S_OK, 'errors off')
        cc.check(d.call('CapDisplayDialog', 4, 0, 0)[:2] == (cc.S_OK, 20013), 'CapDisplayDialog(4) is -13')
        SCRIPT = C.CFUNCTYPE(C.c_int, C.c_void_p, C.c_void_p)
        seen = []

        def choose(dlg, ctx):
            if seen:
                return 0
            seen.append(c.lib.SendDlgItemMessageA(C.c_void_p(dlg), 100, 0x188, 0, 0))
            c.lib.YxTestDlgChoose(C.c_void_p(dlg), 100, 5, 0)
            c.lib.YxTestDlgClick(C.c_void_p(dlg), 1)
            return 1
        script = SCRIPT(choose)
        c.lib.YxTestSetDialogScript(script, None)
        got = d.call('CapDisplayDialog', 18, 1, 0)
        c.lib.YxTestSetDialogScript(None, None)
        cc.check(got[:2] == (cc.S_OK, 0) and seen == [2], f'the chooser on slot 1 (started at its format): {got} {seen}')
        slots = [d.call('CapAudioFormat', i)[1] for i in range(3)]
        cc.check(slots == [1, 32, 1], f'only slot 1 changed: {slots}')

        # ---- connected: the same-value and option cases, then a capture ----
        cc.check(d.call('CapConnect', 5)[:2] == (cc.S_OK, 20013), 'no driver 5')
        cc.check(d.call('CapConnect', 0)[:2] == (cc.S_OK, 0), 'CapConnect')
        cc.check((d.call('VideoWidth')[1], d.call('VideoHeight')[1], d.call('CapVidFmtWidth')[1]) == (320, 240, 320),
                 'the driver\'s size')
        cc.check(d.call('CapFramesPerSec')[1] == 15.0, 'the driver\'s rate')
        cc.check(direct(d, 'CapFramesPerSec', 'propput', [C.c_float], 15.0) == 1, 'CapFramesPerSec same value: S_FALSE')
        cc.check(direct(d, 'CapPercentDrop', 'propput', [C.c_int16], d.call('CapPercentDrop')[1]) == cc.S_OK,
                 'CapPercentDrop same value: S_OK')
        cc.check(d.call('IsOptionAvailable', 6)[:2] == (cc.S_OK, -1), 'the format dialog')
        cc.check(d.call('IsOptionAvailable', 18)[0] == cc.DISP_E_EXCEPTION, 'IsOptionAvailable(18) forced -13')
        opts = (C.c_uint8 * 48)()
        win = C.c_void_p(cap.YxCapTestLastWindow())
        cc.check(d.put('CapTimeLimit', 5) == cc.S_OK and d.put('CapTimeLimit', 0) == cc.S_OK, 'CapTimeLimit')
        cap.Y_CapGetOptions(win, opts)
        cc.check(struct.unpack_from('<ii', bytes(opts), 16) == (0, 0), 'CapTimeLimit 0 clears the flag')
        avi = os.path.join(work, 'work.avi')
        cc.check(d.put('CapWorkFile', avi) == cc.S_OK, 'CapWorkFile')
        cc.check(d.put('CapTimeLimit', 2) == cc.S_OK, 'CapTimeLimit 2')
        cc.check(d.put('EnableCaptureEvents', 1) == cc.S_OK, 'events on')
        main_thread = threading.get_ident()
        cc.check(d.call('CapStartCapture')[:2] == (cc.S_OK, 0), 'CapStartCapture')
        cc.check(not sink.audio, 'sound buffers wait for the control\'s thread')
        cc.check(probe(avi) == 'rawvideo,320,240,15/1,30\npcm_u8,11025,1,0/0,30\n', f'ffprobe: {probe(avi)!r}')
        want = ffmpeg('-f', 'lavfi', '-i', 'testsrc2=s=320x240:r=15', '-frames:v', '30', '-f', 'rawvideo',
                      '-pix_fmt', 'bgr24')
        cc.check(ffmpeg('-i', avi, '-map', '0:v', '-f', 'rawvideo', '-pix_fmt', 'bgr24') == want, 'frames byte for byte')
        sine = ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=11025', '-t', '2', '-f', 'u8', '-ac', '1')
        cc.check(ffmpeg('-i', avi, '-map', '0:a', '-f', 'u8') == sine, 'the sound is sine\'s')
        cc.check(d.call('CapGetStatusInfo')[:2] == (cc.S_OK, 0) and d.call('CapInfoNumFrames')[1] == 30 and
                 d.call('CapInfoWaveSamples')[1] == 22050, 'the counters after CapGetStatusInfo')
        copy = os.path.join(work, 'copy.avi')
        cc.check(d.call('CapCopyWorkFileAs', copy)[:2] == (cc.S_OK, 0) and
                 open(copy, 'rb').read() == open(avi, 'rb').read(), 'CapCopyWorkFileAs')

        # frame events: DIBs that bmptopnm reads as the frames
        cc.check(len(sink.dibs) == 30, f'{len(sink.dibs)} frame events')
        frame = 320 * 240 * 3
        good = 0
        for k, dib in enumerate(sink.dibs[:3] + sink.dibs[-1:]):
            k = k if k < 3 else 29
            bmp = struct.pack('<2sIHHI', b'BM', 14 + len(dib), 0, 0, 54) + dib
            ppm = subprocess.run(['bmptopnm'], input=bmp, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
            rgb = np.frombuffer(want[k * frame:(k + 1) * frame], np.uint8).reshape(240, 320, 3)[:, :, ::-1]
            good += ppm[-frame:] == rgb.tobytes()
        cc.check(good == 4, 'bmptopnm reads the DIBs of CapVideoData as the frames')
        # sound buffers reach the control's thread once it runs its messages
        pump(c, lambda: sum(a[1] for a in sink.audio) >= len(sine))
        got = b''.join(a[0] for a in sink.audio)
        cc.check(got == sine and all(a[2] == 0 and a[3] == main_thread for a in sink.audio),
                 f'CapAudioData on the control\'s thread, slot 0, sine\'s bytes ({len(got)} of {len(sine)})')
        last = np.frombuffer(sink.audio[-1][0], np.uint8).astype(int)
        cc.check(d.call('CapAudioPeak')[1] == int(np.max(np.abs(last - 128))), 'CapAudioPeak of the last buffer')
        vt, data = d.text(d.get('CapGetAudioData'))
        cc.check(vt == cc.VT_ARRAY | cc.VT_UI1, 'CapGetAudioData holds a byte array')

        # the current frame (the last captured) as a bitmap, saved and on the clipboard
        bitmap = d.call('Bitmap')
        cc.check(bitmap[0] == cc.S_OK and bitmap[1] != 0, f'Bitmap: {bitmap}')
        # the hand-over block's bitmap saved by the file engine reads back as the last frame
        files = C.CDLL(os.path.join(os.path.dirname(libpath), 'libyxfile.so'))
        files.Y_SaveBitmap.argtypes = [C.c_char_p, C.c_void_p, C.c_int, C.c_int, C.c_int, C.c_void_p]
        block = c.lib.GlobalLock(C.c_void_p(bitmap[1] & 0xFFFFFFFF))
        record = C.c_void_p.from_address(block + 8).value
        c.lib.GlobalUnlock(C.c_void_p(bitmap[1] & 0xFFFFFFFF))
        held = os.path.join(work, 'held.bmp')
        cc.check(files.Y_SaveBitmap(held.encode(), record, 6, 24, 0, None) == 1, 'the bitmap handed over saves')
        ppm = subprocess.run(['bmptopnm', held], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        last = np.frombuffer(want[29 * frame:], np.uint8).reshape(240, 320, 3)[:, :, ::-1]
        cc.check(ppm[-frame:] == last.tobytes(), 'Bitmap equals the current frame')
        cc.check(os.listdir(temp) == [], f'no file left in the temporary folder: {os.listdir(temp)}')
        jpg = os.path.join(work, 'frame.jpg')
        cc.check(d.call('CapSaveFrame', jpg, 10, 24, 2, 0)[:2] == (cc.S_OK, 0), 'CapSaveFrame as JPEG')
        ppm = subprocess.run(['djpeg', '-pnm', jpg], check=True, stdout=subprocess.PIPE).stdout
        got = np.frombuffer(ppm[-frame:], np.uint8).reshape(240, 320, 3)
        ref = np.frombuffer(want[29 * frame:], np.uint8).reshape(240, 320, 3)[:, :, ::-1]
        cc.check(psnr(got, ref) >= 35, f'djpeg reads the frame within {psnr(got, ref):.1f} dB')
        cc.check(d.call('CapCopyFrameToClipboard')[:2] == (cc.S_OK, 0), 'CapCopyFrameToClipboard')
        c.lib.GetClipboardData.restype = C.c_void_p
        cc.check(c.lib.OpenClipboard(None) and c.lib.GetClipboardData(8), 'a DIB on the clipboard')
        c.lib.CloseClipboard()

        # a driver whose frames carry more than its format: the DIB holds the format's image
        sink.dibs.clear()
        cc.check(d.call('CapConnect', 1)[:2] == (cc.S_OK, 0), 'the oversized driver')
        d.put('EnableCaptureEvents', 1)
        d.put('CapWorkFile', os.path.join(work, 'single.avi'))
        for m in ('CapSingleFrameStart', 'CapSingleFrameGet', 'CapSingleFrameStop'):
            cc.check(d.call(m)[:2] == (cc.S_OK, 0), m)
        cc.check(len(sink.dibs) == 1 and len(sink.dibs[0]) == 40 + 64 * 3 * 48, 'the DIB is the format\'s size')

        # ---- sound output into the null sink ----
        sinkwav = os.path.join(work, 'sink.wav')
        cap.YxCapTestSetSoundSink(sinkwav.encode())
        hr, _, _, _ = d.invoke('CapAudioFormat', cc.DISPATCH_PROPERTYPUT, 2, 4, named=True)
        pcm = np.round(12000 * np.sin(2 * np.pi * 440 * np.arange(11025) / 11025)).astype('<i2')
        ref, cell = byref_long()
        hr, res, _, _ = d.invoke('CapStartFeedSound', cc.DISPATCH_METHOD, os.path.join(work, 'kept.wav'), -1, 4, 3, ref)
        handle = cell.value
        cc.check(hr == cc.S_OK and res.u.iVal == 0 and handle != 0, f'CapStartFeedSound: {handle}')
        arr, inner = byte_array(c, pcm.tobytes())
        hr, res, _, _ = d.invoke('CapFeedSound', cc.DISPATCH_METHOD, handle, arr, 0)
        cc.check(hr == cc.S_OK and res.u.iVal == 0, 'CapFeedSound')
        c.lib.VariantClear(C.byref(inner))
        cc.check(d.call('CapStopFeedSound', handle, 1)[:2] == (cc.S_OK, 0), 'CapStopFeedSound')
        cc.check(sink.feed == [0, 1], f'CAP_FEED_EMPTY then CAP_FEED_CLOSED: {sink.feed}')
        info = [subprocess.run(['soxi', o, sinkwav], stdout=subprocess.PIPE, text=True).stdout.strip()
                for o in ('-r', '-c', '-b', '-s')]
        played = np.frombuffer(open(sinkwav, 'rb').read()[44:], '<i2')
        cc.check(info == ['11025', '1', '16', '11025'] and np.array_equal(played, pcm), f'the sink\'s WAV: {info}')
        cc.check(d.call('CapStopFeedSound', 999, 0)[:2] == (cc.S_OK, 20013), 'a handle the library refuses')

        # ---- recording ----
        sink.audio.clear()
        hr, _, _, _ = d.invoke('CapAudioFormat', cc.DISPATCH_PROPERTYPUT, 1, 1, named=True)
        cc.check(d.call('CapOpenRecord', -1, 4, 441)[:2] == (cc.S_OK, 0), 'CapOpenRecord')
        cc.check(d.call('CapOpenRecord', -1, 4, 441)[:2] == (cc.S_OK, 20250), 'a second CapOpenRecord')
        cc.check(d.call('CapStartRecord')[:2] == (cc.S_OK, 0), 'CapStartRecord')
        pump(c, lambda: len(sink.audio) >= 3)
        cc.check(d.call('CapStopRecord')[:2] == (cc.S_OK, 0), 'CapStopRecord')
        c.lib.YxTestPump()
        got = b''.join(a[0] for a in sink.audio)
        cc.check(len(sink.audio) >= 3 and all(a[1] == 441 and a[2] == 1 for a in sink.audio) and sine.startswith(got),
                 'recorded buffers: slot 1, sine\'s samples')
        cc.check(d.call('CapCloseRecord')[:2] == (cc.S_OK, 0), 'CapCloseRecord')
        cc.check(d.call('CapStartRecord')[:2] == (cc.S_OK, 20013), 'no recording')
        cc.check(d.call('CapOpenRecord', -1, 4, 441)[:2] == (cc.S_OK, 0), 'CapOpenRecord works again')
        cc.check(d.call('CapCloseRecord')[:2] == (cc.S_OK, 0), 'closed again')

        # ---- the mixer ----
        d.call('CapEnumMixerLines', 2)
        names = [(ln[2], ln[8], ln[9]) for ln in sink.lines]
        cc.check(names == [('Recording Control', 'Microphone', 3), ('Recording Control', 'Line In', 2)],
                 f'CapMixerLine events: {names}')
        cc.check(d.call('CapSetVolume', 0, 4, 1000, 2000)[:2] == (cc.S_OK, 0), 'CapSetVolume')
        l, lc = byref_long()
        r, rc = byref_long()
        hr, res, _, _ = d.invoke('CapGetVolume', cc.DISPATCH_METHOD, 0, 4, l, r)
        cc.check((res.u.iVal, lc.value, rc.value) == (0, 1000, 2000), 'CapGetVolume')
        for setter, getter, line in (('CapSetMute', 'CapIsMuted', 1), ('CapSelect', 'CapIsSelected', 5)):
            cc.check(d.call(setter, 0, line, 1)[:2] == (cc.S_OK, 0), setter)
            b, bc = byref_long()
            hr, res, _, _ = d.invoke(getter, cc.DISPATCH_METHOD, 0, line, b)
            cc.check((res.u.iVal, bc.value) == (0, -1), f'{getter} True')

        # ---- a fresh control: the driver's limit of 1 second is held with its flag
        # off, and 1 second still limits the capture (the capture's clock is
        # its frames, so the counts are exact) ----
        hr, d2 = c.create('YorlCap.YorlCapCtrl.121')
        cc.check(hr == cc.S_OK and d2.call('CapConnect', 0)[:2] == (cc.S_OK, 0), 'a second control connects')
        cc.check(d2.call('CapTimeLimit')[1] == 1, 'the driver\'s time limit')
        cc.check(d2.put('CapWorkFile', os.path.join(work, 'limit.avi')) == cc.S_OK and
                 d2.put('CapCaptureAudio', 0) == cc.S_OK and d2.put('CapFramesPerSec', 10.0) == cc.S_OK,
                 'work file, no sound, 10 frames a second')
        for seconds in (1, 2, 1):
            cc.check(d2.put('CapTimeLimit', seconds) == cc.S_OK, f'CapTimeLimit {seconds}')
            cc.check(d2.call('CapStartCapture')[:2] == (cc.S_OK, 0), f'a capture of {seconds} s')
            d2.call('CapGetStatusInfo')
            frames = d2.call('CapInfoNumFrames')[1]
            cc.check(frames == 10 * seconds, f'{seconds} s at 10 fps: {frames} frames')
            cc.check(probe(os.path.join(work, 'limit.avi')) == f'rawvideo,320,240,10/1,{10 * seconds}\n',
                     f'ffprobe of {seconds} s: {probe(os.path.join(work, "limit.avi"))!r}')
        cc.check(d2.release() == 0, 'the second control released')

        sink.disconnect()
        cc.check(d.release() == 0, 'last release')
        c.lib.CoFreeUnusedLibraries()
        cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')
        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
        c.lib.CoUninitialize()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
