#!/usr/bin/env bash
# One timed run of giflib, netpbm and ImageMagick (one thread) on the files
# that gif_bench made (run it first): decoding and encoding the 1600 x 1200
# 8-bit picture and the 100-frame animation.
set -euo pipefail
. "$(dirname "$0")/peers_lib.sh"
D=${YX_BENCH_DIR:-/tmp}/yx_gif_bench
[ -f "$D/big.gif" ] || { echo "run build/out/gif_bench first" >&2; exit 1; }
t "giflib gif2rgb: decode big.gif" gif2rgb -1 -o "$work/big.rgb" "$D/big.gif"
t "netpbm giftopnm: decode big.gif" sh -c "giftopnm '$D/big.gif' > '$work/big.ppm'"
t "ImageMagick: decode big.gif" convert "$D/big.gif" "$work/im_big.ppm"
t "netpbm pamtogif: encode big (palette known)" sh -c "pamtogif '$D/big.ppm' > '$work/pam.gif'"
t "giflib gif2rgb -s: encode big (quantises too)" gif2rgb -1 -c 8 -s 1600 1200 -o "$work/gl.gif" "$D/big.rgb"
t "ImageMagick: encode big.ppm (256 colours)" convert "$D/big.ppm" "$work/im.gif"
t "ImageMagick: encode big.gif decoded (no quantising)" convert "$D/big.gif" "$work/im2.gif"
t "netpbm giftopnm -image=all: decode anim (100)" sh -c "giftopnm -image=all '$D/anim.gif' > '$work/anim.ppm'"
t "ImageMagick: decode anim (100 frames)" convert "$D/anim.gif" "$work/im_anim_%03d.ppm"
t "ImageMagick: re-encode anim (100 frames)" convert "$D/anim.gif" "$work/im_anim.gif"
t "gifsicle: rewrite anim (100 frames)" gifsicle -o "$work/sicle.gif" "$D/anim.gif"
