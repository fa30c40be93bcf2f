#!/usr/bin/python3
"""The formats table of docs/formats.md, made from the converter's plug-in
tables (examples/yxconvert.cpp: kPlugins, kFormats, kDrawingFormats) and from
a build's yxconvert, so that it cannot drift from either:

  formats_table.py --yxconvert PATH [--check | --write]

Per plug-in: what it reads (its --list line), the formats it writes and the
depths a save takes (a 24-bit picture saved to a file with --bpp 1, 4, 8 and
24), whether it writes pages, and the outside tools its tests check it
against (named in the plug-in's tests). --check compares the
table in docs/formats.md with a new one (exit 1 when they differ); --write
puts the new one there; with neither it is printed.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = os.path.join(ROOT, 'docs', 'formats.md')
BEGIN = '<!-- formats table: made by docs/tools/formats_table.py, do not edit -->'
END = '<!-- end of the formats table -->'
DEPTHS = (1, 4, 8, 24)

# Where each plug-in's tests are, when not filters/*/<code>/.
TEST_DIRS = {'DIC': ['dicom/tests'], 'CMP': ['filters/cmp/tests'], 'FAX': ['filters/tiff/fax/tests'],
             'TIF': ['filters/tiff/tif/tests', 'filters/tiff/tests'], 'JBG': ['filters/tiff/jbig/tests']}
# Outside tools as the tests name them, and how the table names them.
ORACLES = [
    (r'["\'](convert|magick|identify) |\bcompare -metric', 'ImageMagick'),
    (r'\b(pnm|ppm|pgm|pbm|pam)[a-z0-9]*to[a-z0-9]+|\b[a-z0-9]+topnm\b|\bppmto[a-z]+|\bpgmto[a-z]+|\bpbmto[a-z]+',
     'netpbm'),
    (r'\btiff(cp|info|dump|2pdf|split|set)\b', 'libtiff tools'),
    (r'\b(djpeg|cjpeg|jpegtran)\b', 'libjpeg-turbo'),
    (r'\bgifsicle\b', 'gifsicle'),
    (r'\b(jbgtopbm|pbmtojbg)', 'jbigkit'),
    (r'\bffmpeg|ffprobe\b', 'ffmpeg'),
    (r'\bmpeg2dec\b', 'mpeg2dec'),
    (r'\bexiftool\b', 'exiftool'),
    (r'\bexiv2\b', 'exiv2'),
    (r'\b(dcmdump|dcmftest|dump2dcm|dcmcjpeg|dcmdjpeg|dcmcrle|storescu|storescp)\b', 'dcmtk'),
    (r'\bpydicom\b', 'pydicom'),
    (r'\bgdcm[a-z]*\b', 'GDCM'),
    (r'\bPIL\b|Pillow', 'Pillow'),
    (r'\bolefile\b', 'olefile'),
    (r'\bgs\b.*-sDEVICE|ghostscript|Ghostscript', 'Ghostscript'),
    (r'\bpdftoppm|pdfinfo\b', 'poppler'),
    (r'\bqpdf\b', 'qpdf'),
    (r'\bezdxf\b', 'ezdxf'),
    (r'\bpstoedit\b', 'pstoedit'),
    (r'\bhp2xx\b', 'hp2xx'),
    (r'\bwmf2[a-z]+|libwmf', 'libwmf'),
    (r'\bemf2svg\b', 'emf2svg'),
    (r'\brsvg-convert\b', 'librsvg'),
    (r'\bvips\b', 'libvips'),
]


def c_table(source, name):
    """The rows of the constexpr table NAME in SOURCE, as lists of fields."""
    m = re.search(r'constexpr \w+ %s\[\] = \{(.*?)\n\};' % name, source, re.S)
    if not m:
        sys.exit('formats_table.py: no table %s in examples/yxconvert.cpp' % name)
    rows = []
    for row in re.findall(r'\{([^{}]*)\}', m.group(1)):
        rows.append([f.strip().strip('"') for f in re.findall(r'\s*("[^"]*"|[^,]+)', row)])
    return rows


def listed(yxconvert):
    """The plug-in codes --list reads with."""
    out = subprocess.run([yxconvert, '--list'], check=True, capture_output=True, text=True).stdout
    reads, part = set(), None
    for line in out.splitlines():
        if not line.startswith('  '):
            part = 'reads' if line.startswith('Reads') else None
        elif part == 'reads':
            reads.add(line.split()[0])
    return reads


def depths_of(yxconvert, sample, work, number):
    took = []
    for bpp in DEPTHS:
        out = os.path.join(work, '%d-%d.out' % (number, bpp))
        r = subprocess.run([yxconvert, '--format', str(number), '--bpp', str(bpp), sample, out],
                           capture_output=True, cwd=work)
        if r.returncode == 0:
            took.append(str(bpp))
        if os.path.exists(out):
            os.remove(out)
    return number, took


def oracles_of(code):
    dirs = TEST_DIRS.get(code)
    if not dirs:
        dirs = [d for d in (os.path.join(f, code.lower(), 'tests') for f in
                            ('filters/raster', 'filters/vector', 'filters/document')) if os.path.isdir(os.path.join(ROOT, d))]
    # the vector plug-ins' tests sit together, a file or more each
    dirs = [(d, '') for d in dirs] + [('filters/vector/tests', code.lower())]
    text = ''
    for d, prefix in dirs:
        full = os.path.join(ROOT, d)
        if not os.path.isdir(full):
            continue
        for name in sorted(os.listdir(full)):
            if name.startswith(prefix) and name.endswith(('.cpp', '.h', '.py', '.sh')):
                with open(os.path.join(full, name), encoding='utf-8', errors='replace') as f:
                    text += f.read()
    return [label for pattern, label in ORACLES if re.search(pattern, text)]


def table(yxconvert):
    with open(os.path.join(ROOT, 'examples', 'yxconvert.cpp'), encoding='utf-8') as f:
        source = f.read()
    plugins = c_table(source, 'kPlugins')
    formats = c_table(source, 'kFormats')
    drawings = c_table(source, 'kDrawingFormats')
    reads = listed(yxconvert)
    # the format numbers, from the public headers' FILE_ constants
    numbers = {}
    include = os.path.join(ROOT, 'include', 'yx')
    for name in sorted(os.listdir(include)):
        if not name.endswith('.h'):
            continue
        with open(os.path.join(include, name), encoding='utf-8') as f:
            numbers.update(re.findall(r'^#define (FILE_\w+) (\d+)\b', f.read(), re.M))
    number_of = {row[1]: int(numbers[row[0]]) for row in formats if row[0] in numbers}
    with tempfile.TemporaryDirectory() as work:
        sample = os.path.join(work, 'sample.ppm')
        with open(sample, 'wb') as f:
            f.write(b'P6\n16 16\n255\n' + bytes(v for y in range(16) for x in range(16) for v in (x * 16, y * 16, 128)))
        # a format is written when a save to a file of some depth succeeds
        jobs = [number_of[row[1]] for row in formats if row[1] in number_of and row[2] in reads]
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            depths = dict(pool.map(lambda n: depths_of(yxconvert, sample, work, n), jobs))
    writes = {n for n, took in depths.items() if took}
    lines = [BEGIN, '',
             '| plug-in | reads | writes (`--format`) | depths a save takes | pages | checked against |',
             '| --- | --- | --- | --- | --- | --- |']
    for code, description in plugins:
        if code not in reads:
            continue
        written = [row for row in formats if row[2] == code and number_of.get(row[1]) in writes]
        names = ', '.join('`%s`' % row[1].split(',')[0] for row in written) or 'no'
        took = sorted({d for row in written for d in depths.get(number_of[row[1]], [])}, key=int)
        pages = 'yes' if any(row[4] == 'true' for row in written) else 'no'
        lines.append('| %s | %s | %s | %s | %s | %s |' % (
            code, description, names, ', '.join(took) or '-', pages if written else '-',
            ', '.join(oracles_of(code)) or '-'))
    lines += ['', 'Drawings written when IN is a drawing too:', '',
              '| plug-in | format (`--format`) | what |', '| --- | --- | --- |']
    for _, names, code, description, _ in drawings:
        lines.append('| %s | `%s` | %s |' % (code, names.split(',')[0], description))
    lines += ['', END]
    return '\n'.join(lines) + '\n'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--yxconvert', required=True)
    ap.add_argument('--check', action='store_true')
    ap.add_argument('--write', action='store_true')
    a = ap.parse_args()
    a.yxconvert = os.path.abspath(a.yxconvert)
    new = table(a.yxconvert)
    if not a.check and not a.write:
        sys.stdout.write(new)
        return 0
    with open(PAGE, encoding='utf-8') as f:
        page = f.read()
    start, end = page.find(BEGIN), page.find(END)
    if start < 0 or end < 0:
        sys.exit('formats_table.py: docs/formats.md has no table markers')
    old = page[start:end + len(END)] + '\n'
    if a.check:
        if old != new:
            import difflib
            sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), new.splitlines(True),
                                                       'docs/formats.md', 'made now'))
            print('docs/formats.md: the formats table is not the one the build makes; '
                  'run docs/tools/formats_table.py --yxconvert build/out/yxconvert --write')
            return 1
        return 0
    with open(PAGE, 'w', encoding='utf-8') as f:
        f.write(page[:start] + new + page[end + len(END) + 1:])
    return 0


if __name__ == '__main__':
    sys.exit(main())
