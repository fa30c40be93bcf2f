// Inner loops of colour regions (region_color_rows.cpp).
#pragma once

#include <cstdint>

namespace yx::disp {

// member[x] = 1 when the three bytes of pixel x (24 bits, in stored order)
// each lie in [lo[c], lo[c] + span[c]] (unsigned, modulo 256), else 0.
void MarkChannelBox24(const uint8_t *row, int width, const uint8_t lo[3], const uint8_t span[3], uint8_t *member);

} // namespace yx::disp
