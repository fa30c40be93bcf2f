#!/usr/bin/env bash
# Times ImageMagick's deskew (one thread) of the 2480x3508 page that
# imgproc_bench deskews, turned by about 3 degrees; the plain copy of the
# same file is timed too, since the tool loads and saves around the work.
set -euo pipefail
. "$(dirname "$0")/peers_lib.sh"

/usr/bin/python3 - "$work" <<'PY'
import sys, numpy as np
d = sys.argv[1]
W, H = 2480, 3508
page = np.zeros((H, W), bool)
rng = np.random.default_rng(12345)
for line in range(150, H - 150, 48):
    for x in range(150, W - 150):
        if (x // 9) % 7 == 6:
            continue
        dy = np.nonzero(rng.integers(0, 3, 22) == 0)[0]
        y = line + dy - x // 19 + W // 38
        y = y[(y >= 0) & (y < H)]
        page[y, x] = True
with open(f"{d}/page.pbm", "wb") as f:
    f.write(b"P4\n%d %d\n" % (W, H))
    f.write(np.packbits(page, axis=1).tobytes())
PY

echo "ImageMagick $(/usr/bin/convert -version | head -1 | cut -d' ' -f3), one thread"
t "convert copy 2480x3508 page (load+save only)" /usr/bin/convert "$work/page.pbm" "$work/o.pbm"
t "convert -deskew 40% 2480x3508 page" /usr/bin/convert "$work/page.pbm" -deskew 40% "$work/o.pbm"
t "convert -deskew angle only" /usr/bin/convert "$work/page.pbm" -deskew 40% -format '%[deskew:angle]' info:
echo "netpbm"
t "pamtilt 2480x3508 page" pamtilt "$work/page.pbm"
