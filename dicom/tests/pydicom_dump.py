#!/usr/bin/env python3
"""Gathers the outside DICOM files the engine is checked on and dumps how
pydicom reads each one, for dicom_oracle_test.

    pydicom_dump.py OUTDIR

Files: pydicom's test files (test_files, charset_files, dicomdirtests), the
gdcm and dicom3tools examples, dcmtk's worklist dumps made into files with
dump2dcm; each also rewritten by dcmconv (+ti, +te, +tb, -F, +e, -e, +g, +td) where
dcmconv can write it. Writes OUTDIR/dump.txt: for each file a line
  F <path> <ok|error>
then one line per element, depth first, group lengths and trailing padding
left out, levels in tag order:
  E <depth> <tag> <vr> <length|-> <children> <i|e> <dictionary vr> <value>
The value is normalised so the engine's parsed values can be put in the same
form: text VRs joined with '\\' after trimming, DA y-m-d, TM h:m:s.f, DT
y-m-d h:m:s.f offset, AS number and unit, DS and IS and AT as numbers, and
binary values as count:crc32 of their little-endian bytes. '?' where pydicom
gives no value to compare (non-ASCII text, unparsable dates).
"""
import datetime
import glob
import os
import re
import struct
import subprocess
import sys
import warnings
import zlib
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, '/usr/lib/python3/dist-packages')
import pydicom  # noqa: E402
from pydicom import config  # noqa: E402
from pydicom.dataelem import RawDataElement  # noqa: E402
from pydicom.filebase import DicomBytesIO  # noqa: E402
from pydicom.filewriter import write_data_element  # noqa: E402
from pydicom.datadict import dictionary_VR  # noqa: E402
from pydicom.multival import MultiValue  # noqa: E402
from pydicom.sequence import Sequence  # noqa: E402

config.datetime_conversion = True
warnings.simplefilter('ignore')

DATA = '/usr/lib/python3/dist-packages/pydicom/data'
TEXT = {'AE', 'CS', 'LO', 'LT', 'PN', 'SH', 'ST', 'UI', 'UT', 'UC', 'UR'}
PACK = {'US': 'H', 'SS': 'h', 'UL': 'I', 'SL': 'i', 'FL': 'f', 'FD': 'd', 'SV': 'q', 'UV': 'Q'}
RAWUNIT = {'OW': 'u2', 'OF': 'f4', 'OD': 'f8', 'OL': 'u4', 'OV': 'u8', 'OB': 'u1', 'UN': 'u1'}
REWRITES = ['+ti', '+te', '+tb', '-F', '+e', '-e', '+g', '+td']


def sources(out):
    files = sorted(glob.glob(DATA + '/test_files/*.dcm'))
    files += sorted(p for p in glob.glob(DATA + '/test_files/dicomdirtests/**', recursive=True)
                    if os.path.isfile(p) and not p.endswith('.txt'))
    files += sorted(glob.glob(DATA + '/charset_files/*.dcm'))
    files += sorted(glob.glob('/usr/share/doc/libgdcm3.0/examples/*.dcm'))
    files += sorted(glob.glob('/usr/share/doc/dicom3tools/examples/*.dcm'))
    dumps = sorted(glob.glob('/usr/share/doc/dcmtk/examples/wlistdb/OFFIS/*.dump') +
                   glob.glob('/usr/share/doc/dcmtk/examples/wlistqry/*.dump'))
    if not dumps or not files:
        raise SystemExit('test files missing: install python3-pydicom, dcmtk, libgdcm-tools, dicom3tools')
    for d in dumps:
        target = os.path.join(out, 'wl_' + os.path.basename(d)[:-5] + '.dcm')
        subprocess.run(['dump2dcm', '-q', d, target], check=True)
        files.append(target)
    # rewrites of all but the directory test's many images, which add
    # nothing the other files do not already bring
    jobs = []
    for i, f in enumerate(files):
        if '/dicomdirtests/' in f and 'DICOMDIR' not in f:
            continue
        for opt in REWRITES:
            jobs.append((opt, f, os.path.join(out, 'rw%03d_%s_%s' % (
                i, opt.replace('+', 'p').replace('-', 'm'), os.path.basename(f)))))

    def rewrite(job):
        opt, f, target = job
        r = subprocess.run(['dcmconv', '-q', opt, f, target], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        if r.returncode == 0 and os.path.exists(target):
            return target
        if os.path.exists(target):
            os.remove(target)
        return None

    with ThreadPoolExecutor(max_workers=4) as pool:
        rewritten = [t for t in pool.map(rewrite, jobs) if t]
    return files + rewritten


def crc(b):
    return '%d:%08x' % (len(b), zlib.crc32(b) & 0xFFFFFFFF)


def as_list(v):
    if isinstance(v, (list, tuple, MultiValue)):
        return list(v)
    return [v]


def frac(us):
    s = ('%06d' % us).rstrip('0')
    return int(s) if s else 0


def offset_of(t):
    off = t.utcoffset() if t.tzinfo else None
    if off is None:
        return 0
    mins = int(off.total_seconds() // 60)
    sign = -1 if mins < 0 else 1
    mins = abs(mins)
    return sign * (mins // 60 * 100 + mins % 60)


def value_text(vr, value, raw, little):
    """The normalised value; raw is the element's bytes as stored."""
    if raw is not None and len(raw) == 0:
        return '<empty>'
    if vr in TEXT:
        if raw is None or any(b >= 0x80 or b == 0x1B for b in raw):
            return '?'
        s = '\\'.join(str(x).strip(' \x00') for x in as_list(value))
        if len(s) > 300:
            return 'crc:' + crc(s.encode())
        return ''.join(c if c >= ' ' else '^' for c in s)
    if vr == 'DA':
        out = []
        for x in as_list(value):
            if not isinstance(x, datetime.date):
                return '?'
            out.append('%d-%d-%d' % (x.year, x.month, x.day))
        return '\\'.join(out)
    if vr == 'TM':
        out = []
        for x in as_list(value):
            if not isinstance(x, datetime.time):
                return '?'
            out.append('%d:%d:%d.%d' % (x.hour, x.minute, x.second, frac(x.microsecond)))
        return '\\'.join(out)
    if vr == 'DT':
        out = []
        for x in as_list(value):
            if not isinstance(x, datetime.datetime):
                return '?'
            out.append('%d-%d-%d %d:%d:%d.%d %d' % (x.year, x.month, x.day, x.hour, x.minute, x.second,
                                                    frac(x.microsecond), offset_of(x)))
        return '\\'.join(out)
    if vr == 'AS':
        out = []
        for x in as_list(value):
            m = re.match(r'\s*(\d+)(.?)', str(x))
            if not m:
                return '?'
            out.append('%d%s' % (int(m.group(1)), m.group(2)))
        return '\\'.join(out)
    if vr == 'DS':
        try:
            return '\\'.join(repr(float(x)) for x in as_list(value))
        except (TypeError, ValueError):
            return '?'
    if vr == 'IS':
        try:
            return '\\'.join(str(int(x)) for x in as_list(value))
        except (TypeError, ValueError):
            return '?'
    if vr == 'AT':
        return '\\'.join('%08x' % int(x) for x in as_list(value))
    if vr in PACK:
        vals = as_list(value)
        try:
            return crc(struct.pack('<%d%s' % (len(vals), PACK[vr]), *vals))
        except struct.error:
            return '?'
    if vr in RAWUNIT and isinstance(value, (bytes, bytearray)):
        import numpy
        unit = RAWUNIT[vr]
        size = int(unit[1:])
        b = bytes(value)[:len(value) // size * size]
        arr = numpy.frombuffer(b, dtype=('<' if little else '>') + unit)
        return crc(arr.astype('<' + unit).tobytes())
    return '?'


def fragments(raw):
    """The items of encapsulated pixel data: (length, bytes)."""
    out, pos = [], 0
    while pos + 8 <= len(raw):
        group, elem, length = struct.unpack_from('<HHI', raw, pos)
        pos += 8
        if (group, elem) == (0xFFFE, 0xE0DD):
            break
        if (group, elem) != (0xFFFE, 0xE000):
            return None
        out.append((length, raw[pos:pos + length]))
        pos += length
    return out


def dict_vr(tag):
    try:
        return dictionary_VR(tag).replace(' ', '')
    except KeyError:
        return '-'


def walk(ds, depth, lines, little, implicit, meta=None):
    tags = sorted(t for t in ds._dict.keys() if t.element != 0 and t != 0xFFFCFFFC)
    if meta is not None:  # the meta group and the data set on one level, in tag order
        tags = sorted(tags + [t for t in meta._dict.keys() if t.element != 0 and t not in ds._dict])
    for tag in tags:
        if meta is not None and tag not in ds._dict:
            walk_one(meta, tag, depth, lines, True, False)
        else:
            walk_one(ds, tag, depth, lines, little, implicit)


def walk_one(ds, tag, depth, lines, little, implicit):
    if True:
        raw = ds._dict[tag]
        length = raw.length if isinstance(raw, RawDataElement) else None
        rawvr = raw.VR if isinstance(raw, RawDataElement) else None
        rawbytes = raw.value if isinstance(raw, RawDataElement) and isinstance(raw.value, bytes) else None
        try:
            elem = ds[tag]
            vr = elem.VR
            value = elem.value
        except Exception:
            elem, vr, value = None, rawvr or '??', None
        if rawvr and not implicit:
            vr = rawvr
        mode = 'i' if implicit else 'e'
        vr = re.sub(r'[^A-Za-z?-]', '', str(vr).replace('VR.', '')) or '??'
        dvr = dict_vr(tag)
        if vr == 'SQ' and not value:
            value = Sequence([])
        if isinstance(value, Sequence):
            lines.append('E %d %08x %s - %d %s %s -' % (depth, tag, vr, len(value), mode, dvr))
            for item in value:
                n = sum(1 for t in item._dict if t.element != 0 and t != 0xFFFCFFFC)
                lines.append('E %d fffee000 -- - %d %s - -' % (depth + 1, n, mode))
                walk(item, depth + 2, lines, little, implicit)
            return
        if length == 0xFFFFFFFF and isinstance(value, bytes):
            frags = fragments(value)
            if frags is None:
                lines.append('E %d %08x %s - -1 %s %s ?' % (depth, tag, vr, mode, dvr))
                return
            lines.append('E %d %08x %s - %d %s %s -' % (depth, tag, vr, len(frags), mode, dvr))
            for flen, fbytes in frags:
                lines.append('E %d fffee000 -- %d 0 %s - %s' % (depth + 1, flen, mode,
                                                                crc(fbytes) if flen else '<empty>'))
            return
        if length is None and elem is not None:
            # an element pydicom holds converted (the meta group): its encoded length
            try:
                fp = DicomBytesIO()
                fp.is_little_endian, fp.is_implicit_VR = True, False
                write_data_element(fp, elem)
                n = len(fp.getvalue())
                length = n - (12 if vr in ('OB', 'OW', 'OF', 'SQ', 'UT', 'UN', 'UC', 'UR', 'OD', 'OL', 'OV', 'SV', 'UV') else 8)
                rawbytes = fp.getvalue()[n - length:]
            except Exception:
                length = -2
        try:
            text = value_text(vr, value, rawbytes, little) if elem is not None else '?'
        except Exception:
            text = '?'
        lines.append('E %d %08x %s %d 0 %s %s %s' % (depth, tag, vr, length, mode, dvr, text))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = sources(out)
    lines = []
    for f in files:
        try:
            ds = pydicom.dcmread(f, force=True)
            meta = ds.file_meta if hasattr(ds, 'file_meta') else None
            body = []
            walk(ds, 0, body, ds.is_little_endian, ds.is_implicit_VR, meta)
        except Exception as e:  # pydicom gives up: the engine must answer cleanly
            lines.append('F %s error %s' % (f, type(e).__name__))
            continue
        lines.append('F %s ok' % f)
        lines.extend(body)
    with open(os.path.join(out, 'dump.txt'), 'w') as fh:
        fh.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
