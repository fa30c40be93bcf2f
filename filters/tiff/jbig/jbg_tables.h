// Resolution reduction and deterministic prediction of differential layers.
#pragma once

#include <cstdint>

namespace yx::jbg {

// The low-resolution pixel (i, j) for its 12-pixel index: the 3 x 3
// high-resolution pixels around (2i, 2j), row by row from the top left in bits
// 11 to 3, then the low-resolution pixels above-left, above and left in bits
// 2 to 0.
extern const uint8_t kResReduce[4096];

// Bit of the 3 x 3 block position (0 = top left, 8 = bottom right).
constexpr uint32_t RrBit(int pos) { return 1u << (11 - pos); }

// Deterministic prediction of the high-resolution pixel at block position
// 4, 5, 7 or 8 (phase 0 to 3: upper-left, upper-right, lower-left,
// lower-right pixel of its 2 x 2 block). Index: the reduction index with the
// pixel and every later position cleared, plus the low-resolution pixel
// itself in bit 12. 0 or 1: the only value the reduction allows; 2: either.
const uint8_t *DpTable(int phase);

constexpr int kDpPos[4] = {4, 5, 7, 8};

} // namespace yx::jbg
