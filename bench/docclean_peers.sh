#!/bin/sh
# pbmclean and unpaper beside bench/docclean_bench on its 2480x3508 page
# (written by the benchmark itself). pbmclean's own reading of the file is
# timed apart (pamtopnm of the same page), so the two can be subtracted.
# Usage: bench/docclean_peers.sh path/to/docclean_bench
set -e
bench=${1:?path to docclean_bench}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
YX_DOCCLEAN_PAGE="$dir/page.pbm" "$bench" --benchmark_filter=BM_WritePage >/dev/null
best() {  # best of five wall times of a command, in ms
    b=""
    for i in 1 2 3 4 5; do
        s=$(date +%s%N); sh -c "$1" >/dev/null 2>&1; e=$(date +%s%N)
        t=$(( (e - s) / 1000000 ))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "$b"
}
echo "pbmclean (whole run):          $(best "pbmclean $dir/page.pbm > $dir/c.pbm") ms"
echo "pamtopnm (read + write only):  $(best "pamtopnm $dir/page.pbm > $dir/r.pbm") ms"
echo "unpaper (defaults, one page):  $(best "rm -f $dir/u.pbm; OMP_NUM_THREADS=1 unpaper --overwrite $dir/page.pbm $dir/u.pbm") ms"
echo "unpaper --no-processing:       $(best "rm -f $dir/n.pbm; OMP_NUM_THREADS=1 unpaper --overwrite -n $dir/page.pbm $dir/n.pbm") ms"
