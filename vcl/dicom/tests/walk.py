#!/usr/bin/python3
"""walk.py FILE: pydicom's depth-first walk of FILE (meta header first), one
element a line: "TAG VR VM DEPTH" with the tag in hex, an item as FFFEE000
with VR "na", depth 0 for the top level. Group lengths are left out: they
are made when a file is written."""
import sys

import pydicom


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


if __name__ == '__main__':
    ds = pydicom.dcmread(sys.argv[1])
    lines = []
    walk(ds.file_meta, 0, lines)
    walk(ds, 0, lines)
    print('\n'.join(lines))
