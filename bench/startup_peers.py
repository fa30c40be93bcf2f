#!/usr/bin/env python3
"""The fixed cost of a process: `yxconvert --info` of a 1 x 1 JPEG next to
`djpeg` of the same file, both pinned to one processor, in interleaved rounds.

For each side the table gives the median wall and processor time, the median
ratio of the rounds (djpeg time / ours, above 1: we are faster), the minor
page faults, the objects mapped, and the dynamic loader's own statistics
(LD_DEBUG=statistics: cycles at start-up, relocations, relative relocations;
"final" counts include what dlopen later adds, the plug-in).

    bench/startup_peers.py [--yx build/out/yxconvert] [--rounds 41] [--cpu N]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd, env=None):
    """(wall s, cpu s, minor faults) of one run with output thrown away."""
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(cmd))
    return wall, ru.ru_utime + ru.ru_stime, ru.ru_minflt


def loader_stats(cmd):
    """The loader's figures for the start-up and the final ones (after dlopen)."""
    env = dict(os.environ, LD_DEBUG="statistics")
    err = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env).stderr.decode()
    def first(pattern):
        m = re.search(pattern, err)
        return int(m.group(1)) if m else 0
    def last(pattern):
        found = re.findall(pattern, err)
        return int(found[-1]) if found else 0
    return {
        "cycles": first(r"total startup time in dynamic loader:\s+(\d+)"),
        "relocs": first(r"\s number of relocations:\s+(\d+)"),
        "relative": first(r"number of relative relocations:\s+(\d+)"),
        "final relocs": last(r"final number of relocations:\s+(\d+)"),
    }


def objects(cmd):
    """Shared objects the process maps, plug-ins loaded later included."""
    env = dict(os.environ, LD_DEBUG="files")
    err = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env).stderr.decode()
    return len(set(re.findall(r"calling init: (\S+)", err)))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--yx", default=os.path.join(HERE, "..", "build", "out", "yxconvert"))
    ap.add_argument("--rounds", type=int, default=41)
    ap.add_argument("--cpu", type=int, default=0, help="processor both sides are pinned to")
    a = ap.parse_args()
    yx = os.path.abspath(a.yx)
    if not os.access(yx, os.X_OK):
        sys.exit("no yxconvert at %s (build it, or give --yx)" % yx)
    # the children inherit the processor (a taskset in front would be timed
    # too, and a hook run before exec would count this interpreter's pages)
    os.sched_setaffinity(0, {a.cpu})
    with tempfile.TemporaryDirectory() as d:
        ppm, jpg = os.path.join(d, "one.ppm"), os.path.join(d, "one.jpg")
        with open(ppm, "wb") as f:
            f.write(b"P6\n1 1\n255\n\x80\x40\x20")
        subprocess.run(["cjpeg", "-outfile", jpg, ppm], check=True)
        sides = [("yxconvert --info", [yx, "--info", jpg]),
                 ("djpeg", ["djpeg", "-outfile", os.path.join(d, "out.ppm"), jpg])]
        for _, cmd in sides:  # the page cache and the loader's cache warm
            run(cmd)
        times = {n: [] for n, _ in sides}
        for r in range(a.rounds):
            order = sides if r % 2 == 0 else sides[::-1]
            for n, cmd in order:
                times[n].append(run(cmd))
        ratios = [p[0] / y[0] for y, p in zip(times[sides[0][0]], times[sides[1][0]])]
        print("%-18s %8s %8s %7s %7s %12s %8s %9s %9s" %
              ("program", "wall ms", "cpu ms", "faults", "objects", "ld cycles", "relocs", "relative", "final"))
        for n, cmd in sides:
            t = times[n]
            s = loader_stats(cmd)
            print("%-18s %8.2f %8.2f %7d %7d %12d %8d %9d %9d" %
                  (n, 1e3 * statistics.median(x[0] for x in t), 1e3 * statistics.median(x[1] for x in t),
                   statistics.median(x[2] for x in t), objects(cmd), s["cycles"], s["relocs"],
                   s["relative"], s["final relocs"]))
        print("ratio djpeg / yxconvert (median of rounds): %.2f (%.2f-%.2f); goal at least 0.5" %
              (statistics.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
