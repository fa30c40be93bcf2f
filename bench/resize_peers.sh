#!/usr/bin/env bash
# Times libvips (one thread) and ImageMagick (one thread) on the image of
# resize_bench: 24-bit 4000x3000 down to 1000x750 and up 2x, bilinear and
# bicubic. One run each; each tool's plain copy of the same file is timed
# too, since the command-line tools load and save the image around the work.
set -euo pipefail
. "$(dirname "$0")/peers_lib.sh"

/usr/bin/python3 - "$work" <<'PY'
import sys, numpy as np
d = sys.argv[1]
rng = np.random.default_rng(1)
h, w = 3000, 4000
y, x = np.mgrid[0:h, 0:w]
base = ((x + y) // 8) % 256
img = np.stack([base, (base * 3) % 256, (base * 7) % 256], -1) + rng.integers(0, 8, (h, w, 3))
with open(f"{d}/photo.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    f.write(img.astype(np.uint8).tobytes())
PY
vips copy "$work/photo.ppm" "$work/photo.v"

t "vips copy (baseline)"                 vips copy "$work/photo.v" "$work/o.v"
t "vips resize 0.25 linear"              vips resize "$work/photo.v" "$work/o.v" 0.25 --kernel linear
t "vips resize 0.25 cubic"               vips resize "$work/photo.v" "$work/o.v" 0.25 --kernel cubic
t "vips resize 2 linear"                 vips resize "$work/photo.v" "$work/o.v" 2 --kernel linear
t "vips resize 2 cubic"                  vips resize "$work/photo.v" "$work/o.v" 2 --kernel cubic
t "convert copy (baseline)"              convert "$work/photo.ppm" "$work/o.ppm"
t "convert -resize 1000x750 Triangle"    convert "$work/photo.ppm" -filter Triangle -resize 1000x750! "$work/o.ppm"
t "convert -resize 1000x750 Catrom"      convert "$work/photo.ppm" -filter Catrom -resize 1000x750! "$work/o.ppm"
t "convert -resize 8000x6000 Triangle"   convert "$work/photo.ppm" -filter Triangle -resize 8000x6000! "$work/o.ppm"
t "convert -resize 8000x6000 Catrom"     convert "$work/photo.ppm" -filter Catrom -resize 8000x6000! "$work/o.ppm"
