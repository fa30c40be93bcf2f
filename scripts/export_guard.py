#!/usr/bin/env python3
"""Keeps every Y_ export of the C libraries closed to C++ exceptions.

An export is written as a function-try-block ending in YX_CATCH(value)
(common/export_guard.h): the value is the library's answer when an exception
(std::bad_alloc above all) reaches the C interface.

  export_guard.py --apply         guard every definition that is not yet
  export_guard.py --check         list unguarded definitions, exit 1 if any
  export_guard.py --check --libs DIR
                                  also every Y_ symbol the shared objects in
                                  DIR export must be a guarded definition
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# source folders of the libraries and plug-ins that export Y_ functions
FOLDERS = [
    'kernel/src', 'file/src', 'display/src', 'imgproc/src', 'effects/src',
    'dialogs/src', 'annotation/src', 'inet/src', 'acquire/isis/src',
    'acquire/twain/src', 'container/src', 'toolbar/src', 'bitmapwnd/src',
    'vector/kernel', 'vector/dialogs', 'vector/engines', 'vector/stock',
    'dicom/src', 'filters/document', 'filters/tiff', 'ocx/src', 'controls/ocr/src', 'com/process/src', 'com/odbc/src', 'com/oledb/src', 'com/oledbctl/src',
    'com/dicom/src', 'standins/thumbnail', 'standins/media', 'vcl/main', 'com/dicomnet/src', 'standins/oledb', 'vcl/dicom', 'standins/automation', 'standins/urlmon', 'com/ftp/src', 'com/http/src', 'com/upload/src', 'com/fxd/src', 'standins/barcode', 'com/annotate/src', 'com/dialogs/src', 'com/twain/src', 'standins/screencap', 'controls/capture', 'standins/net', 'controls/screencap', 'vcl/annotate', 'vcl/scan', 'vcl/add', 'controls/net',
]
# the libraries whose calls answer DICOM codes (0 success, small positives)
DICOM_FOLDERS = ('dicom/src',)
SKIP_PARTS = {'tests', 'fuzz'}

HEAD = re.compile(r'^(?P<ret>[A-Za-z_][^\n;{}()#=/]*?)\b(?P<name>Y_\w+)\s*\(', re.M)
QUALIFIERS = {'YX_API', 'YX_OCR_API', 'YX_EXTERN_C', 'YX_EXPORT', 'YX_WEAK', 'extern', '"C"', 'inline'}


def sources():
    for folder in FOLDERS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, folder)):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_PARTS)
            for f in sorted(filenames):
                if f.endswith(('.cpp', '.h')):
                    yield folder, os.path.join(dirpath, f)


def skip_space(text, i):
    """Index of the next character that is not blank or comment."""
    while i < len(text):
        if text[i].isspace():
            i += 1
        elif text.startswith('//', i):
            i = text.find('\n', i)
            i = len(text) if i < 0 else i
        elif text.startswith('/*', i):
            i = text.index('*/', i) + 2
        else:
            break
    return i


def match_close(text, i, open_ch, close_ch):
    """Index just past the bracket that closes the one at i."""
    depth = 0
    while i < len(text):
        c = text[i]
        if text.startswith('//', i):
            i = text.find('\n', i)
            continue
        if text.startswith('/*', i):
            i = text.index('*/', i) + 2
            continue
        if text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.index(')' + m.group(1) + '"', i)
            i = end + len(m.group(1)) + 2
            continue
        if c in '"\'':
            # a digit separator is no character literal
            if c == "'" and i > 0 and text[i - 1].isalnum():
                i += 1
                continue
            j = i + 1
            while text[j] != c:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            continue
        if c == open_ch:
            depth += 1
        elif c == close_ch:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise ValueError('unbalanced')


def failure_value(folder, ret):
    words = [w for w in ret.replace('*', ' * ').split() if w not in QUALIFIERS]
    if 'static' in words:
        return None
    if words == ['void']:
        return ''
    if '*' in words:
        return 'nullptr'
    if folder in DICOM_FOLDERS:
        return 'DICOM_ERROR_MEMORY' if words == ['uint16_t'] else '0'
    if words in (['int'], ['int32_t'], ['YFILE']):
        return '-1'
    if words == ['BOOL']:
        return 'FALSE'
    return '0'


def definitions(folder, text):
    """(name, value, brace index, end index, guarded) of each export defined."""
    for m in HEAD.finditer(text):
        value = failure_value(folder, m.group('ret'))
        if value is None:
            continue
        close = match_close(text, m.end() - 1, '(', ')')
        i = skip_space(text, close)
        guarded = text.startswith('try', i) and not (text[i + 3:i + 4].isalnum() or text[i + 3:i + 4] == '_')
        if guarded:
            i = skip_space(text, i + 3)
        if i >= len(text) or text[i] != '{':
            continue
        end = match_close(text, i, '{', '}')
        yield m.group('name'), value, i, end, guarded


LINE = 120


def add_include(text):
    """The guard's header among the file's own includes at its top."""
    top = []
    for m in re.finditer(r'^(#include [<"].*|#pragma once|#ifndef .*|#define .*|//.*|/\*.*|\s*\*.*|)$', text, re.M):
        if top and m.start() != top[-1].end() + 1:
            break
        top.append(m)
    quoted = [m for m in top if m.group(0).startswith('#include "')]
    if quoted:
        at = quoted[-1].end()
        return text[:at] + '\n#include "export_guard.h"' + text[at:]
    angled = [m for m in top if m.group(0).startswith('#include <')]
    at = angled[0].start() if angled else (top[-1].end() + 1 if top else 0)
    return text[:at] + '#include "export_guard.h"\n\n' + text[at:]


def macro_guarded(text):
    """Y_ names that a guarding macro of the file defines."""
    names = set()
    for m in re.finditer(r'^#define (\w+)\((?:[^\n]*\\\n)*[^\n]*', text, re.M):
        if 'YX_CATCH' in m.group(0):
            for call in re.finditer(r'^%s\(([^)]*)\)' % m.group(1), text, re.M):
                names.update(re.findall(r'\bY_\w+', call.group(1)))
    return names


def apply(path, folder):
    with open(path) as f:
        text = f.read()
    edits = [(b, e, v) for _, v, b, e, g in definitions(folder, text) if not g]
    if not edits:
        return 0
    for brace, end, value in reversed(edits):
        catch = ' YX_CATCH(%s)' % value
        line_start = text.rfind('\n', 0, brace) + 1
        line_end = text.find('\n', end)
        line_end = len(text) if line_end < 0 else line_end
        body = text[brace + 1:end - 1].strip()
        if '\n' not in text[line_start:end] and line_end - line_start + len(catch) + 4 > LINE:
            # a one-line body too long for the line with its guard
            text = text[:brace] + 'try {\n    ' + body + '\n}' + catch + text[end:]
        else:
            text = text[:brace] + 'try ' + text[brace:end] + catch + text[end:]
    if '#include "export_guard.h"' not in text:
        text = add_include(text)
    with open(path, 'w') as f:
        f.write(text)
    return len(edits)


def exported_symbols(libdir):
    names = {}
    for f in sorted(os.listdir(libdir)):
        p = os.path.join(libdir, f)
        # the toolkit's libraries and plug-ins, not the stand-ins of companions
        if not re.match(r'(libyx|yxf).*\.so(\.\d+)*$', f) or os.path.islink(p):
            continue
        out = subprocess.run(['nm', '-D', '--defined-only', p], capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] in 'TW' and parts[2].startswith('Y_'):
                names.setdefault(parts[2], f)
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--apply', action='store_true')
    ap.add_argument('--check', action='store_true')
    ap.add_argument('--libs')
    a = ap.parse_args()
    bad = []
    guarded = set()
    count = 0
    for folder, path in sources():
        if a.apply:
            count += apply(path, folder)
        with open(path) as f:
            text = f.read()
        guarded |= macro_guarded(text)
        for name, _, _, _, g in definitions(folder, text):
            if g:
                guarded.add(name)
            else:
                bad.append('%s: %s' % (os.path.relpath(path, ROOT), name))
    if a.apply:
        print('guarded %d definitions' % count)
    if a.libs:
        for name, lib in sorted(exported_symbols(a.libs).items()):
            if name not in guarded:
                bad.append('%s: %s exported without a guarded definition' % (lib, name))
    for b in bad:
        print(b)
    return 1 if bad and a.check else 0


if __name__ == '__main__':
    sys.exit(main())
