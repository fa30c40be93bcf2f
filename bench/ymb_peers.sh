#!/usr/bin/env bash
# One timed run of jbigkit and libtiff's Group 4 on the page that ymb_bench
# made (run it first), with the coded sizes.
set -euo pipefail
. "$(dirname "$0")/peers_lib.sh"
D=${YX_BENCH_DIR:-/tmp}/yx_ymb_bench
[ -f "$D/page.pbm" ] || { echo "run build/out/ymb_bench first" >&2; exit 1; }
t "jbigkit pbmtojbg: encode page" pbmtojbg "$D/page.pbm" "$work/page.jbg"
t "jbigkit jbgtopbm: decode page" jbgtopbm "$work/page.jbg" "$work/back.pbm"
pnmtotiff "$D/page.pbm" > "$work/in.tif" 2>/dev/null
t "libtiff tiffcp -c g4: encode page (from raw TIFF)" tiffcp -c g4 "$work/in.tif" "$work/g4.tif"
t "libtiff tiffcp -c none: decode page (G4)" tiffcp -c none "$work/g4.tif" "$work/raw.tif"
printf '%-52s %8s bytes\n' "size JBIG" "$(stat -c %s "$work/page.jbg")"
printf '%-52s %8s bytes\n' "size TIFF G4" "$(stat -c %s "$work/g4.tif")"
[ -f "$D/page.ymb" ] && printf '%-52s %8s bytes\n' "size YMB" "$(stat -c %s "$D/page.ymb")"
