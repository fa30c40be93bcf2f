#!/usr/bin/env python3
"""Writes the selection network of the 5x5 median (imgproc/src/median5_network.h).

The 25 inputs come as five columns each sorted already (the column sorts are
shared by neighbouring windows). Each row of ranks is sorted, which leaves 13
candidates: 6 inputs are below 13 others and 6 above 13 others, so the median
is the 7th of the 13. Those are selected by Batcher's merge sort of 16 with
constant pads, and every exchange that cannot reach the answer is dropped.
The result is checked on every 0-1 input with sorted columns (the 0-1
principle covers selection networks).
"""
import itertools
import sys

N = 5
SORT5 = [(0, 1), (3, 4), (2, 4), (2, 3), (1, 4), (0, 3), (0, 2), (1, 3), (1, 2)]
LO, HI = "lo", "hi"


def batcher(n):
    """Batcher's odd-even merge sort for n a power of two: list of pairs."""
    out = []
    p = 1
    while p < n:
        k = p
        while k >= 1:
            for j in range(k % p, n - k, 2 * k):
                for i in range(min(k, n - j - k)):
                    if (i + j) // (2 * p) == (i + j + k) // (2 * p):
                        out.append((i + j, i + j + k))
            k //= 2
        p *= 2
    return out


def closure(le):
    n = len(le)
    for k in range(n):
        for i in range(n):
            if le[i][k]:
                row = le[k]
                li = le[i]
                for j in range(n):
                    if row[j]:
                        li[j] = True


def build(order):
    """The network for one placement of the candidates on Batcher's inputs.
    Known order between wires (columns sorted, then what each exchange
    teaches) turns exchanges whose outcome is known into nothing or a swap."""
    n = N * N
    le = [[i == j for j in range(n)] for i in range(n)]
    for c in range(N):
        for r in range(N - 1):
            le[r * N + c][(r + 1) * N + c] = True
    closure(le)
    ops = []

    def exchange(x, y):
        """x takes the minimum, y the maximum; returns (x, y) wires or a swap."""
        if le[x][y]:
            return x, y
        if le[y][x]:
            return y, x
        ops.append((x, y))
        ox = [le[z][x] for z in range(n)], [le[x][z] for z in range(n)]
        oy = [le[z][y] for z in range(n)], [le[y][z] for z in range(n)]
        for z in range(n):
            if z in (x, y):
                continue
            below_x, above_x = ox[0][z], ox[1][z]
            below_y, above_y = oy[0][z], oy[1][z]
            le[z][x] = below_x and below_y
            le[z][y] = below_x or below_y
            le[x][z] = above_x or above_y
            le[y][z] = above_x and above_y
        le[x][y] = True
        le[y][x] = False
        closure(le)
        return x, y

    w = lambda r, c: r * N + c
    for r in range(N):
        row = [w(r, c) for c in range(N)]
        for a, b in SORT5:
            lo, hi = exchange(row[a], row[b])
            row[a], row[b] = lo, hi
        for c in range(N):
            assert row[c] is not None
        # the wires of row r in rank order
        ranks = row
        for c in range(N):
            pass
        globals().setdefault("_rows", {})[r] = ranks
    rows = globals()["_rows"]
    cand = [rows[R - 1][C - 1] for R in range(1, 6) for C in range(1, 6)
            if R * C <= 13 and (6 - R) * (6 - C) <= 13]
    assert len(cand) == 13
    cand = [cand[i] for i in order]
    # 16 logical wires: 13 candidates, one low pad, two high pads; the median
    # is then logical position 6 + 1
    logical = cand + [LO, HI, HI]
    for a, b in batcher(16):
        x, y = logical[a], logical[b]
        if x == LO or y == HI:
            continue
        if x == HI or y == LO:
            logical[a], logical[b] = y, x
            continue
        logical[a], logical[b] = exchange(x, y)
    target = logical[7]
    # prune backwards
    need = {target}
    kept = []
    for a, b in reversed(ops):
        na, nb = a in need, b in need
        if not na and not nb:
            continue
        kept.append((a, b, na, nb))
        need |= {a, b}
    kept.reverse()
    return kept, target


def cost(kept):
    return sum(2 if k[2] and k[3] else 1 for k in kept)


def run(kept, target, v):
    v = list(v)
    for a, b, na, nb in kept:
        lo, hi = min(v[a], v[b]), max(v[a], v[b])
        v[a], v[b] = lo, hi
    return v[target]


def check(kept, target):
    cols = [tuple([0] * (N - k) + [1] * k) for k in range(N + 1)]
    for choice in itertools.product(cols, repeat=N):
        v = [choice[c][r] for r in range(N) for c in range(N)]
        if run(kept, target, v) != sorted(v)[12]:
            return False
    return True


def main():
    import random
    rng = random.Random(1)
    best = None
    for trial in range(int(sys.argv[1]) if len(sys.argv) > 1 else 300):
        order = list(range(13))
        if trial:
            rng.shuffle(order)
        kept, target = build(order)
        if best is None or cost(kept) < cost(best[0]):
            best = (kept, target)
    kept, target = best
    assert check(kept, target)
    full = sum(1 for k in kept if k[2] and k[3])
    half = len(kept) - full
    lines = ["// Generated by imgproc/tools/median_network.py: the median of 25 inputs",
             "// w0..w24 (row-major, each column already sorted), %d exchanges and %d" % (full, half),
             "// single minima or maxima; the answer is left in w%d." % target,
             "#define YX_MEDIAN5_NETWORK(Sort, Min, Max) \\"]
    body = []
    for a, b, na, nb in kept:
        if na and nb:
            body.append("    Sort(w%d, w%d);" % (a, b))
        elif na:
            body.append("    w%d = Min(w%d, w%d);" % (a, a, b))
        else:
            body.append("    w%d = Max(w%d, w%d);" % (b, a, b))
    lines += [s + " \\" for s in body]
    lines.append("    static_assert(true)")
    lines.append("#define YX_MEDIAN5_RESULT w%d" % target)
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
