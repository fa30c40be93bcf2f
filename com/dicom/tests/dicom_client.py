#!/usr/bin/python3
"""The DICOM data-set control from a ctypes client, as a script author would
use it: the server registered in a temporary registry, the control created by
ProgID and driven by name. The files are made in the run (fixtures.py: pydicom
and dcmtk); against pydicom: the walk of every element, the texts of string
elements and each frame through GetBitmapValue (rows read with the kernel's
Y_GetBitmapRow from the hand-over block); SaveDS read back by dcmdump and
dcmftest; forged handles answering each member's own error.

  dicom_client.py LIBYXPLATFORM LIBYXKERNEL LIBYXCOMDICOM
"""
import ctypes as C
import importlib.util
import os
import subprocess
import sys

import pydicom
from pydicom.encaps import decode_data_sequence

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, *path))
    m = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(m)
    return m


cc = load('comclient', '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py')
fx = load('dicom_fixtures', 'fixtures.py')  # the files of the run

ORDER_GRAY = 2
DS_METAHEADER_PRESENT, DS_LITTLE_ENDIAN, DS_IMPLICIT_VR, DS_EXPLICIT_VR = 1, 4, 16, 32
TAG_PIXEL_DATA = 0x7FE00010
HANDOVER_MAGIC = 0x6C726F79


def raised(n):
    return cc.hr_of(0x800A0000 + n)


class Control:
    """The control by name; dispatch results come back as their own Dispatch."""

    def __init__(self, c, d):
        self.c, self.d = c, d

    def get(self, name, *args):
        return self.d.text(self.d.get(name, *args))[1]

    def call(self, name, *args):
        return self.d.call(name, *args)

    def put(self, name, value):
        return self.d.put(name, value)

    def item(self, name, *args):
        v = self.d.get(name, *args)
        if v.vt != cc.VT_DISPATCH or not v.u.p:
            self.c.lib.VariantClear(C.byref(v))
            return None
        return cc.Dispatch(self.c, v.u.p)  # the reference the call gave

    def raised(self, name, *args):
        """A member expected to fail: (HRESULT, scode of the exception, its text)."""
        hr, res, ei, _ = self.d.invoke(name, cc.DISPATCH_METHOD | cc.DISPATCH_PROPERTYGET, *args)
        text = None
        if hr == cc.DISP_E_EXCEPTION:
            text = self.c.bstr_text(ei.bstrDescription)
            for p in (ei.bstrSource, ei.bstrDescription, ei.bstrHelpFile):
                self.c.lib.SysFreeString(p)
        self.c.lib.VariantClear(C.byref(res))
        return hr, ei.scode, text

    def tag(self):
        e = self.item('CurrentElement')
        if e is None:
            return None
        t = e.text(e.get('Tag'))[1]
        e.release()
        return t & 0xFFFFFFFF

    def goto(self, tag):
        self.put('CurrentElement', 0)
        return self.call('FindFirstElement', tag, False)[1] == 0 and self.tag() == tag

    def walk(self):
        """MoveFirstElement, then MoveNextElement(False) until it answers a status: (tag, VR) pairs."""
        out = []
        self.put('CurrentElement', 0)
        r = self.call('MoveFirstElement', False)[1]
        while r == 0 and len(out) < 10000:
            e = self.item('CurrentElement')
            out.append((e.text(e.get('Tag'))[1] & 0xFFFFFFFF, e.text(e.get('VR'))[1] & 0xFFFF))
            e.release()
            r = self.call('MoveNextElement', False)[1]
        return out

    def texts(self):
        """The current element's values as texts, through GetConvertValue."""
        if self.call('GetConvertValue')[1] != 0:
            return None
        n = self.get('StringValueCount')
        return [self.get('StringValues', i) for i in range(n)]


def pydicom_walk(ds, encapsulated=False, out=None):
    """pydicom's depth-first walk as (tag, VR) pairs, an item as (FFFEE000, None); the
    group lengths left out (they are made when a file is written)."""
    out = [] if out is None else out
    for el in ds:
        if el.tag.element == 0:
            continue
        vr = (ord(el.VR[0]) << 8 | ord(el.VR[1])) if len(el.VR) == 2 else None
        out.append((int(el.tag), vr))
        if el.VR == 'SQ':
            for item in el.value:
                out.append((0xFFFEE000, None))
                pydicom_walk(item, False, out)
        elif el.tag == 0x7FE00010 and encapsulated:
            # encapsulated: its offset table and each fragment are items
            out += [(0xFFFEE000, None)] * (1 + len(decode_data_sequence(el.value)))
    return out


def pydicom_text(el):
    v = el.value
    return [str(x) for x in v] if isinstance(v, pydicom.multival.MultiValue) else str(v).split('\\')


def frame_words(c, kernel, block, width, height):
    """The frame's words, row by row through Y_GetBitmapRow of the block's bitmap."""
    p = c.lib.GlobalLock(C.c_void_p(block))
    if not p or C.c_uint32.from_address(p).value != HANDOVER_MAGIC:
        return None
    bitmap = C.c_void_p.from_address(p + 8).value
    rows = []
    buf = (C.c_uint16 * width)()
    for y in range(height):
        if kernel.Y_GetBitmapRow(C.c_void_p(bitmap), buf, y, width * 2) < 0:
            rows = None
            break
        rows.append(list(buf))
    c.lib.GlobalUnlock(C.c_void_p(block))
    return rows


def dataset(c, kernel, ctl, out, name):
    path = os.path.join(out, name)
    ds = pydicom.dcmread(path)
    # pydicom decodes no JPEG here: every file holds native16.dcm's frames
    native = pydicom.dcmread(os.path.join(out, 'native16.dcm'))
    hr, ret, _ = ctl.call('LoadDS', path, 0)
    cc.check(hr == cc.S_OK and ret == 0, f'LoadDS of {name} ({hr:#x}, {ret})')

    # the walk with the volatile elements: every element pydicom sees, meta and items included
    ctl.put('IncludeVolatile', True)
    ours = ctl.walk()
    theirs = pydicom_walk(ds.file_meta) + pydicom_walk(ds, ds.file_meta.TransferSyntaxUID.is_compressed)
    cc.check([t for t, _ in ours] == [t for t, _ in theirs],
             f'{name}: the walk equals pydicom\'s ({len(ours)} and {len(theirs)} elements)')
    wrong = [(hex(t), v, w) for (t, v), (_, w) in zip(ours, theirs) if w is not None and v != w]
    cc.check(not wrong and sum(w is not None for _, w in theirs) > 30,
             f'{name}: every element has pydicom\'s VR ({wrong[:3]})')
    ctl.put('IncludeVolatile', False)
    quiet = ctl.walk()
    it = iter(ours)
    cc.check(len(quiet) < len(ours) and all(t in it for t in quiet),
             f'{name}: without the volatile elements the walk is a part of it')

    for tag in (0x00100010, 0x00080090, 0x00180050, 0x00100020, 0x00080060, 0x00080016, 0x00280004):
        ok = ctl.goto(tag)
        got = ctl.texts() if ok else None
        want = pydicom_text(ds[tag])
        cc.check(got == want, f'{name}: ({tag >> 16:04X},{tag & 0xFFFF:04X}) reads {got}, pydicom {want}')

    # the element's own facts against pydicom's
    ctl.goto(0x00100010)
    e = ctl.item('CurrentElement')
    cc.check(e is not None and e.text(e.get('Length'))[1] == (len(str(ds[0x00100010].value)) + 1) & ~1,
             f'{name}: the element\'s length is its value\'s')
    if e:
        e.release()

    # every frame against pixel_array
    cc.check(ctl.goto(TAG_PIXEL_DATA), f'{name}: the pixel data is found')
    frames = ctl.get('GetBitmapCount')
    pixels = native.pixel_array
    cc.check(frames == len(pixels), f'{name}: {frames} frames, pydicom {len(pixels)}')
    for k in range(min(frames, len(pixels))):
        hr, ret, _ = ctl.call('GetBitmapValue', k, 0, ORDER_GRAY)
        block = ctl.get('Bitmap')
        got = frame_words(c, kernel, block, ds.Columns, ds.Rows) if hr == cc.S_OK and block else None
        cc.check(got == pixels[k].tolist(), f'{name}: frame {k} equals pixel_array')
    hr, scode, text = ctl.raised('GetBitmapValue', frames, 0, ORDER_GRAY)
    cc.check(hr == cc.DISP_E_EXCEPTION and scode == raised(20013) and text,
             f'{name}: a frame past the last raises 20013 ({hr:#x}, {scode:#x}, {text!r})')


def saving(ctl, out, registry):
    src = os.path.join(out, 'native16.dcm')
    ctl.call('LoadDS', src, 0)
    # a new name, set as a script would: the values, then SetConvertValue
    ctl.goto(0x00100010)
    ctl.put('StringValueCount', 1)
    ctl.d.invoke('StringValues', cc.DISPATCH_PROPERTYPUT, 0, 'Roe^Richard', named=True)
    cc.check(ctl.call('SetConvertValue')[1] == 0, 'SetConvertValue of the name')
    for flags, syntax in ((DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR, '=LittleEndianExplicit'),
                          (DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_IMPLICIT_VR, '=LittleEndianImplicit')):
        path = os.path.join(out, f'saved{flags}.dcm')
        hr, ret, _ = ctl.call('SaveDS', path, flags)
        cc.check(hr == cc.S_OK and ret == 0, f'SaveDS with {flags} ({hr:#x}, {ret})')
        dump = subprocess.run(['dcmdump', '+L', path], capture_output=True, text=True)
        cc.check(dump.returncode == 0 and syntax in dump.stdout and '[Roe^Richard]' in dump.stdout
                 and '(0018,0050) DS [1.5\\2.5\\3]' in dump.stdout,
                 f'dcmdump reads the saved file with {syntax} and its values')
        cc.check(subprocess.run(['dcmftest', path], capture_output=True).returncode == 0,
                 f'dcmftest accepts the file saved with {flags}')
        back = pydicom.dcmread(path)
        cc.check(back.pixel_array.tolist() == pydicom.dcmread(src).pixel_array.tolist(),
                 f'the frames saved with {flags} are pydicom\'s as before')


def forged(ctl, out):
    ctl.call('LoadDS', os.path.join(out, 'native16.dcm'), 0)
    path = os.path.join(out, 'forged.dcm')
    # method errors raise by default, with the member's own status
    hr, scode, text = ctl.raised('SaveExtDS', 0x12345, path, DS_METAHEADER_PRESENT)
    cc.check(hr == cc.DISP_E_EXCEPTION and scode == raised(20013) and text,
             f'SaveExtDS of a forged handle raises 20013 ({hr:#x}, {scode:#x}, {text!r})')
    hr, scode, _ = ctl.raised('InsertDS', 0x12345, 0)
    cc.check(hr == cc.DISP_E_EXCEPTION and scode == raised(20000), f'InsertDS of a forged handle raises 20000')
    ctl.put('EnableMethodErrors', False)
    cc.check(ctl.call('SaveExtDS', 0x12345, path, DS_METAHEADER_PRESENT)[1] == 20013,
             'SaveExtDS of a forged handle gives 20013 quietly')
    cc.check(not os.path.exists(path), 'and writes nothing')
    cc.check(ctl.call('InsertDS', 0x12345, 0)[1] == 20000, 'InsertDS of a forged handle gives 20000 quietly')
    ctl.put('EnableMethodErrors', True)
    # SetCurrentElement answers False, never raises, and clears the cursor
    ctl.goto(0x00100020)
    e = ctl.item('CurrentElement')
    hr, ok, _ = ctl.call('SetCurrentElement', 0x4000)
    cc.check(hr == cc.S_OK and ok == 0 and ctl.tag() is None,
             f'SetCurrentElement of a forged handle is False and clears the cursor ({hr:#x}, {ok})')
    # a real element's handle works, and dies with its data set
    h = e.text(e.get('hElement'))[1]
    e.release()
    ctl.goto(0x00100010)
    cc.check(ctl.call('SetCurrentElement', h)[1] == -1 and ctl.tag() == 0x00100020, 'a kept hElement is found again')
    ctl.call('ResetDS')
    cc.check(ctl.call('SetCurrentElement', h)[1] == 0, 'a kept hElement is dead once the data set was reset')
    ds = ctl.get('hDicomDS')
    hr, ret, _ = ctl.call('SaveExtDS', ds, path, DS_METAHEADER_PRESENT)
    cc.check(hr == cc.S_OK and ret == 0 and os.path.exists(path), f'SaveExtDS of the control\'s own data set ({ret})')


def main():
    libpath, kernel_so, dicom_so = sys.argv[1:4]
    with cc.TempRegistry('yxdicomclient') as registry:
        out = registry.dir
        fx.make(out)
        c = cc.Client(libpath)
        lib = c.lib
        cc.global_memory(lib)
        kernel = C.CDLL(kernel_so)
        kernel.Y_GetBitmapRow.argtypes = [C.c_void_p, C.c_void_p, C.c_int, C.c_uint32]
        cc.check(c.register(dicom_so)[1] == cc.S_OK, 'DllRegisterServer of the DICOM server')
        text = registry.text().decode('utf-8')
        cc.check('@="YorlDICOM.YorlDICOMCtrl.121"' in text, 'the ProgID is registered with its CurVer')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')
        hr, d = c.create('YorlDICOM.YorlDICOM')
        cc.check(hr == cc.S_OK, f'the control by ProgID ({hr:#x})')
        if d:
            ctl = Control(c, d)
            # a member with no data set: the engine's status 0, raised
            hr, scode, text = ctl.raised('MoveFirstElement', False)
            cc.check(hr == cc.DISP_E_EXCEPTION and scode == raised(20000) and text,
                     f'a walk with no data set raises 20000 ({hr:#x}, {scode:#x}, {text!r})')
            for name in ('native16.dcm', 'implicit.dcm', 'big.dcm', 'rle.dcm', 'jpegll.dcm'):
                dataset(c, kernel, ctl, out, name)
            saving(ctl, out, registry)
            forged(ctl, out)
            d.release()
        lib.CoFreeUnusedLibraries()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
