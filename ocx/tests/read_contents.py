#!/usr/bin/env python3
"""Lists the stored properties of a saved control: olefile opens the compound
file, struct decodes its "Contents" stream; one line per record: name,
VARTYPE and value (a picture as its byte count)."""
import struct
import sys

import olefile

FIXED = {2: '<h', 6: '<q', 3: '<i', 4: '<f', 5: '<d', 11: '<h', 17: '<B', 18: '<H', 19: '<I'}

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
        (value,) = struct.unpack_from(FIXED[vt], data, at)
        at += struct.calcsize(FIXED[vt])
        if isinstance(value, float):
            value = f'{value:.7g}'
    print(f'{name} {vt} {value}')
assert at == len(data), (at, len(data))
