// Pixel neighbourhoods of differential layers, shared by the encoder and the
// decoder: a high-resolution layer and the layer below it.
#pragma once

#include "jbg_tables.h"

#include <cstddef>
#include <cstdint>

namespace yx::jbg {

struct BitImage {
    const uint8_t *p = nullptr;
    uint32_t bpl = 0, w = 0, h = 0;
    // 0 left, right and above the image
    uint32_t At(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= static_cast<int64_t>(w) || y >= static_cast<int64_t>(h)) return 0;
        return (p[static_cast<size_t>(y) * bpl + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1u;
    }
};

struct DiffView {
    BitImage hi, lo;
    uint32_t top = 0;   // high-resolution lines above this one count as 0
    uint32_t loTop = 0; // low-resolution lines above this one count as 0
    uint32_t loEnd = 0; // end of the stripe's low-resolution lines

    uint32_t Hi(int64_t x, int64_t y) const { return y < static_cast<int64_t>(top) ? 0u : hi.At(x, y); }
    // below the stripe the low-resolution image repeats its last line
    uint32_t Lo(int64_t x, int64_t y) const {
        if (y < static_cast<int64_t>(loTop)) return 0;
        if (loEnd && y >= static_cast<int64_t>(loEnd)) y = loEnd - 1;
        return lo.At(x, y);
    }

    // Typical prediction: the pixel's value when the 3 x 3 low-resolution
    // neighbourhood of its block is uniform, else -1.
    int Typical(uint32_t x, uint32_t y) const {
        const int64_t i = x >> 1, j = y >> 1;
        const uint32_t c = Lo(i, j);
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx)
                if (Lo(i + dx, j + dy) != c) return -1;
        return static_cast<int>(c);
    }

    // Deterministic prediction: 0 or 1, or -1 when the pixel must be coded.
    int Deterministic(uint32_t x, uint32_t y) const {
        const int ph = static_cast<int>((y & 1) << 1 | (x & 1));
        const int64_t i = x >> 1, j = y >> 1;
        const int stop = kDpPos[ph];
        uint32_t idx = 0;
        for (int pos = 0; pos < stop; ++pos)
            if (Hi(2 * i - 1 + pos % 3, 2 * j - 1 + pos / 3)) idx |= RrBit(pos);
        idx |= Lo(i - 1, j - 1) << 2 | Lo(i, j - 1) << 1 | Lo(i - 1, j);
        const uint8_t t = DpTable(ph)[idx | Lo(i, j) << 12];
        return t < 2 ? t : -1;
    }

    // The context: phase in bits 11 (lower line of the block) and 10 (right
    // pixel), 2 x 2 low-resolution pixels, the high-resolution pixel two lines
    // up, three of the line above (the left one moves to tx when tx is set),
    // two to the left.
    uint32_t Context(uint32_t x, uint32_t y, uint32_t tx) const {
        const int64_t i = x >> 1, j = y >> 1, X = x, Y = y;
        const int64_t a = (x & 1) ? i : i - 1;
        const uint32_t lo4 = Lo(a, j) << 3 | Lo(a + 1, j) << 2 | Lo(a, j + 1) << 1 | Lo(a + 1, j + 1);
        const uint32_t up0 = tx ? Hi(X - tx, Y) : Hi(X - 1, Y - 1);
        return (y & 1) << 11 | (x & 1) << 10 | lo4 << 6 | Hi(X, Y - 2) << 5 | up0 << 4 | Hi(X, Y - 1) << 3 |
               Hi(X + 1, Y - 1) << 2 | Hi(X - 2, Y) << 1 | Hi(X - 1, Y);
    }
};

} // namespace yx::jbg
