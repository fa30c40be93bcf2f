#!/usr/bin/env bash
# Times libvips (one thread) and ImageMagick (one thread) on the images of
# geometry_bench: a quarter turn of a 24-bit 6000x4000 image and of a
# 2480x3508 page, a turn by 7.5 degrees of a 24-bit 4000x3000 image, and
# flips. One run each; each tool's plain copy of the same file is timed too,
# since the command-line tools load and save the image around the operation.
set -euo pipefail
. "$(dirname "$0")/peers_lib.sh"

/usr/bin/python3 - "$work" <<'PY'
import sys, numpy as np
d = sys.argv[1]
rng = np.random.default_rng(1)
def ppm(name, w, h):
    y, x = np.mgrid[0:h, 0:w]
    base = ((x + y) // 8) % 256
    img = np.stack([base, (base * 3) % 256, (base * 7) % 256], -1) + rng.integers(0, 8, (h, w, 3))
    with open(f"{d}/{name}", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(img.astype(np.uint8).tobytes())
ppm("photo.ppm", 6000, 4000)
ppm("small.ppm", 4000, 3000)
page = (rng.integers(0, 64, (3508, 2480)) == 0)
with open(f"{d}/page.pbm", "wb") as f:
    f.write(b"P4\n2480 3508\n")
    f.write(np.packbits(page, axis=1).tobytes())
PY
vips copy "$work/photo.ppm" "$work/photo.v"
vips copy "$work/small.ppm" "$work/small.v"
vips copy "$work/page.pbm" "$work/page.v"


echo "libvips $(vips --version), VIPS_CONCURRENCY=1"
t "vips copy 6000x4000 (load+save only)" vips copy "$work/photo.v" "$work/o.v"
t "vips rot d90 6000x4000 24-bit" vips rot "$work/photo.v" "$work/o.v" d90
t "vips flip vertical 6000x4000" vips flip "$work/photo.v" "$work/o.v" vertical
t "vips flip horizontal 6000x4000" vips flip "$work/photo.v" "$work/o.v" horizontal
t "vips copy 2480x3508 page (load+save only)" vips copy "$work/page.v" "$work/o.v"
t "vips rot d90 2480x3508 page (8-bit 1 band)" vips rot "$work/page.v" "$work/o.v" d90
t "vips copy 4000x3000 (load+save only)" vips copy "$work/small.v" "$work/o.v"
t "vips rotate 7.5 4000x3000 24-bit" vips rotate "$work/small.v" "$work/o.v" 7.5

echo "ImageMagick $(/usr/bin/convert -version | head -1 | cut -d' ' -f3), one thread"
t "convert copy 6000x4000 (load+save only)" /usr/bin/convert "$work/photo.ppm" "$work/o.ppm"
t "convert -rotate 90 6000x4000" /usr/bin/convert "$work/photo.ppm" -rotate 90 "$work/o.ppm"
t "convert -flip 6000x4000" /usr/bin/convert "$work/photo.ppm" -flip "$work/o.ppm"
t "convert -flop 6000x4000" /usr/bin/convert "$work/photo.ppm" -flop "$work/o.ppm"
t "convert copy 2480x3508 page (load+save only)" /usr/bin/convert "$work/page.pbm" "$work/o.pbm"
t "convert -rotate 90 2480x3508 page" /usr/bin/convert "$work/page.pbm" -rotate 90 "$work/o.pbm"
t "convert copy 4000x3000 (load+save only)" /usr/bin/convert "$work/small.ppm" "$work/o.ppm"
t "convert -filter point -rotate 7.5 4000x3000" /usr/bin/convert "$work/small.ppm" -filter point -rotate 7.5 "$work/o.ppm"
