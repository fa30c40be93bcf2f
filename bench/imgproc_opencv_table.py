#!/usr/bin/env python3
"""Runs imgproc_bench's OpenCV pairs pinned to one core, repeated with the
runs interleaved at random, and prints each pair's medians, their spread and
the ratio peer time / our time (above 1: we are faster), of the wall time
and of the thread's processor time (which a shared, loaded core disturbs
less).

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
    times, cpu = {}, {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        times.setdefault(b["run_name"].split("/")[0], []).append(b["real_time"])
        cpu.setdefault(b["run_name"].split("/")[0], []).append(b["cpu_time"])
    med = statistics.median

    def show(ms):
        return "%7.1f (%.1f-%.1f)" % (statistics.median(ms), min(ms), max(ms))

    print("%-16s %-22s %-22s %-9s %s" % ("pair", "ours ms med (min-max)", "peer ms med (min-max)", "peer/ours",
                                         "cpu: ours, peer ms, peer/ours"))
    for name in sorted(times):
        m = re.match(r"BM_Cv_(.*)_Ours$", name)
        if m:
            other = "BM_Cv_%s_OpenCV" % m.group(1)
            if other not in times:
                continue
            ours, peer = times[name], times[other]
            print("%-16s %-22s %-22s %-9s %.1f, %.1f, %.2fx" % (
                m.group(1), show(ours), show(peer), "%.2fx" % (med(peer) / med(ours)),
                med(cpu[name]), med(cpu[other]), med(cpu[other]) / med(cpu[name])))
    for kind in ("Gray8", "24bit"):
        r = "BM_Own_RowsOnly_" + kind
        if r in times:
            print("%-16s %-22s %-22s %-9s %.1f (rows read and written back, nothing computed)" % (
                "RowsOnly_" + kind, show(times[r]), "", "", med(cpu[r])))
    for kind in ("Gray8", "24bit"):
        d, m = "BM_Own_Despeckle_" + kind, "BM_Own_Median3_" + kind
        if d in times and m in times:
            print("%-16s %-22s %-22s %-9s %.1f, %.1f, %.2fx (despeckle / our 3x3 median, target <= 2)" % (
                "Despeckle_" + kind, show(times[d]), show(times[m]), "%.2fx" % (med(times[d]) / med(times[m])),
                med(cpu[d]), med(cpu[m]), med(cpu[d]) / med(cpu[m])))


if __name__ == "__main__":
    sys.exit(main())
