#!/usr/bin/env python3
"""The control's memory, array and feed members from a ctypes client: a PPM
made here loaded from a byte array, saved to BMP as an array and to a global
block (BYREF handle and size), read back by a BMP reader written here from
the published layout; a feed in random pieces equal to the array load; and
the edges (ArraySize of "abc" is 4, LoadArray with lSize 0 answers 20013,
FeedLoad before StartFeedLoad 20007, SaveArray without a bitmap is empty).

  io_client.py LIBYXPLATFORM LIBYXOCX
"""
import ctypes as C
import importlib.util
import os
import random
import shutil
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

W, H = 23, 13


def picture():
    rgb = bytearray()
    for y in range(H):
        for x in range(W):
            rgb += bytes(((x * 11) & 0xFF, (y * 19) & 0xFF, (x * y) & 0xFF))
    return b'P6\n%d %d\n255\n' % (W, H) + bytes(rgb), bytes(rgb)


def bmp_rgb(data):
    """The RGB rows, top first, of a 24-bit BMP."""
    cc.check(data[:2] == b'BM', 'a BMP file')
    off = struct.unpack_from('<I', data, 10)[0]
    w, h, planes, bits = struct.unpack_from('<iiHH', data, 18)
    cc.check((w, abs(h), bits) == (W, H, 24), f'{W} x {H} at 24 bits ({w} x {h} x {bits})')
    stride = (w * 3 + 3) & ~3
    rows = []
    for r in range(abs(h)):
        src = r if h < 0 else abs(h) - 1 - r
        line = data[off + src * stride: off + src * stride + w * 3]
        rows.append(b''.join(line[i:i + 3][::-1] for i in range(0, len(line), 3)))
    return b''.join(rows)


def main():
    libpath, ocx = sys.argv[1], sys.argv[2]
    tmp = tempfile.mkdtemp(prefix='yxocxio')
    os.environ['YX_REGISTRY_DIR'] = tmp
    try:
        c = cc.Client(libpath)
        lib = c.lib
        lib.GlobalLock.restype = C.c_void_p
        lib.GlobalLock.argtypes = [C.c_void_p]
        lib.GlobalUnlock.argtypes = [C.c_void_p]
        lib.GlobalFree.argtypes = [C.c_void_p]
        lib.GlobalSize.restype = C.c_size_t
        lib.GlobalSize.argtypes = [C.c_void_p]
        srv = C.CDLL(ocx)
        cc.check(srv.DllRegisterServer() == cc.S_OK, 'DllRegisterServer')
        cc.check(lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        clsid = cc.GUID()
        cc.check(lib.CLSIDFromProgID(cc.utf16z('Yorl.YorlCtrl.121'), C.byref(clsid)) == cc.S_OK, 'ProgID')
        obj = C.c_void_p()
        cc.check(lib.CoCreateInstance(C.byref(clsid), None, 1, C.byref(cc.IID_IDispatch), C.byref(obj)) == cc.S_OK,
                 'CoCreateInstance')
        d = cc.Dispatch(c, obj.value)
        cc.check(d.put('EnableMethodErrors', False) == cc.S_OK, 'EnableMethodErrors off')
        keep = []

        def array(data):
            sa = lib.SafeArrayCreateVector(cc.VT_UI1, 0, len(data))
            C.memmove(sa.contents.pvData, data, len(data))
            v = cc.VARIANT()
            v.vt = cc.VT_ARRAY | cc.VT_UI1
            v.u.p = C.cast(sa, C.c_void_p).value
            return v

        def array_bytes(v):
            cc.check(v.vt == cc.VT_ARRAY | cc.VT_UI1, f'a byte array ({v.vt})')
            sa = C.cast(C.c_void_p(v.u.p), C.POINTER(cc.SAFEARRAY)).contents
            out = C.string_at(sa.pvData, sa.rgsabound[0].cElements)
            lib.VariantClear(C.byref(v))
            return out

        call = lambda name, *a: d.text(d.get(name, *a))[1]
        ppm, rgb = picture()
        cc.check(call('ArraySize', 'abc') == 4, 'ArraySize of "abc" is 4 (its text and the zero)')
        cc.check(call('ArraySize', 7) == 0, 'a number has no bytes')
        cc.check(call('FeedLoad', array(b'xyz'), 3) == 20007, 'FeedLoad before StartFeedLoad answers 20007')
        empty = d.get('SaveArray', 6, 24, 0)
        cc.check(empty.vt == cc.VT_EMPTY, 'SaveArray without a bitmap is empty')
        cc.check(call('LoadArray', array(ppm), 0, 1, 1, 0) == 20013, 'LoadArray with lSize 0 answers 20013')
        cc.check(call('LoadArray', array(ppm), 0, 1, 1, len(ppm) + 1000) == 0, 'LoadArray takes the array size')
        saved = array_bytes(d.get('SaveArray', 6, 24, 0))
        cc.check(bmp_rgb(saved) == rgb, 'the BMP of SaveArray holds the PPM pixels')
        # a global block through BYREF arguments
        h, size = C.c_int32(0), C.c_int32(0)
        vh, vs = cc.VARIANT(), cc.VARIANT()
        vh.vt, vh.u.p = cc.VT_BYREF | cc.VT_I4, C.addressof(h)
        vs.vt, vs.u.p = cc.VT_BYREF | cc.VT_I4, C.addressof(size)
        cc.check(call('SaveMemory', vh, 6, 24, 0, vs) == 0, 'SaveMemory answers 0')
        block = C.c_void_p(h.value)
        cc.check(size.value > 54 and lib.GlobalSize(block) >= size.value, f'a block of {size.value} bytes')
        mem = C.string_at(lib.GlobalLock(block), size.value)
        lib.GlobalUnlock(block)
        cc.check(mem == saved, 'the block holds the same file')
        cc.check(call('GetMemoryInfo', h.value, 1, size.value) == 0, 'GetMemoryInfo answers 0')
        cc.check((call('InfoWidth'), call('InfoHeight'), call('InfoBits')) == (W, H, 24), 'its facts')
        cc.check(call('LoadMemory', h.value, 0, 1, 1, size.value) == 0, 'LoadMemory answers 0')
        lib.GlobalFree(block)
        # the feed in random pieces loads what the array load did
        rnd = random.Random(3)
        for trial in range(3):
            cc.check(call('StartFeedLoad', 0, 1, 1) == 0, 'StartFeedLoad answers 0')
            at, code = 0, 0
            while at < len(ppm) and code == 0:
                n = min(len(ppm) - at, rnd.randint(1, 97))
                code = call('FeedLoad', array(ppm[at:at + n]), n)
                at += n
            cc.check(code == 0 and call('StopFeedLoad') == 0, f'the feed ends well ({code})')
            cc.check(bmp_rgb(array_bytes(d.get('SaveArray', 6, 24, 0))) == rgb, f'feed {trial} equals the load')
        cc.check(call('StopFeedLoad') == 0, 'StopFeedLoad without a feed answers 0')
        del keep
        cc.release(obj.value)
        lib.CoFreeUnusedLibraries()
        cc.check(srv.DllUnregisterServer() == cc.S_OK, 'DllUnregisterServer')
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
