// Bit order of a byte reversed (bit 7 <-> bit 0, 6 <-> 1, ...): for formats
// that store the leftmost pixel in the least significant bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace yx::flt {

inline constexpr std::array<uint8_t, 256> kBitReverse = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1u << b)) r |= 0x80u >> b;
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}();

inline void ReverseBits(uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = kBitReverse[p[i]];
}

} // namespace yx::flt
