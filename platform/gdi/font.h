// The built-in fixed-pitch bitmap face every font draws with.
#pragma once

#include <cstdint>

namespace yx::plat {

constexpr int kFixedFontWidth = 8, kFixedFontHeight = 16, kFixedFontAscent = 14;
constexpr int kFixedFontFirst = 0x20, kFixedFontLast = 0xFF;

// Glyphs of codes 0x20-0xFF, 16 rows of 8 pixels each (fixed_font_data.cpp).
extern const uint8_t kFixedFontGlyphs[224][16];

} // namespace yx::plat
