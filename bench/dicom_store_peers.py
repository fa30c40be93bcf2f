#!/usr/bin/env python3
"""C-STORE of many small files against dcmtk, in interleaved rounds.

Three pairs each round (the order alternates): storescu to storescp,
storescu to yxdicomscp (the receive pair) and yxdicomscu to storescp (the
send pair). Each provider runs for the whole measurement; each round starts
one user process per pair that sends every file. The table gives, per pair,
the median files per second with the lowest and highest round, the
provider's and the user's processor time per run, and the per-round ratios
(receive: storescp's time / yxdicomscp's; send: storescu's / yxdicomscu's;
above 1 we are faster) as median and spread.

    bench/dicom_store_peers.py [--out build/out] [--rounds 9] [--files 300]
                               [--provider-cpu N] [--user-cpu N]

The providers are pinned to --provider-cpu, the users to --user-cpu (taskset;
give both the same processor to measure them sharing one core, as
dicom_net_bench does). TCP_NODELAY is on for both sides. The sources are
CT objects of 128 x 150 16-bit samples (39 KB), written by this script.
"""
import argparse
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def element(group, elem, vr, value):
    """One explicit little endian element."""
    if isinstance(value, str):
        value = value.encode()
        if len(value) % 2:
            value += b"\0" if vr == "UI" else b" "
    if vr in ("OB", "OW", "UN", "SQ", "UT"):
        return struct.pack("<HH2sHI", group, elem, vr.encode(), 0, len(value)) + value
    return struct.pack("<HH2sH", group, elem, vr.encode(), len(value)) + value


def ct_file(path, uid, rows=150, columns=128):
    ct = "1.2.840.10008.5.1.4.1.1.2"
    root = "1.2.826.0.1.3680043.9.7777.21"
    meta = (element(2, 1, "OB", b"\0\1") + element(2, 2, "UI", ct) + element(2, 3, "UI", uid) +
            element(2, 0x10, "UI", "1.2.840.10008.1.2.1") + element(2, 0x12, "UI", "1.2.826.0.1.3680043.9.7777.9"))
    pixels = struct.pack("<%dH" % (rows * columns),
                         *[(i * 7 + i // columns * 3) & 0xFFF for i in range(rows * columns)])
    body = (element(8, 0x16, "UI", ct) + element(8, 0x18, "UI", uid) + element(0x10, 0x10, "PN", "Bench^Store") +
            element(0x20, 0xD, "UI", root + ".1") + element(0x20, 0xE, "UI", root + ".2") +
            element(0x28, 2, "US", struct.pack("<H", 1)) + element(0x28, 4, "CS", "MONOCHROME2") +
            element(0x28, 0x10, "US", struct.pack("<H", rows)) + element(0x28, 0x11, "US", struct.pack("<H", columns)) +
            element(0x28, 0x100, "US", struct.pack("<H", 16)) + element(0x28, 0x101, "US", struct.pack("<H", 12)) +
            element(0x28, 0x102, "US", struct.pack("<H", 11)) + element(0x28, 0x103, "US", struct.pack("<H", 0)) +
            element(0x7FE0, 0x10, "OW", pixels))
    with open(path, "wb") as f:
        f.write(b"\0" * 128 + b"DICM" + element(2, 0, "UL", struct.pack("<I", len(meta))) + meta + body)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_listening(port):
    for _ in range(250):
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            return True
        except OSError:
            time.sleep(0.02)
    return False


def cpu_of(pid):
    """Processor time of a running process so far, in seconds."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(HERE, "..", "build", "out"), help="folder of yxdicomscp and yxdicomscu")
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--files", type=int, default=300)
    ap.add_argument("--provider-cpu", default="1")
    ap.add_argument("--user-cpu", default="1")
    a = ap.parse_args()
    scp, scu = os.path.join(a.out, "yxdicomscp"), os.path.join(a.out, "yxdicomscu")
    for tool in (scp, scu):
        if not os.access(tool, os.X_OK):
            sys.exit(f"no {tool}: build yxdicomscp and yxdicomscu first")
    for tool in ("storescp", "storescu", "taskset"):
        if not shutil.which(tool):
            sys.exit(f"no {tool} (dcmtk, util-linux)")
    work = tempfile.mkdtemp(prefix="yx_store_peers_")
    env = dict(os.environ, TCP_NODELAY="1")
    providers = {}
    try:
        sources = []
        for i in range(a.files):
            sources.append(os.path.join(work, f"src{i}.dcm"))
            ct_file(sources[-1], f"1.2.826.0.1.3680043.9.7777.21.3.{i + 1}")
        for name in ("storescp", "yxdicomscp"):
            folder = os.path.join(work, name)
            os.mkdir(folder)
            port = free_port()
            cmd = (["storescp", "-aet", "BENCHSCP", "-od", folder, str(port)] if name == "storescp" else
                   [scp, str(port), folder, "--aet", "BENCHSCP"])
            p = subprocess.Popen(["taskset", "-c", a.provider_cpu] + cmd, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            providers[name] = (p, folder, port)
            if not wait_listening(port):
                sys.exit(f"{name} did not start")

        def run(user, provider):
            p, folder, port = providers[provider]
            cmd = (["storescu", "-aec", "BENCHSCP", "127.0.0.1", str(port)] if user == "storescu" else
                   [scu, "127.0.0.1", str(port), "store", "--aec", "BENCHSCP"]) + sources
            before = cpu_of(p.pid)
            t0 = time.perf_counter()
            u = subprocess.Popen(["taskset", "-c", a.user_cpu] + cmd, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(u.pid, 0)
            wall = time.perf_counter() - t0
            if status != 0:
                sys.exit(f"{user} to {provider} failed")
            stored = os.listdir(folder)
            if len(stored) != len(sources):
                sys.exit(f"{provider} stored {len(stored)} of {len(sources)} files")
            for n in stored:
                os.unlink(os.path.join(folder, n))
            return wall, cpu_of(p.pid) - before, usage.ru_utime + usage.ru_stime

        pairs = [("storescu", "storescp"), ("storescu", "yxdicomscp"), ("yxdicomscu", "storescp")]
        got = {pair: [] for pair in pairs}
        for r in range(a.rounds):
            for pair in (pairs if r % 2 == 0 else pairs[::-1]):
                got[pair].append(run(*pair))
        n = len(sources)
        print(f"{n} files of {os.path.getsize(sources[0]) // 1000} KB, {a.rounds} rounds, providers on cpu "
              f"{a.provider_cpu}, users on cpu {a.user_cpu}")
        print(f"{'pair':<26} {'files/s':>8} {'lowest..highest':>16} {'provider ms':>12} {'user ms':>8}")
        for pair in pairs:
            walls = [g[0] for g in got[pair]]
            print(f"{pair[0] + ' -> ' + pair[1]:<26} {n / statistics.median(walls):8.0f} "
                  f"{f'{n / max(walls):.0f}..{n / min(walls):.0f}':>16} "
                  f"{1000 * statistics.median(g[1] for g in got[pair]):12.0f} "
                  f"{1000 * statistics.median(g[2] for g in got[pair]):8.0f}")
        for label, ours, peer in (("receive (storescp / yxdicomscp)", pairs[1], pairs[0]),
                                  ("send (storescu / yxdicomscu)", pairs[2], pairs[0])):
            ratios = sorted(p[0] / o[0] for p, o in zip(got[peer], got[ours]))
            print(f"{label:<32} ratio median {statistics.median(ratios):.2f}, spread {ratios[0]:.2f}..{ratios[-1]:.2f}")
    finally:
        for p, _, _ in providers.values():
            p.terminate()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
