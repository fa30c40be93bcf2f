// The run-length writers of several formats cut a row the same way and differ
// only in how they write a packet: runs of two or more equal bytes (at most
// nMaxRun), the bytes between them as literal stretches (at most nMaxLiteral).
#pragma once

#include <cstddef>
#include <cstdint>

namespace yx::flt {

template <class Literal, class Run>
void SplitRuns(const uint8_t *row, size_t n, size_t nMaxRun, size_t nMaxLiteral, Literal &&literal, Run &&run) {
    size_t litStart = 0, lit = 0;
    for (size_t p = 0; p < n;) {
        size_t r = 0;
        while (r + 1 < nMaxRun && p + r + 1 < n && row[p + r + 1] == row[p]) ++r;
        if (r == 0) {
            if (lit == nMaxLiteral) {
                literal(row + litStart, lit);
                lit = 0;
            }
            if (!lit) litStart = p;
            ++lit;
            ++p;
            continue;
        }
        if (lit) {
            literal(row + litStart, lit);
            lit = 0;
        }
        run(row[p], r + 1);
        p += r + 1;
    }
    if (lit) literal(row + litStart, lit);
}

} // namespace yx::flt
