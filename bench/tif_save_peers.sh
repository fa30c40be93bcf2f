#!/usr/bin/env bash
# One timed run of libtiff's tiffcp writing the pages that tif_save_bench
# saves (run it first): the 2480 x 3508 text page as group 4, the 4000 x 3000
# picture as LZW and as PackBits, each from its uncompressed copy.
set -euo pipefail
. "$(dirname "$0")/peers_lib.sh"
D=${YX_BENCH_DIR:-/dev/shm}/yx_tif_save_bench
[ -f "$D/rgb.tif" ] && [ -f "$D/page.tif" ] || { echo "run build/out/tif_save_bench first" >&2; exit 1; }
t "libtiff tiffcp -c g4: page.tif (2480 x 3508)" tiffcp -c g4 "$D/page.tif" "$work/g4.tif"
t "libtiff tiffcp -c lzw: rgb.tif (4000 x 3000)" tiffcp -c lzw "$D/rgb.tif" "$work/lzw.tif"
t "libtiff tiffcp -c packbits: rgb.tif (4000 x 3000)" tiffcp -c packbits "$D/rgb.tif" "$work/pb.tif"
t "libtiff tiffcp -c none: rgb.tif (reading alone)" tiffcp -c none "$D/rgb.tif" "$work/none.tif"
