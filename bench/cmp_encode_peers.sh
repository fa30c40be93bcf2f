#!/usr/bin/env bash
# One timed run of cjpeg (one thread) on the picture that cmp_encode_bench
# made (run it first): baseline 4:2:0 with our tables and at quality 85, and
# progressive with optimal tables; the file sizes follow.
set -euo pipefail
. "$(dirname "$0")/peers_lib.sh"
D=${YX_BENCH_DIR:-/tmp}/yx_cmp_encode_bench
[ -f "$D/photo.ppm" ] || { echo "run build/out/cmp_encode_bench first" >&2; exit 1; }
q="-quality 50 -baseline -qtables $D/tables.txt -qslots 0,1,1 -sample 2x2"
t "cjpeg -dct int: baseline 4:2:0, our tables" cjpeg -dct int $q -outfile "$work/base.jpg" "$D/photo.ppm"
t "cjpeg -dct int: baseline 4:2:0, quality 85" cjpeg -dct int -quality 85 -sample 2x2 -outfile "$work/q85.jpg" "$D/photo.ppm"
t "cjpeg -dct int -progressive -optimize: our tables" cjpeg -dct int $q -progressive -optimize -outfile "$work/prog.jpg" "$D/photo.ppm"
ls -l "$work"/*.jpg | awk '{print $5, $9}'
