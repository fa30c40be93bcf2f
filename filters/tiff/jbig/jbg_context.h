// Context numbers of the lowest resolution layer, formed identically by the
// encoder and the decoder. Lines are packed from the most significant bit.
#pragma once

#include <cstdint>

namespace yx::jbg {

// 24 bits around byte j of a line: bytes j-1, j, j+1 (0 outside the line).
inline uint32_t Window(const uint8_t *line, uint32_t j, uint32_t bpl) {
    uint32_t w = static_cast<uint32_t>(line[j]) << 8;
    if (j) w |= static_cast<uint32_t>(line[j - 1]) << 16;
    if (j + 1 < bpl) w |= line[j + 1];
    return w;
}

// Bits of the current line before byte j's pixel i: bytes j-1 and j.
inline uint32_t Before(const uint8_t *line, uint32_t j) {
    return (j ? static_cast<uint32_t>(line[j - 1]) << 8 : 0u) | line[j];
}

// Pixels x .. x+63 of a line of bpl bytes, the first in the most significant
// bit; 0 past the line's end.
inline uint64_t Bits64(const uint8_t *line, uint32_t x, uint32_t bpl) {
    const uint32_t j = x >> 3, s = x & 7;
    uint64_t v = 0;
    for (uint32_t k = 0; k < 8; ++k) v = (v << 8) | (j + k < bpl ? line[j + k] : 0u);
    if (s) v = (v << s) | ((j + 8 < bpl ? line[j + 8] : 0u) >> (8 - s));
    return v;
}

// Whether every pixel of byte j has context 0 while the byte's own pixels
// are 0 (adaptive pixel in its default place): the windows of the lines above
// and the bits before the byte (Before of a 0 byte) that the templates reach.
inline bool QuietContext3(uint32_t w2, uint32_t w1, uint32_t h0) {
    return (w2 & 0x1FF80u) == 0 && (w1 & 0x3FFC0u) == 0 && (h0 & 0x300u) == 0;
}
inline bool QuietContext2(uint32_t w1, uint32_t h0) { return (w1 & 0x7FFC0u) == 0 && (h0 & 0xF00u) == 0; }

inline uint32_t PixelAt(const uint8_t *line, int64_t x) {
    return x < 0 ? 0u : (line[x >> 3] >> (7 - (x & 7))) & 1u;
}

// Three-line template: line y-2 at x-1..x+1, line y-1 at x-2..x+2 (x+2 is
// the adaptive pixel), line y at x-2, x-1. w2, w1 windows of the lines above,
// h0 the current line's bits (Before), i the pixel within its byte, at the
// adaptive pixel when tx is not 0.
inline uint32_t Context3(uint32_t w2, uint32_t w1, uint32_t h0, int i, uint32_t tx, uint32_t at) {
    uint32_t cx = ((w2 >> (14 - i)) & 7u) << 7 | ((h0 >> (8 - i)) & 3u);
    const uint32_t up = (w1 >> (13 - i)) & 0x1Fu;
    return cx | (tx ? ((up & 0x1Eu) | at) << 2 : up << 2);
}

// Two-line template: line y-1 at x-3..x+2 (x+2 adaptive), line y at x-4..x-1.
inline uint32_t Context2(uint32_t w1, uint32_t h0, int i, uint32_t tx, uint32_t at) {
    const uint32_t up = (w1 >> (13 - i)) & 0x3Fu;
    return (tx ? ((up & 0x3Eu) | at) << 4 : up << 4) | ((h0 >> (8 - i)) & 0xFu);
}

} // namespace yx::jbg
