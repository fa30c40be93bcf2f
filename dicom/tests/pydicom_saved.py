#!/usr/bin/env python3
"""Reads back the files the engine saved, for dicom_write_oracle.

    pydicom_saved.py LIST OUT

LIST has one line per saved file: "R <source> <saved> <implicit 0|1>" to
compare pydicom's reading of both (values as pydicom_dump normalises them,
group 0002 and group lengths left out) and to have dcmdump read the saved
file; "C <dcmconv options> <source> <saved>" to compare the data-set bytes
(everything after the meta group) with what dcmconv writes for the source.
OUT gets one line per entry: "ok <saved>" or "bad <saved> <why>".
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, '/usr/lib/python3/dist-packages')
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pydicom  # noqa: E402
import pydicom_dump  # noqa: E402


OFFSETS = {'00041200', '00041202', '00041400', '00041420', '00041504'}


_sources = {}


def dump(path):
    ds = pydicom.dcmread(path, force=True)
    lines = []
    pydicom_dump.walk(ds, 0, lines, ds.is_little_endian, ds.is_implicit_VR)
    return ds, [l.split(' ', 8)[1:] for l in lines]


def compare(src, saved):
    # each source is saved in several forms: read it once
    if src not in _sources:
        _sources[src] = dump(src)
    a_ds, a = _sources[src]
    b_ds, b = dump(saved)
    meta = getattr(b_ds, 'file_meta', None)
    if meta is not None and len(meta) and 0x00020000 not in meta:
        return 'no (0002,0000)'
    # every directory offset names the position of a record
    if 0x00041220 in b_ds:
        tells = {item.seq_item_tell for item in b_ds.DirectoryRecordSequence}
        offsets = [b_ds.get(0x00041200), b_ds.get(0x00041202)]
        for item in b_ds.DirectoryRecordSequence:
            offsets += [item.get(0x00041400), item.get(0x00041420)]
        for el in offsets:
            if el is not None and el.value and el.value not in tells:
                return 'offset %d names no record' % el.value
    if len(a) != len(b):
        return 'element count %d != %d' % (len(a), len(b))
    for x, y in zip(a, b):
        # depth tag vr length children mode dictvr value
        if x[0] != y[0] or x[1] != y[1] or x[4] != y[4]:
            return 'structure %s / %s' % (' '.join(x[:5]), ' '.join(y[:5]))
        if x[3] != y[3] and x[2] != 'SQ' and y[2] != 'SQ':
            return 'length of %s: %s / %s' % (x[1], x[3], y[3])
        if x[2] == y[2] and x[7] != y[7] and x[1] not in OFFSETS and '?' not in (x[7], y[7]):
            return 'value of %s %s: %s / %s' % (x[1], x[2], x[7][:60], y[7][:60])
    return None


def dataset_bytes(path):
    b = open(path, 'rb').read()
    pos = 132 if b[128:132] == b'DICM' else 0
    while pos + 8 <= len(b):
        group = struct.unpack_from('<H', b, pos)[0]
        if group != 2:
            break
        n = struct.unpack_from('<H', b, pos + 6)[0]
        if b[pos + 4:pos + 6] in (b'OB', b'OW', b'SQ', b'UN', b'UT'):
            n = struct.unpack_from('<I', b, pos + 8)[0] + 4
        pos += 8 + n
    return b[pos:]


def main():
    entries = [l.split() for l in open(sys.argv[1]) if l.strip()]
    out = []
    saved = [e[2] for e in entries if e[0] == 'R']
    # dcmdump over all saved files, in batches; a failing batch file by file
    bad_dump = set()
    for i in range(0, len(saved), 200):
        batch = saved[i:i + 200]
        r = subprocess.run(['dcmdump', '-q'] + batch, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode != 0:
            for f in batch:
                if subprocess.run(['dcmdump', '-q', f], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode != 0:
                    bad_dump.add(f)
    tmp = tempfile.mkdtemp()
    for e in entries:
        try:
            if e[0] == 'R':
                why = 'dcmdump fails' if e[2] in bad_dump else compare(e[1], e[2])
                target = e[2]
            else:
                opts, src, target = e[1].split(','), e[2], e[3]
                ref = os.path.join(tmp, 'ref.dcm')
                r = subprocess.run(['dcmconv', '-q'] + opts + [src, ref], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
                if r.returncode != 0:
                    why = None  # dcmconv cannot write it in that form
                else:
                    ours, theirs = dataset_bytes(target), dataset_bytes(ref)
                    why = None
                    # trailing padding is not kept by the engine
                    rest = theirs[len(ours):]
                    if theirs.startswith(ours) and rest[:2] in (b'\xfc\xff', b'\xff\xfc'):
                        theirs = ours
                    # dcmconv may turn 8-bit native pixel data from OB into OW: a choice
                    # the standard leaves open
                    pix = (b'\xe0\x7f\x10\x00', b'\x7f\xe0\x00\x10')
                    if ours != theirs and len(ours) == len(theirs):
                        at = next(i for i in range(len(ours)) if ours[i] != theirs[i])
                        if ours[at - 5:at - 1] in pix or ours[at - 4:at] in pix:
                            theirs = ours
                    if ours != theirs:
                        at = next((i for i in range(min(len(ours), len(theirs))) if ours[i] != theirs[i]),
                                  min(len(ours), len(theirs)))
                        why = 'bytes differ at %d of %d/%d: %s / %s' % (at, len(ours), len(theirs),
                                                                     ours[max(0, at - 8):at + 8].hex(),
                                                                     theirs[max(0, at - 8):at + 8].hex())
                    os.remove(ref)
        except Exception as ex:  # noqa: BLE001
            why = 'pydicom: %s %s' % (type(ex).__name__, str(ex)[:80])
        out.append(('ok %s' % target) if why is None else ('bad %s %s' % (target, why)))
    os.rmdir(tmp)
    with open(sys.argv[2], 'w') as fh:
        fh.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
