#!/usr/bin/env bash
# One timed run of jbigkit on the page that jbg_bench made (run it first):
# single-layer (-q, as our encoder writes) and jbigkit's default layered form.
set -euo pipefail
. "$(dirname "$0")/peers_lib.sh"
D=${YX_BENCH_DIR:-/tmp}/yx_jbg_bench
[ -f "$D/page.pbm" ] || { echo "run build/out/jbg_bench first" >&2; exit 1; }
t "jbigkit pbmtojbg -q: encode page" pbmtojbg -q "$D/page.pbm" "$work/page.jbg"
t "jbigkit jbgtopbm: decode page" jbgtopbm "$work/page.jbg" "$work/back.pbm"
t "jbigkit pbmtojbg (layers): encode page" pbmtojbg "$D/page.pbm" "$work/layers.jbg"
t "jbigkit jbgtopbm (layers): decode page" jbgtopbm "$work/layers.jbg" "$work/back2.pbm"
printf '%-52s %8s bytes\n' "size JBIG -q" "$(stat -c %s "$work/page.jbg")"
printf '%-52s %8s bytes\n' "size JBIG layered" "$(stat -c %s "$work/layers.jbg")"
[ -f "$D/ours.jbg" ] && printf '%-52s %8s bytes\n' "size ours" "$(stat -c %s "$D/ours.jbg")"
