#!/usr/bin/env python3
"""The data-set tag constants of the DICOM control's type library, one per
attribute of the engine's tag dictionary (dicom/src/dict_tags.inc), written
between the two marker lines of yxcomdicom.idl.

    gen_tags.py DICT_TAGS.inc YXCOMDICOM.idl           rewrite the idl
    gen_tags.py --check DICT_TAGS.inc YXCOMDICOM.idl   fail when it is stale

Names: TAG_ and the attribute name in capitals, words joined by "_",
hyphens inside words dropped, "(Retired)" as a _RETIRED suffix. Group 0000
(the command-set enumeration) and group lengths are left out; a name met
twice gets the tag in hex after it. TAG_YORL_BITMAP is the pixel data.
"""
import re
import sys

BEGIN = '    // ---- tag constants (gen_tags.py) ----'
END = '    // ---- end of tag constants ----'


def name_of(text):
    retired = '(Retired)' in text
    t = text.replace('(Retired)', '')
    t = t.replace("'", '')
    t = re.sub(r'(?<=[A-Za-z0-9])-(?=[A-Za-z0-9])', '', t)
    t = re.sub(r'[^A-Za-z0-9]+', '_', t).strip('_').upper()
    if retired:
        t = t + '_RETIRED' if t else 'RETIRED'
    return 'TAG_' + t


def constants(dict_path, reserved):
    rows = []
    pat = re.compile(r'^\{0x([0-9A-Fa-f]{8}), 0x[0-9A-Fa-f]{8}, "((?:[^"\\]|\\.)*)"')
    with open(dict_path, encoding='utf-8') as f:
        for line in f:
            m = pat.match(line)
            if not m:
                continue
            code = int(m.group(1), 16)
            if code >> 16 == 0 or code & 0xFFFF == 0:
                continue
            rows.append((code, name_of(m.group(2))))
    seen = {}
    for _, n in rows:
        seen[n] = seen.get(n, 0) + 1
    out, used = [], set(reserved)
    for code, n in rows:
        if seen[n] > 1 or n in used:
            n = f'{n}_{code:08X}'
        used.add(n)
        out.append((n, code))
    out.append(('TAG_YORL_BITMAP', 0x7FE00010))
    return out


def section(dict_path, reserved):
    lines = [BEGIN, '    typedef enum {']
    consts = constants(dict_path, reserved)
    for i, (n, code) in enumerate(consts):
        v = code - (1 << 32) if code & 0x80000000 else code
        sep = ',' if i + 1 < len(consts) else ''
        lines.append(f'        {n} = {v}{sep}')
    lines.append('    } tagDicomDataSetTagConstants;')
    lines.append(END)
    return '\n'.join(lines)


def main(argv):
    check = '--check' in argv
    args = [a for a in argv if a != '--check']
    dict_path, idl_path = args
    with open(idl_path, encoding='utf-8') as f:
        text = f.read()
    start, stop = text.index(BEGIN), text.index(END) + len(END)
    # names the command-set enumeration already holds stay its own
    reserved = set(re.findall(r'\b(TAG_[A-Z0-9_]+)\s*=', text[:start] + text[stop:]))
    new = text[:start] + section(dict_path, reserved) + text[stop:]
    if check:
        if new != text:
            sys.stderr.write(f'{idl_path}: the tag constants are stale; run gen_tags.py\n')
            return 1
        return 0
    if new != text:
        tmp = idl_path + '.tmp'
        with open(tmp, 'w', encoding='utf-8') as f:
            f.write(new)
        import os
        os.replace(tmp, idl_path)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
