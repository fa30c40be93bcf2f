#!/usr/bin/env python3
"""Writes the table of the 2,018 user-visible effect names.

The fixed codes come from fixed_names.tsv (code, tab, name). The four-quarter
codes are made here: code = base + n (n 0-255) carries the direction digits
d1 = n / 64 % 4, d2 = n / 16 % 4, d3 = n / 4 % 4, d4 = n % 4 (plus 4 in the
second range of a class), one word each for the top-left, top-right,
bottom-left and bottom-right quarters.

Outputs, beside this script unless told otherwise:
  effect_names.txt  one "CODE - NAME" a line, as users see them, by code
  effect_names.inc  the same as C initialisers {CODE, "NAME"},
Run: gen_effect_names.py [output folder]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WORDS = ["left", "right", "top", "bottom", "left-top", "left-bottom", "right-top", "right-bottom"]
# (first code, digit offset, prefix)
QUARTERS = [
    (2043, 0, "Wipe4"), (2299, 4, "Wipe4"),
    (5008, 0, "Push4"),
    (6014, 0, "Slide4"), (6270, 4, "Slide4"),
    (7008, 0, "Roll4"),
    (8004, 0, "Rotate4"),
]
COUNT = 2018


def names():
    table = {}
    with open(os.path.join(HERE, "fixed_names.tsv"), encoding="ascii") as f:
        for line in f:
            code, name = line.rstrip("\n").split("\t")
            table[int(code)] = name
    for base, add, prefix in QUARTERS:
        for n in range(256):
            digits = [n // 64 % 4, n // 16 % 4, n // 4 % 4, n % 4]
            code = base + n
            if code in table:
                sys.exit("code %d is both fixed and four-quarter" % code)
            table[code] = prefix + " " + " ".join(WORDS[d + add] for d in digits)
    if len(table) != COUNT:
        sys.exit("%d names, not %d" % (len(table), COUNT))
    return sorted(table.items())


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    rows = names()
    with open(os.path.join(out, "effect_names.txt"), "w", encoding="ascii", newline="\n") as f:
        for code, name in rows:
            f.write("%d - %s\n" % (code, name))
    with open(os.path.join(out, "effect_names.inc"), "w", encoding="ascii", newline="\n") as f:
        f.write("/* Made by gen_effect_names.py: the %d effect codes and their names. */\n" % COUNT)
        for code, name in rows:
            f.write('{%d, "%s"},\n' % (code, name))


if __name__ == "__main__":
    main()
