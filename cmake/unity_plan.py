#!/usr/bin/env python3
"""Chooses which files of each library target stay out of its unity units.

A unit compiles several files as one, so what one file keeps to itself (a
helper in an unnamed namespace, a static function, a file-scope type or
constant, a macro) becomes visible to the files after it. Where two files of
a target define the same name, the compiler either refuses (same signature)
or, worse, quietly picks the other file's overload. So every name a file
defines at file scope is gathered, and wherever two files of a target share
one, files are taken out of the units until no two remaining files do. A
macro a file defines and does not undefine counts against every other file
that merely mentions the name.

  unity_plan.py PLAN.txt OUT.cmake
PLAN.txt: lines "target<TAB>source<TAB>source..."; OUT.cmake sets
SKIP_UNITY_BUILD_INCLUSION on the files taken out.
"""
import re
import sys

# a definition begins in column 0 (the code's style: namespaces not indented)
SKIP_START = re.compile(r'^(?:#|//|/\*|\*|\}|namespace\b|using namespace\b|public:|private:|protected:|'
                        r'return\b|if\b|for\b|while\b|switch\b|case\b|default:|else\b|do\b|extern\s+"C"\s*\{)')
FUNC = re.compile(r'^(?:template\s*<[^;{]*>\s*)?(?:[A-Za-z_][\w<>,:\*&\s]*?[\s\*&])?(~?[A-Za-z_]\w*)\s*\(')
TYPE = re.compile(r'^(?:template\s*<[^;{]*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(?:\[\[[^\]]*\]\]\s*)?'
                  r'(?:alignas\([^)]*\)\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(?:[:{]|$)')
ALIAS = re.compile(r'^(?:template\s*<[^;{]*>\s*)?using\s+([A-Za-z_]\w*)\s*=')
TYPEDEF = re.compile(r'^typedef\b.*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?;')
VAR = re.compile(r'^(?:static\s+|inline\s+|constexpr\s+|const\s+|thread_local\s+|volatile\s+|unsigned\s+)*'
                 r'[A-Za-z_][\w<>,:\*&\s]*?[\s\*&]([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*(?:=|\{|;)')
DEFINE = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)')
UNDEF = re.compile(r'^\s*#\s*undef\s+([A-Za-z_]\w*)')
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'static_assert', 'alignof',
            'operator', 'main', 'defined'}


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def names_of(path):
    """(file-scope names, macros left defined, every word) of one file."""
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            raw = f.read()
    except OSError:
        return set(), set(), set()
    text = strip_comments(raw)
    names, macros = set(), set()
    # every declarator of a file-scope constant or variable list (a = 1, b = 2;)
    for m in re.finditer(r'^(?:static\s+|inline\s+|constexpr\s+|const\s+)+[^;{}()]*;', text, flags=re.M):
        names.update(re.findall(r'([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?=(?!=)', m.group(0)))
    for line in text.split('\n'):
        m = DEFINE.match(line)
        if m:
            macros.add(m.group(1))
            continue
        m = UNDEF.match(line)
        if m:
            macros.discard(m.group(1))
            continue
        if not line or line[0].isspace() or SKIP_START.match(line):
            continue
        if line.startswith('YX_API') or line.startswith('extern "C"'):
            continue  # exported with C linkage: a second one would not link at all
        for rx in (TYPE, ALIAS, TYPEDEF):
            m = rx.match(line)
            if m:
                names.add(m.group(1))
                break
        else:
            m = FUNC.match(line)
            if m:
                name = m.group(1)
                # a qualified name (Class::Member, ns::Func) is declared elsewhere
                before = line[:m.start(1)]
                if not before.rstrip().endswith('::') and name not in KEYWORDS:
                    names.add(name)
                continue
            m = VAR.match(line)
            if m and m.group(1) not in KEYWORDS:
                names.add(m.group(1))
    words = set(re.findall(r'[A-Za-z_]\w*', text))
    return names, macros, words


def plan(sources):
    info = {s: names_of(s) for s in sources}
    edges = {s: set() for s in sources}
    owner = {}
    for s in sources:
        for n in info[s][0]:
            owner.setdefault(n, []).append(s)
    for files in owner.values():
        for a in files:
            for b in files:
                if a != b:
                    edges[a].add(b)
    for s in sources:
        for mac in info[s][1]:
            for t in sources:
                if t != s and mac in info[t][2]:
                    edges[s].add(t)
                    edges[t].add(s)
    out = []
    while True:
        worst = max(sources, key=lambda s: (len(edges[s]), s), default=None)
        if worst is None or not edges[worst]:
            break
        out.append(worst)
        for t in edges.pop(worst):
            edges[t].discard(worst)
        sources = [s for s in sources if s != worst]
    return out


def main():
    plan_file, out_file = sys.argv[1:3]
    lines = ['# Generated by unity_plan.py at configure time: files kept out of unity units.']
    with open(plan_file, encoding='utf-8') as f:
        for row in f:
            parts = row.rstrip('\n').split('\t')
            if len(parts) < 3:
                continue
            target, dirpath, sources = parts[0], parts[1], parts[2:]
            for s in sorted(plan(sources)):
                lines.append(f'set_source_files_properties("{s}" TARGET_DIRECTORY {target} '
                             f'PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)')
    with open(out_file + '.tmp', 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    import os
    os.replace(out_file + '.tmp', out_file)


if __name__ == '__main__':
    main()
