#!/usr/bin/env python3
"""Whole-process conversions: yxconvert next to the peer that does the same
job, on the same input, one thread each, in interleaved rounds.

For every pair, each round runs both programs once (which goes first
alternates), and the ratio peer time / yxconvert time of that round is kept;
the table shows the median of those ratios (above 1: yxconvert is faster),
the same for processor time (user + system, steadier on a busy machine),
the median wall times and the peak resident memory of each side, and the
peak of yxconvert against the size of the decoded image.

    bench/whole_process_peers.py [--yx build/out/yxconvert] [--rounds 9] [--cpu N]
                                 [--dir DIR] [--only SUBSTRING] [--keep]

--cpu N pins both sides to processor N (taskset); the spread column is the
lowest and highest ratio of the rounds.

The inputs are made once in DIR ($YX_BENCH_DIR/yx_whole_process_bench, else
/dev/shm/...) with ImageMagick, libjpeg-turbo, libtiff, netpbm and jbigkit.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd, stdout_path=None, env=None, rss_file=None):
    """Runs cmd; returns (wall seconds, cpu seconds, peak RSS in KiB).

    The peak comes from GNU time around the command: a child forked from
    this interpreter would count the interpreter's own pages until exec."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        t0 = time.perf_counter()
        p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss_file] + cmd, stdout=out,
                             stderr=subprocess.PIPE, env=env)
        _, status, ru = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t0
    finally:
        if stdout_path:
            out.close()
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("failed (%d): %s\n%s" % (code, " ".join(cmd), err))
    with open(rss_file) as f:
        rss = int(f.read().split()[-1])
    return wall, ru.ru_utime + ru.ru_stime, rss


def sh(cmd):
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_inputs(d):
    """The inputs, made once (a file that exists is kept)."""
    def have(name):
        return os.path.exists(os.path.join(d, name))

    steps = [
        # smooth shading with edges, then a little grain for the JPEG and raw files
        ("smooth.ppm", "convert -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 -depth 8 smooth.ppm"),
        ("photo.ppm", "convert smooth.ppm -attenuate 0.25 +noise Gaussian -depth 8 photo.ppm"),
        ("photo.jpg", "cjpeg -quality 85 -sample 2x2 -outfile photo.jpg photo.ppm"),
        ("prog.jpg", "cjpeg -quality 85 -sample 2x2 -progressive -outfile prog.jpg photo.ppm"),
        ("lzw.tif", "pnmtotiff smooth.ppm > rgb.tif && tiffcp -c lzw rgb.tif lzw.tif && rm rgb.tif"),
        ("pal.gif", "convert smooth.ppm -resize 2000x1500 -colors 256 pal.gif"),
        ("page.pbm", "for i in $(seq 1 60); do echo \"Line $i of a page of text set in the built-in face: "
                     "the quick brown fox jumps over the lazy dog 0123456789\"; done | pbmtext -builtin fixed "
                     "| pamenlarge 3 | pamcut -width 2480 -height 3508 -pad "
                     "| pnmpad -white -width 2480 -height 3508 | pamtopnm > page.pbm"),
        ("page.tif", "pnmtotiff page.pbm > p.tif && tiffcp -c none p.tif page.tif && rm p.tif"),
        ("g4.tif", "tiffcp -c g4 page.tif g4.tif"),
        ("page.jbg", "pbmtojbg -q page.pbm page.jbg"),
        ("photo.bmp", "ppmtobmp photo.ppm > photo.bmp"),
        # start-up: a picture of one pixel costs only what the process pays to begin
        ("one.ppm", "printf 'P6\\n1 1\\n255\\n\\200\\200\\200' > one.ppm"),
        ("one.jpg", "cjpeg -outfile one.jpg one.ppm"),
    ]
    for name, cmd in steps:
        if not have(name):
            print("making", name, file=sys.stderr)
            sh("cd '%s' && %s" % (d, cmd))


def pairs(yx, d, o):
    """(label, yxconvert command, peer name, peer command, peer stdout file, decoded bytes)."""
    P = lambda n: os.path.join(d, n)
    O = lambda n: os.path.join(o, n)
    rgb = 4000 * 3000 * 3
    page = (2480 + 7) // 8 * 3508
    return [
        ("1x1 start-up (--info)", [yx, "--info", P("one.ppm")],
         "djpeg 1x1 JPEG", ["djpeg", "-outfile", O("p1.ppm"), P("one.jpg")], None, 3),
        ("4000x3000 q85 JPEG -> PPM", [yx, P("photo.jpg"), O("y.ppm")],
         "djpeg", ["djpeg", "-outfile", O("p.ppm"), P("photo.jpg")], None, rgb),
        ("same, progressive", [yx, P("prog.jpg"), O("y.ppm")],
         "djpeg", ["djpeg", "-outfile", O("p.ppm"), P("prog.jpg")], None, rgb),
        # djpeg smooths the chroma by default; ours repeats it, as -nosmooth does
        ("4000x3000 q85 JPEG, like", [yx, P("photo.jpg"), O("y.ppm")],
         "djpeg -nosmooth", ["djpeg", "-nosmooth", "-outfile", O("p.ppm"), P("photo.jpg")], None, rgb),
        ("progressive, like", [yx, P("prog.jpg"), O("y.ppm")],
         "djpeg -nosmooth", ["djpeg", "-nosmooth", "-outfile", O("p.ppm"), P("prog.jpg")], None, rgb),
        ("PPM -> JPEG q85 4:2:0", [yx, P("photo.ppm"), O("y.jpg"), "--format", "21", "--quality", "15"],
         "cjpeg -quality 85", ["cjpeg", "-quality", "85", "-sample", "2x2", "-outfile", O("p.jpg"), P("photo.ppm")],
         None, rgb),
        ("24-bit LZW TIFF -> PPM", [yx, P("lzw.tif"), O("y.ppm")],
         "tiffcp -c none", ["tiffcp", "-c", "none", P("lzw.tif"), O("p.tif")], None, rgb),
        ("256-colour GIF -> PPM", [yx, P("pal.gif"), O("y.ppm")],
         "giftopnm", ["giftopnm", P("pal.gif")], O("p.ppm"), 2000 * 1500),
        ("A4 300 dpi G4 page decode", [yx, P("g4.tif"), O("y.pbm")],
         "tiffcp -c none", ["tiffcp", "-c", "none", P("g4.tif"), O("p.tif")], None, page),
        ("A4 300 dpi G4 page encode", [yx, P("page.tif"), O("y.tif"), "--format", "29"],
         "tiffcp -c g4", ["tiffcp", "-c", "g4", P("page.tif"), O("p.tif")], None, page),
        ("A4 page JBIG decode", [yx, P("page.jbg"), O("y.pbm")],
         "jbgtopbm", ["jbgtopbm", P("page.jbg"), O("p.pbm")], None, page),
        ("A4 page JBIG encode", [yx, P("page.pbm"), O("y.jbg")],
         "pbmtojbg -q", ["pbmtojbg", "-q", P("page.pbm"), O("p.jbg")], None, page),
        ("BMP load+save", [yx, P("photo.bmp"), O("y.bmp")],
         "vips copy", ["vips", "copy", P("photo.bmp"), O("p.bmp")], None, rgb),
        ("PPM load+save", [yx, P("photo.ppm"), O("y.ppm")],
         "vips copy", ["vips", "copy", P("photo.ppm"), O("p.ppm")], None, rgb),
    ]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--yx", default=os.path.join(HERE, "..", "build", "out", "yxconvert"))
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--dir", default=os.path.join(os.environ.get("YX_BENCH_DIR", "/dev/shm"),
                                                  "yx_whole_process_bench"))
    ap.add_argument("--only", default="", help="run the pairs whose label holds this text")
    ap.add_argument("--keep", action="store_true", help="keep the last outputs in DIR/out")
    ap.add_argument("--cpu", type=int, default=None, help="pin both sides to this processor (taskset)")
    a = ap.parse_args()
    yx = os.path.abspath(a.yx)
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("missing /usr/bin/time (package time)")
    if not os.access(yx, os.X_OK):
        sys.exit("no yxconvert at %s (build it, or give --yx)" % yx)
    for tool in ("convert", "cjpeg", "djpeg", "tiffcp", "pnmtotiff", "giftopnm", "pbmtext", "pbmtojbg",
                 "jbgtopbm", "ppmtobmp", "vips"):
        if not shutil.which(tool):
            sys.exit("missing tool: %s (scripts/setup installs it)" % tool)
    os.makedirs(a.dir, exist_ok=True)
    make_inputs(a.dir)
    outdir = os.path.join(a.dir, "out")
    os.makedirs(outdir, exist_ok=True)

    rss = os.path.join(outdir, "rss.txt")
    env = dict(os.environ, VIPS_CONCURRENCY="1", MAGICK_THREAD_LIMIT="1", OMP_NUM_THREADS="1")
    print("%-28s %-18s %7s %11s %7s %9s %9s %9s %9s %7s" %
          ("conversion", "peer", "ratio", "spread", "cpu", "yx ms", "peer ms", "yx MiB", "peer MiB", "rss/img"))
    pin = ["taskset", "-c", str(a.cpu)] if a.cpu is not None else []
    for label, ycmd, pname, pcmd, pout, decoded in pairs(yx, a.dir, outdir):
        if a.only and a.only.lower() not in label.lower():
            continue
        ycmd, pcmd = pin + ycmd, pin + pcmd
        ratios, cpu, yt, pt, yr, pr = [], [], [], [], [], []
        run(ycmd, env=env, rss_file=rss)  # warm the page cache and the loader
        run(pcmd, pout, env=env, rss_file=rss)
        for r in range(a.rounds):
            if r % 2 == 0:
                y = run(ycmd, env=env, rss_file=rss)
                p = run(pcmd, pout, env=env, rss_file=rss)
            else:
                p = run(pcmd, pout, env=env, rss_file=rss)
                y = run(ycmd, env=env, rss_file=rss)
            ratios.append(p[0] / y[0])
            cpu.append(p[1] / max(y[1], 1e-4))
            yt.append(y[0])
            pt.append(p[0])
            yr.append(y[2])
            pr.append(p[2])
        ymax = max(yr)
        print("%-28s %-18s %7.2f %5.2f-%-5.2f %7.2f %9.1f %9.1f %9.1f %9.1f %7.2f" %
              (label, pname, statistics.median(ratios), min(ratios), max(ratios), statistics.median(cpu), 1e3 * statistics.median(yt), 1e3 * statistics.median(pt),
               ymax / 1024, max(pr) / 1024, ymax * 1024 / decoded), flush=True)
    if not a.keep:
        shutil.rmtree(outdir, ignore_errors=True)


if __name__ == "__main__":
    main()
