# The demo's five pictures for the docs page, in the page's order, and the
# comparison of two sets of them.
import subprocess
import sys

PICTURES = [
    ("modules", "The module tree of a 10-frame sequence, as opened"),
    ("frame", "The low-level tree with the pixel data selected: the first frame at normal size"),
    ("zoom2x", "Image > Zoom In > 2 X"),
    ("inverted", "The third frame after Processing > Invert, written back into the data set"),
    ("lowlevel", "An element's value in the panel after File > Save"),
]


def pixels(png):
    out = subprocess.run(["pngtopnm", png], check=True, capture_output=True).stdout
    # P6 header: magic, width, height, maximum, one blank each
    fields, at = [], 0
    while len(fields) < 4:
        while out[at:at + 1].isspace():
            at += 1
        start = at
        while not out[at:at + 1].isspace():
            at += 1
        fields.append(out[start:at])
    return int(fields[1]), int(fields[2]), out[at + 1:]


def differ(a, b, levels=2, share=0.005):
    """None when the pictures agree within levels per sample for all but
    share of the pixels; otherwise why not."""
    wa, ha, pa = pixels(a)
    wb, hb, pb = pixels(b)
    if (wa, ha) != (wb, hb):
        return "%s is %dx%d, %s %dx%d" % (a, wa, ha, b, wb, hb)
    bad = sum(1 for i in range(0, len(pa), 3)
              if max(abs(pa[i + c] - pb[i + c]) for c in range(3)) > levels)
    if bad > share * wa * ha:
        return "%s: %d of %d pixels differ by more than %d" % (b, bad, wa * ha, levels)
    return None


if __name__ == "__main__":
    # pictures.py FRESH DOCS: every committed picture against a fresh run's
    fresh, docs = sys.argv[1], sys.argv[2]
    faults = [w for w in (differ(fresh + "/" + n + ".png", docs + "/images/dicomdemo-" + n + ".png")
                          for n, _ in PICTURES) if w]
    for f in faults:
        print(f, file=sys.stderr)
    sys.exit(1 if faults else 0)
