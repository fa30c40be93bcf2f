#!/usr/bin/env python3
"""Runs imgproc_bench's OpenCV pairs pinned to one core, repeated with the
runs interleaved at random, and prints each pair's medians, their spread and
the ratio peer time / our time (above 1: we are faster).

usage: imgproc_opencv_table.py BENCH_BINARY [--cpu N] [--reps N] [--filter RE]
"""
import argparse
import json
import re
import statistics
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("--cpu", type=int, default=5)
    ap.add_argument("--reps", type=int, default=9)
    ap.add_argument("--filter", default="BM_Cv_|BM_Own_")
    a = ap.parse_args()
    cmd = ["taskset", "-c", str(a.cpu), a.bench, "--benchmark_filter=" + a.filter,
           "--benchmark_repetitions=%d" % a.reps, "--benchmark_enable_random_interleaving=true",
           "--benchmark_format=json", "--benchmark_min_time=0.2"]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        times.setdefault(b["run_name"].split("/")[0], []).append(b["real_time"])

    def show(ms):
        return "%7.1f (%.1f-%.1f)" % (statistics.median(ms), min(ms), max(ms))

    print("%-16s %-22s %-22s %s" % ("pair", "ours ms med (min-max)", "peer ms med (min-max)", "peer/ours"))
    for name in sorted(times):
        m = re.match(r"BM_Cv_(.*)_Ours$", name)
        if m:
            peer = times.get("BM_Cv_%s_OpenCV" % m.group(1))
            if not peer:
                continue
            ours = times[name]
            print("%-16s %-22s %-22s %.2fx" % (m.group(1), show(ours), show(peer),
                                              statistics.median(peer) / statistics.median(ours)))
    for kind in ("Gray8", "24bit"):
        d, m = times.get("BM_Own_Despeckle_" + kind), times.get("BM_Own_Median3_" + kind)
        if d and m:
            print("%-16s %-22s %-22s %.2fx our median 3x3 (target <= 2)" % (
                "Despeckle_" + kind, show(d), show(m), statistics.median(d) / statistics.median(m)))


if __name__ == "__main__":
    sys.exit(main())
