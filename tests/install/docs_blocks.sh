#!/usr/bin/env bash
# docs_blocks.sh PREFIX WORK PAGE...: runs the code blocks of each page the
# way a reader would, against the installed tree in PREFIX, in a scratch
# folder of its own under WORK:
#   ```c or ```python whose first line is a comment naming a file
#       (/* name.c ...  or  # name.py ...) is saved as that file;
#   ```sh is run with bash -e, in page order, after the files before it;
#   any other block (```text, ```cmake, ```console) is only shown.
# The blocks see YX_PREFIX, PATH with PREFIX/bin first, PKG_CONFIG_PATH, and
# YX_REGISTRY_DIR and a scratch home (HOME, the XDG folders, TMPDIR) in the
# page's folder, so the tools they start touch nothing of the user's.
set -euo pipefail
prefix=$1 work=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }
libdir=$(dirname "$(find "$prefix" -name yxfile.pc -print -quit)")
[ -n "$libdir" ] || fail "no yxfile.pc under $prefix"
pages=0 blocks=0
for page in "$@"; do
  name=$(basename "$page" .md)
  dir=$work/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  # split the page into numbered blocks: kind, then the text
  awk -v dir="$dir" '
    /^```[a-z]*$/ && !inside { inside = 1; kind = substr($0, 4); n++; file = sprintf("%s/block%03d.%s", dir, n, kind == "" ? "text" : kind); printf "" > file; next }
    /^```$/ && inside { inside = 0; close(file); next }
    inside { print >> file }
  ' "$page"
  for block in "$dir"/block*; do
    [ -e "$block" ] || continue
    kind=${block##*.}
    case $kind in
      c | python)
        first=$(head -n 1 "$block")
        file=$(printf '%s\n' "$first" | sed -n 's|^/\* \([A-Za-z0-9_.-]*\.c\)[: ].*|\1|p; s|^# \([A-Za-z0-9_.-]*\.py\)[: ].*|\1|p')
        [ -n "$file" ] || fail "$page: a $kind block whose first line names no file: $first"
        cp "$block" "$dir/$file"
        ;;
      sh)
        blocks=$((blocks + 1))
        mkdir -p "$dir/home"
        if ! (cd "$dir" && env YX_PREFIX="$prefix" PATH="$prefix/bin:$PATH" \
               PKG_CONFIG_PATH="$libdir" YX_REGISTRY_DIR="$dir/registry" \
               HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/config" XDG_CACHE_HOME="$dir/home/cache" \
               TMPDIR="$dir/home" bash -e "$block" >"$block.log" 2>&1); then
          echo "---- $page, block $(basename "$block"):" >&2
          cat "$block" >&2
          echo "---- its output:" >&2
          cat "$block.log" >&2
          fail "$page: a shell block failed"
        fi
        ;;
    esac
  done
  pages=$((pages + 1))
done
echo "docs: $blocks shell block(s) of $pages page(s) ran"
