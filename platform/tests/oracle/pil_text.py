#!/usr/bin/env python3
"""FreeType through PIL as a reference for the platform's text.

    pil_text.py widths FAMILY PPEM            advances (getlength) of 32..126
    pil_text.py draw FAMILY PPEM MONO W H BASELINE OUT X:CODE...
        each code's glyph drawn white on black with its baseline's left end
        at (X, BASELINE), grey (or one-bit with MONO 1), written as PGM

The face file is the one fontconfig answers for the family.
"""
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont


def face(family, ppem):
    path = subprocess.run(['fc-match', '-f', '%{file}', family], check=True, stdout=subprocess.PIPE).stdout.decode()
    return ImageFont.truetype(path, int(ppem), layout_engine=ImageFont.Layout.BASIC)


def main():
    cmd, family, ppem = sys.argv[1:4]
    font = face(family, ppem)
    if cmd == 'widths':
        print(' '.join('%g' % font.getlength(chr(c)) for c in range(32, 127)))
        return
    mono, w, h, base, out = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7]), sys.argv[8]
    im = Image.new('L', (w, h), 0)
    draw = ImageDraw.Draw(im)
    if mono:
        draw.fontmode = '1'
    for item in sys.argv[9:]:
        x, code = map(int, item.split(':'))
        draw.text((x, base), chr(code), fill=255, font=font, anchor='ls')
    im.save(out, format='PPM')


if __name__ == '__main__':
    main()
