// Runs of equal pixels in packed 1-bit rows (most significant bit first),
// a whole byte at a time: the mode decisions of the bi-level coders.
#pragma once

#include <algorithm>
#include <cstdint>

namespace yx::flt {

inline int BitAt(const uint8_t *row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Pixels of value c from x on, up to the width w.
inline int BitRun(const uint8_t *row, int x, int c, int w) {
    if (x >= w) return 0;
    const int start = x;
    const uint8_t flip = c ? 0xFF : 0x00;
    while (x < w) {
        const unsigned b = static_cast<uint8_t>((row[x >> 3] ^ flip) << (x & 7));
        if (b) {
            x += __builtin_clz(b << 24);
            break;
        }
        x = (x | 7) + 1;
    }
    return std::min(x, w) - start;
}

} // namespace yx::flt
