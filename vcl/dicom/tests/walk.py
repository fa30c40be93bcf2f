#!/usr/bin/python3
"""walk.py --dictionary: every 9th tag of pydicom's dictionary that has one
VR and is not retired, "TAG VR NAME" (groups 0000 and 0002 and group
lengths left out).

walk.py FILE: pydicom's depth-first walk of FILE (meta header first), one
element a line: "TAG VR VM DEPTH" with the tag in hex, an item as FFFEE000
with VR "na", depth 0 for the top level. Group lengths are left out: they
are made when a file is written."""
import sys

import pydicom
from pydicom.datadict import DicomDictionary


def walk(ds, depth, out):
    for el in ds:
        if el.tag.element == 0:
            continue
        vr = str(getattr(el.VR, 'value', el.VR))
        out.append(f'{int(el.tag):08X} {vr} {el.VM} {depth}')
        if el.VR == 'SQ':
            for item in el.value:
                out.append(f'FFFEE000 na 1 {depth + 1}')
                walk(item, depth + 2, out)


def dictionary():
    rows = []
    for tag in sorted(DicomDictionary):
        vr, _, name, retired = DicomDictionary[tag][:4]
        if tag >> 16 in (0, 2) or tag & 0xFFFF == 0 or retired or ' or ' in vr:
            continue
        rows.append(f'{tag:08X} {vr} {name}')
    print('\n'.join(rows[::9]))


if __name__ == '__main__':
    if sys.argv[1] == '--dictionary':
        dictionary()
        sys.exit(0)
    ds = pydicom.dcmread(sys.argv[1])
    lines = []
    walk(ds.file_meta, 0, lines)
    walk(ds, 0, lines)
    print('\n'.join(lines))
