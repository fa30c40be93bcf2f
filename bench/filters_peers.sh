#!/bin/sh
# OpenCV (one thread) and ImageMagick beside bench/filters_bench on the same
# sizes: median 3 and 7, filter2D 3 and 5, box 15, dilate (max) 3.
set -e
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir" <<'PY'
import sys, time
import numpy as np, cv2
cv2.setNumThreads(1)
d = sys.argv[1]
rng = np.random.default_rng(1)
g = ((np.arange(3000)[:, None] // 16 + np.arange(4000)[None, :] // 16) % 256).astype(np.uint8)
g = (g + rng.integers(0, 32, g.shape)).astype(np.uint8)
c = np.dstack([g, g[::-1], g[:, ::-1]]).copy()
cv2.imwrite(d + '/g.pgm', g)
cv2.imwrite(d + '/c.ppm', c)
def t(name, f):
    best = 1e9
    for _ in range(5):
        s = time.perf_counter(); f(); best = min(best, time.perf_counter() - s)
    print('%-28s %8.1f ms' % (name, best * 1000))
for lab, im in (('gray8', g), ('24bit', c)):
    t('cv2.medianBlur 3 ' + lab, lambda: cv2.medianBlur(im, 3))
    t('cv2.medianBlur 7 ' + lab, lambda: cv2.medianBlur(im, 7))
    for n in (3, 5):
        k = -np.ones((n, n), np.float32); k[n // 2, n // 2] = n * n
        t('cv2.filter2D %d %s' % (n, lab), lambda: cv2.filter2D(im, -1, k, borderType=cv2.BORDER_REPLICATE))
    t('cv2.boxFilter 15 ' + lab, lambda: cv2.blur(im, (15, 15), borderType=cv2.BORDER_REPLICATE))
    t('cv2.dilate 3 ' + lab, lambda: cv2.dilate(im, np.ones((3, 3), np.uint8)))
PY
for f in g.pgm c.ppm; do
  for n in 3 7; do
    s=$(date +%s%N); MAGICK_THREAD_LIMIT=1 convert "$dir/$f" -median $n "$dir/out.pnm"; e=$(date +%s%N)
    echo "convert -median $n $f (with load/save): $(( (e - s) / 1000000 )) ms"
  done
done
