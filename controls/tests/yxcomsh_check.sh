#!/bin/sh
# A yxcomsh script against a control as a script author runs it: the
# library registered by yxregsvr into a registry of the run's own, then the
# script's members (its first line the ProgID, then one member a line) run
# in a scratch folder, the output and the exit status compared with the
# expected text.
#
#   yxcomsh_check.sh YXREGSVR YXCOMSH LIBRARY SCRIPT EXPECTED
set -eu
regsvr=$1 comsh=$2 lib=$3 script=$4 expected=$5
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export YX_REGISTRY_DIR="$dir" HOME="$dir" OMP_THREAD_LIMIT=1
"$regsvr" "$lib" >/dev/null
progid=$(sed -n 1p "$script")
set --
while IFS= read -r line; do
  [ -n "$line" ] && set -- "$@" "$line"
done <<LINES
$(sed -n '2,$p' "$script")
LINES
rc=0
(cd "$dir" && "$comsh" "$progid" "$@") >"$dir/out" 2>&1 || rc=$?
echo "rc=$rc" >>"$dir/out"
diff -u "$expected" "$dir/out"
