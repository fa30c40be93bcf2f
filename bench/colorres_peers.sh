#!/usr/bin/env bash
# Times ImageMagick (one thread) reducing the image of colorres_bench to 256
# colours, and its plain copy of the same file as the baseline (the tool
# loads and saves the image around the operation). One run each.
set -euo pipefail
. "$(dirname "$0")/peers_lib.sh"
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

/usr/bin/python3 - "$work/photo.ppm" <<'PY'
import sys, numpy as np
w, h = 4000, 3000
y, x = np.mgrid[0:h, 0:w].astype(np.uint32)
n = (((x * np.uint32(2654435761) + y * np.uint32(40503)) >> 13) % 9).astype(np.int64) - 4
r = np.clip(x.astype(np.int64) * 255 // w + n, 0, 255)
g = np.clip(y.astype(np.int64) * 255 // h + n, 0, 255)
b = np.clip((x.astype(np.int64) // 7 + y.astype(np.int64) // 5) % 200 + n, 0, 255)
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    f.write(np.stack([r, g, b], -1).astype(np.uint8).tobytes())
PY


echo "ImageMagick $(/usr/bin/convert -version | head -1 | cut -d' ' -f3), one thread, 4000x3000 24-bit"
t "convert copy (load+save only)" /usr/bin/convert "$work/photo.ppm" "$work/o.ppm"
t "convert +dither -colors 256" /usr/bin/convert "$work/photo.ppm" +dither -colors 256 "$work/o.ppm"
t "convert -colors 256 (default dither)" /usr/bin/convert "$work/photo.ppm" -colors 256 "$work/o.ppm"
