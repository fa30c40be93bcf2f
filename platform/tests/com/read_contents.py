#!/usr/bin/env python3
"""Decodes the "Contents" stream of a saved object (the "YXPS" property set)
with olefile and struct alone: one line per record, name, VARTYPE, value (a
picture as its byte count)."""
import struct
import sys

import olefile

FIXED = {2: '<h', 3: '<i', 4: '<f', 5: '<d', 6: '<q', 7: '<d', 10: '<i', 11: '<h', 16: '<b', 17: '<B', 18: '<H',
         19: '<I', 20: '<q', 21: '<Q', 22: '<i', 23: '<I'}

data = olefile.OleFileIO(sys.argv[1]).openstream('Contents').read()
assert data[:4] == b'YXPS', data[:4]
major, minor, count = struct.unpack_from('<HHI', data, 4)
print(f'version {major}.{minor}')
at = 12
for _ in range(count):
    (n,) = struct.unpack_from('<I', data, at)
    at += 4
    name = data[at:at + 2 * n].decode('utf-16-le')
    at += 2 * n
    (vt,) = struct.unpack_from('<H', data, at)
    at += 2
    if vt in (8, 9):
        (size,) = struct.unpack_from('<I', data, at)
        at += 4
        value = data[at:at + size].decode('utf-16-le') if vt == 8 else f'picture:{size}'
        at += size
    else:
        fmt = FIXED[vt]
        (value,) = struct.unpack_from(fmt, data, at)
        at += struct.calcsize(fmt)
        if isinstance(value, float):
            value = f'{value:.7g}' if vt == 4 else repr(value)
    print(f'{name} {vt} {value}')
assert at == len(data), (at, len(data))
