#!/usr/bin/env bash
# One timed run of ImageMagick and libvips (one thread) on the files that
# fileio_bench made (run it first): load+save of the 6000 x 4000 BMP and PPM,
# and probing 1,000 small files with identify -ping.
set -euo pipefail
D=${YX_BENCH_DIR:-/tmp/yx_fileio_bench}
[ -f "$D/big.bmp" ] || { echo "run build/out/fileio_bench first" >&2; exit 1; }
t() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$(echo "($e - $s) * 1000" | bc) ms"; }
export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1
for f in big.bmp big.ppm; do
  ext=${f##*.}
  echo "convert  $f -> $ext: $(t convert "$D/$f" "$D/peer_im.$ext")"
  echo "vips copy $f -> $ext: $(t vips copy "$D/$f" "$D/peer_vips.$ext")"
done
echo "identify -ping, 1000 files: $(t sh -c "identify -ping $D/small/* > /dev/null")"
