#!/usr/bin/env python3
"""Luma PSNR at equal bit rate: yxmpegenc against ffmpeg's mpeg2video.

Every source is made by ffmpeg as PPM frames at 25 frames a second; both
encoders code the same frames.  Rates are the bits really spent; PSNR is
ffmpeg's psnr filter on the luma of the decoded stream:
  - "own": against the encoder's own luma input (ours: its RGB to Y
    conversion, FCC weights and 219/256 scale; ffmpeg: swscale's BT.601),
  - "601": against swscale's BT.601 luma of the frames (common reference).
ffmpeg's figures are brought to our exact rate by interpolating PSNR over
log(rate) between two runs (its rate control lands near, not on, a rate).

  bench/mpeg_psnr_peers.py [--build DIR] [--vary] [--frames N] [--jobs J]

--vary adds the one-thing-at-a-time table on ffmpeg's side (and ours as
MPEG-1: progressive, linear quantiser).
"""
import argparse
import concurrent.futures as cf
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

FPS = 25
SIZES = [(352, 288), (720, 576)]
RATES = {(352, 288): [600000, 1500000], (720, 576): [2500000, 6000000]}
SWEEP = (0.45, 1.0, 2.2)  # ffmpeg's targets, times the rate ours spent


def sources(w, h, plasma):
    return {
        "testsrc": f"testsrc=size={w}x{h}:rate={FPS}",
        "mandelbrot": f"mandelbrot=size={w}x{h}:rate={FPS}",
        "bars-pan": f"smptebars=size={w + 200}x{h + 100}:rate={FPS},"
                    f"crop={w}:{h}:x='mod(n*5\\,200)':y='mod(n*2\\,100)'",
        "life": f"life=size={w // 4}x{h // 4}:rate={FPS}:seed=1:mold=10:ratio=0.1:death_color=#402010:"
                f"life_color=#c0d0a0,scale={w}:{h}:flags=bicubic",
        "plasma-zoom": f"movie={plasma}:loop=0,setpts=N/{FPS}/TB,zoompan=z='1+0.004*on':d=1:"
                       f"x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':s={w}x{h}:fps={FPS}",
    }


def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise RuntimeError(" ".join(cmd) + "\n" + r.stderr[-2000:])
    return r.stderr


def psnr_y(stream, ref_gray, w, h):
    # decode to bare luma first: the psnr filter then pairs frames by count,
    # with no timestamps and no range conversion in between
    dec = stream + ".gray"
    if not os.path.exists(dec):
        run(["ffmpeg", "-v", "error", "-y", "-i", stream, "-vf", "extractplanes=y", "-fps_mode", "passthrough",
             "-f", "rawvideo", dec])
    raw = ["-f", "rawvideo", "-pix_fmt", "gray", "-s", f"{w}x{h}", "-i"]
    err = run(["ffmpeg", "-hide_banner", "-nostats"] + raw + [dec] + raw + [ref_gray] +
              ["-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"])
    if os.path.getsize(dec) != os.path.getsize(ref_gray):
        raise RuntimeError(f"{stream}: decoded frame count differs from the source")
    m = re.search(r"PSNR y:([0-9.inf]+)", err)
    return float(m.group(1))


def kbps(stream, frames):
    return os.path.getsize(stream) * 8 * FPS / frames / 1000.0


class Clip:
    def __init__(self, root, name, expr, w, h, frames):
        self.name, self.w, self.h, self.frames = name, w, h, frames
        self.dir = os.path.join(root, f"{name}-{w}")
        os.makedirs(self.dir)
        self.pattern = os.path.join(self.dir, "f%03d.ppm")
        run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", expr, "-frames:v", str(frames), "-pix_fmt", "rgb24",
             "-f", "image2", self.pattern])
        self.ppms = sorted(os.path.join(self.dir, f) for f in os.listdir(self.dir))
        inp = ["ffmpeg", "-v", "error", "-framerate", str(FPS), "-i", self.pattern]
        self.ref601 = os.path.join(self.dir, "ref601.gray")
        run(inp + ["-vf", "format=yuv420p,extractplanes=y", "-f", "rawvideo", self.ref601])
        self.refown = {}
        for mpeg, (kr, kg, kb) in ((2, (0.30, 0.59, 0.11)), (1, (0.299, 0.587, 0.114))):
            y = f"trunc(219/256*({kr}*r(X\\,Y)+{kg}*g(X\\,Y)+{kb}*b(X\\,Y))+16.5)"
            out = os.path.join(self.dir, f"refm{mpeg}.gray")
            run(inp + ["-vf", f"format=gbrp,geq=r='{y}':g=0:b=0,extractplanes=r", "-f", "rawvideo", out])
            self.refown[mpeg] = out

    def ours(self, tool, rate, mpeg=2):
        out = os.path.join(self.dir, f"ours-m{mpeg}-{rate}.m{mpeg}v")
        run([tool, "-q", f"-{mpeg}", "-r", "3", "-b", str(rate), "-o", out] + self.ppms)
        return (kbps(out, self.frames), psnr_y(out, self.refown[mpeg], self.w, self.h),
                psnr_y(out, self.ref601, self.w, self.h))

    def ffmpeg(self, tag, rate, args):
        out = os.path.join(self.dir, "ff-" + re.sub(r"[^a-z0-9]+", "_", tag) + f"-{rate}.m2v")
        run(["ffmpeg", "-v", "error", "-y", "-framerate", str(FPS), "-i", self.pattern, "-pix_fmt", "yuv420p",
             "-threads", "1", "-c:v", "mpeg2video"] + (["-b:v", str(rate)] if rate else []) + args + [out])
        return kbps(out, self.frames), psnr_y(out, self.ref601, self.w, self.h)


def at_rate(points, kb):
    """PSNR at rate kb, linear in log(rate) between the nearest points on
    either side; (value, exact) with exact False when kb is outside them."""
    pts = sorted(dict(points).items())
    lo = [p for p in pts if p[0] <= kb]
    hi = [p for p in pts if p[0] >= kb]
    if not lo or not hi:
        return (hi[0] if hi else lo[-1])[1], False
    lo, hi = lo[-1], hi[0]
    if hi[0] == lo[0]:
        return lo[1], True
    t = (math.log(kb) - math.log(lo[0])) / (math.log(hi[0]) - math.log(lo[0]))
    return lo[1] + t * (hi[1] - lo[1]), True


SC_OFF = ["-sc_threshold", "1000000000"]
GOP = ["-g", "15", "-bf", "2", "-b_strategy", "0"] + SC_OFF
# ffmpeg with the stream tools ours uses: interlaced DCT and motion, non-linear
# quantiser, intra VLC table, a window near ours (EPZS: ffmpeg has no full
# search)
CLOSE = GOP + ["-flags", "+ildct+ilme", "-vf", "setfield=tff", "-non_linear_quant", "1", "-qmax", "28",
               "-intra_vlc", "1", "-me_range", "11"]

QSCALES = (2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 31)
VARY = [  # (label, args): one change each against "gop"
    ("gop + mbd rd", GOP + ["-mbd", "rd"]),
    ("gop + trellis", GOP + ["-trellis", "1"]),
    ("gop + mbd rd + trellis", GOP + ["-mbd", "rd", "-trellis", "1"]),
    ("gop + me_range 11", GOP + ["-me_range", "11"]),
    ("gop + motion_est zero", GOP + ["-motion_est", "zero"]),
    ("gop + ildct+ilme", GOP + ["-flags", "+ildct+ilme", "-vf", "setfield=tff"]),
    ("gop + nonlinear q", GOP + ["-non_linear_quant", "1", "-qmax", "28", "-intra_vlc", "1"]),
    ("gop + vbv 112x16 kbit, 15 Mbit/s", GOP + ["-bufsize", "1835008", "-maxrate", "15000000"]),
    ("gop + aq (spatial 0.3)", GOP + ["-scplx_mask", "0.3"]),
    ("gop + b_strategy 1", ["-g", "15", "-bf", "2", "-b_strategy", "1"] + SC_OFF),
    ("gop + scene change on", ["-g", "15", "-bf", "2", "-b_strategy", "0"]),
]


def fmt(v):
    return f"{v[0]:6.2f}{' ' if v[1] else '?'}"


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--frames", type=int, default=50)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--vary", action="store_true")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    tool = os.path.join(a.build, "out", "yxmpegenc")
    if not os.access(tool, os.X_OK) or not shutil.which("ffmpeg") or not shutil.which("convert"):
        print("needs ffmpeg, ImageMagick and a build with out/yxmpegenc (--build DIR)", file=sys.stderr)
        return 2
    root = tempfile.mkdtemp(prefix="mpeg_psnr_")
    pool = cf.ThreadPoolExecutor(a.jobs)
    configs = [("default", []), ("gop", GOP), ("close", CLOSE)]
    if a.vary:
        configs += [(label, args) for label, args in VARY]
    try:
        plasma = os.path.join(root, "plasma.png")
        run(["convert", "-size", "1000x800", "-seed", "7", "plasma:fractal", "-blur", "0x1", plasma])
        clips = list(pool.map(lambda s: Clip(root, s[0], s[1], s[2], s[3], a.frames),
                              [(n, e, w, h) for (w, h) in SIZES for n, e in sources(w, h, plasma).items()]))
        cases = [(c, rate) for c in clips for rate in RATES[(c.w, c.h)]]
        ours = {k: pool.submit(k[0].ours, tool, k[1]) for k in cases}
        ours1 = {k: pool.submit(k[0].ours, tool, k[1], 1) for k in cases} if a.vary else {}
        ours = {k: f.result() for k, f in ours.items()}
        ours1 = {k: f.result() for k, f in ours1.items()}
        sweep = {}
        for (c, rate) in cases:
            for tag, args in configs:
                for f in SWEEP:
                    r = int(ours[(c, rate)][0] * 1000 * f)
                    sweep[(c, rate, tag, f)] = pool.submit(c.ffmpeg, tag, r, args)
        fixed = {}
        if a.vary:  # fixed quantiser: an RD curve over qscale
            for c in clips:
                for q in QSCALES:
                    fixed[(c, q)] = pool.submit(c.ffmpeg, f"q{q}", 0, GOP + ["-qscale:v", str(q)])
        sweep = {k: f.result() for k, f in sweep.items()}
        fixed = {k: f.result() for k, f in fixed.items()}
    finally:
        pool.shutdown()
        if not a.keep:
            shutil.rmtree(root, ignore_errors=True)

    def ff(c, rate, tag):
        return at_rate([sweep[(c, rate, tag, f)] for f in SWEEP], ours[(c, rate)][0])

    print(f"{a.frames} frames at {FPS} fps; ours: MPEG-2 defaults (GOP 15, 2 B frames, TM5) at 25 fps; "
          "kbit/s really spent; luma PSNR dB;")
    print("ffmpeg columns interpolated to our exact rate over runs at 0.45, 1 and 2.2 times it "
          "('?' = outside them, nearest run)")
    hdr = (f"{'source':<11} {'size':>7} {'target':>6} | {'ours kb':>7} {'own':>6} {'601':>6} | "
           f"{'ff dflt':>7} {'gop':>7} {'close':>7} | {'gap dflt':>8} {'gap gop':>7} {'gap close':>9} {'gop-601':>7}")
    print(hdr)
    print("-" * len(hdr))
    gaps = {"default": [], "gop": [], "close": []}
    for (c, rate) in cases:
        kb, own, p601 = ours[(c, rate)]
        v = {t: ff(c, rate, t) for t in gaps}
        for t in gaps:
            if v[t][1]:
                gaps[t].append(v[t][0] - own)
        print(f"{c.name:<11} {c.w:>3}x{c.h:<3} {rate // 1000:>6} | {kb:7.0f} {own:6.2f} {p601:6.2f} | "
              f"{fmt(v['default'])} {fmt(v['gop'])} {fmt(v['close'])} | "
              f"{v['default'][0] - own:8.2f} {v['gop'][0] - own:7.2f} {v['close'][0] - own:9.2f} "
              f"{v['gop'][0] - p601:7.2f}")
    print("gaps: ffmpeg minus ours, each against its own luma input; mean over the rows without '?': " +
          ", ".join(f"{t} {sum(g) / max(len(g), 1):.2f} dB ({len(g)})" for t, g in gaps.items()))

    if a.vary:
        print()
        print("one change at a time: dB over ffmpeg 'gop' at our rate, mean / min / max over the exact rows")
        rows = [("ours as MPEG-1 (progressive, linear q)", None)] + [(l, l) for l, _ in VARY] + \
               [("gop, fixed qscale (no rate control)", "fixed")]
        for label, key in rows:
            d = []
            for (c, rate) in cases:
                kb = ours[(c, rate)][0]
                base = ff(c, rate, "gop")
                if key is None:
                    # same target: compare at rates within 3 %, own references
                    kb1, own1, _ = ours1[(c, rate)]
                    if abs(kb1 / kb - 1) < 0.03:
                        d.append(own1 - ours[(c, rate)][1])
                    continue
                v = ff(c, rate, key) if key != "fixed" else at_rate([fixed[(c, q)] for q in QSCALES], kb)
                if v[1] and base[1]:
                    d.append(v[0] - base[0])
            if d:
                print(f"  {label:<40} {sum(d) / len(d):6.2f} {min(d):6.2f} {max(d):6.2f}  ({len(d)} rows)")
            else:
                print(f"  {label:<40} no exact rows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
