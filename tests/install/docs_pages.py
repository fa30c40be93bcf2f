#!/usr/bin/env python3
"""docs_pages.py SOURCE: the README and the pages of docs/ say what is there.

- README.md is at most 200 lines: the long descriptions live in docs/;
- every page of docs/ is linked from docs/README.md, and every relative link
  of the README and the pages leads to a file that exists;
- every page says at its top what it covers: a sentence of prose right
  under its title, before any code, list or section;
- neither the README nor a page says of anything that it is "not built" or
  "not installed yet": what is left out is said once, in the README's "What
  it does not do", with its reason;
- every library of the README's table is in the full table of
  docs/libraries.md (install_consumers checks the table against the prefix).
Prints each fault and exits 1 if there is any.
"""
import os
import re
import sys

MAX_README_LINES = 200
STALE = re.compile(r'\bnot (yet )?built\b|\bnot installed yet\b|\bnot built yet\b', re.I)
LIBRARY = re.compile(r'`((?:lib)?yx[a-z0-9_]*\.so)`')
LINK = re.compile(r'\]\(([^)#\s]+)(?:#[^)]*)?\)')


def table_libraries(text, section):
    """The library files named in the first column of a section's table."""
    names, inside = set(), False
    for line in text.splitlines():
        if line.startswith('## '):
            inside = line[3:].strip() == section
            continue
        if inside and line.startswith('| `'):
            names.update(LIBRARY.findall(line.split('|')[1]))
    return names


def covers_at_top(text):
    """The first block after the title is a sentence of prose."""
    lines = text.splitlines()
    if not lines or not lines[0].startswith('# '):
        return False
    for line in lines[1:]:
        if not line.strip():
            continue
        return not (line.startswith(('#', '```', '    ', '- ', '* ', '|', '!')) or re.match(r'\d+\. ', line))
    return False


def main():
    source = sys.argv[1]
    docs = os.path.join(source, 'docs')
    faults = []
    readme_path = os.path.join(source, 'README.md')
    readme = open(readme_path, encoding='utf-8').read()
    pages = sorted(f for f in os.listdir(docs) if f.endswith('.md'))
    texts = {os.path.join('docs', p): open(os.path.join(docs, p), encoding='utf-8').read() for p in pages}

    n = len(readme.splitlines())
    if n > MAX_README_LINES:
        faults.append(f'README.md has {n} lines, more than {MAX_README_LINES}: move descriptions to docs/')

    index = texts[os.path.join('docs', 'README.md')]
    linked = {m.group(1) for m in LINK.finditer(index)}
    for p in pages:
        if p != 'README.md' and p not in linked:
            faults.append(f'docs/{p} is not linked from docs/README.md')

    for name, text in [('README.md', readme)] + sorted(texts.items()):
        base = os.path.dirname(os.path.join(source, name))
        for i, line in enumerate(text.splitlines(), 1):
            if STALE.search(line):
                faults.append(f'{name}:{i}: says something is not built or not installed yet: {line.strip()}')
        for m in LINK.finditer(text):
            target = m.group(1)
            if re.match(r'[a-z]+:', target):
                continue
            if not os.path.exists(os.path.normpath(os.path.join(base, target))):
                faults.append(f'{name}: link to {target}, which does not exist')
        if name != 'README.md' and not covers_at_top(text):
            faults.append(f'{name}: no sentence under its title says what the page covers')

    listed = table_libraries(readme, 'Libraries')
    if len(listed) < 40:
        faults.append(f'the README\'s table under "## Libraries" names only {len(listed)} libraries')
    full = table_libraries(texts[os.path.join('docs', 'libraries.md')], 'Libraries')
    for lib in sorted(listed - full):
        faults.append(f'{lib} of the README\'s table is missing from docs/libraries.md')
    for lib in sorted(full - listed):
        faults.append(f'{lib} of docs/libraries.md is missing from the README\'s table')

    for f in faults:
        print('FAIL:', f)
    if not faults:
        print(f'README {n} lines, {len(pages)} pages, {len(listed)} libraries: ok')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
