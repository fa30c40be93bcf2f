#!/usr/bin/env python3
"""Writes YErrCode_table.inc, the two text arrays of GetErrorStr, from
errtexts.txt: the main array for 1 down to -399 (index 1 - number) and the
second for -902 down to -916 (index -902 - number)."""
import sys

MAIN = (1, -399)
SECOND = (-902, -916)


def c_literal(text):
    out = []
    for ch in text.replace('\\n', '\n'):
        if ch == '\n':
            out.append('\\n')
        elif ch in '"\\':
            out.append('\\' + ch)
        elif ' ' <= ch <= '~':
            out.append(ch)
        else:
            sys.exit('make_errtexts: character %r outside ASCII' % ch)
    return '"' + ''.join(out) + '"'


def main(src, dst):
    texts = {}
    for n, line in enumerate(open(src, encoding='ascii').read().split('\n'), 1):
        if not line or line.startswith('#'):
            continue
        first, last, text = line.split('\t', 2)
        first, last = int(first), int(last)
        if last > first:
            sys.exit('%s:%d: runs go downwards' % (src, n))
        for k in range(first, last - 1, -1):
            inside = MAIN[0] >= k >= MAIN[1] or SECOND[0] >= k >= SECOND[1]
            if not inside or k in texts:
                sys.exit('%s:%d: %d outside the arrays or given twice' % (src, n, k))
            texts[k] = text
    with open(dst + '.tmp', 'w', encoding='ascii') as f:
        f.write('// Made by make_errtexts.py from errtexts.txt; edit those, not this.\n')
        for name, (hi, lo) in (('kMainTexts', MAIN), ('kSecondTexts', SECOND)):
            f.write('static const char *const %s[%d] = {\n' % (name, hi - lo + 1))
            for k in range(hi, lo - 1, -1):
                f.write('    %s, // %d\n' % (c_literal(texts.get(k, 'Undefined Error')), k))
            f.write('};\n')
    import os
    os.replace(dst + '.tmp', dst)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit('usage: make_errtexts.py errtexts.txt YErrCode_table.inc')
    main(sys.argv[1], sys.argv[2])
