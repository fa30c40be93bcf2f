// Internals of the WPG plug-in: the first bitmap record of a version 1
// WordPerfect graphics file, with the colour maps before it.
#pragma once

#include "flt_io.h"

#include <cstddef>
#include <cstdint>

namespace yx::wpg {

constexpr uint8_t kStartPicture = 0x0F;
constexpr uint8_t kEndPicture = 0x10;
constexpr uint8_t kColourMap = 0x0E;
constexpr uint8_t kBitmap1 = 0x0B;
constexpr uint8_t kBitmap2 = 0x14;

struct Image {
    int nWidth = 0;
    int nHeight = 0;
    int nDepth = 0;
    int nXResolution = 0;
    int nYResolution = 0;
    int nColours = 0;       // entries the colour maps filled (highest index + 1)
    uint8_t Map[256][3] = {}; // red, green, blue
};

// Walks the records to the first bitmap and reads its description; the
// reader is left at the bitmap's rows. 1, or -9.
int Scan(flt::Reader &r, Image &img, bool bColourMaps);

// Bytes of one raster row at the depth.
inline size_t RowBytes(int width, int depth) {
    return depth == 1 ? (static_cast<size_t>(width) + 7) / 8
           : depth == 4 ? (static_cast<size_t>(width) + 1) / 2
                        : static_cast<size_t>(width);
}

// Codes one row of n bytes into out (at least n + n / 125 + 2 bytes);
// answers the coded length.
size_t EncodeRow(const uint8_t *row, size_t n, uint8_t *out);

} // namespace yx::wpg
