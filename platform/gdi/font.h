// Text internals shared by the GDI code: the built-in fixed-pitch bitmap
// face and glyph outlines for paths.
#pragma once

#include <yx/yxplatform.h>

#include <cstdint>
#include <vector>

namespace yx::plat {

constexpr int kFixedFontWidth = 8, kFixedFontHeight = 16, kFixedFontAscent = 14;
constexpr int kFixedFontFirst = 0x20, kFixedFontLast = 0xFF;

// Glyphs of codes 0x20-0xFF, 16 rows of 8 pixels each (fixed_font_data.cpp).
extern const uint8_t kFixedFontGlyphs[224][16];

struct Dc;

// Point kinds of a path, GDI's PT_ values.
constexpr BYTE kPathClose = 1, kPathLine = 2, kPathBezier = 4, kPathMove = 6;

// Appends the glyph outlines of text drawn at logical (x, y) with the DC's
// font, alignment and transform, as path points in device coordinates: a
// move starts each contour, lines, Beziers as three points each, and
// kPathClose or'ed into each contour's last point. dx: optional logical
// advances, one per character. Caller holds dc.mu. False when the DC's font
// is the built-in bitmap face (it has no outlines) or the input is bad.
bool TextOutlines(const Dc &dc, int x, int y, const WCHAR *text, int n, const INT *dx, std::vector<POINT> &points,
                  std::vector<BYTE> &types);

// The logical font selected into a DC (the stock font's when none is).
// Caller holds dc.mu.
LOGFONTA SelectedLogFont(const Dc &dc);

} // namespace yx::plat
