// Internals of the Sun raster plug-in.
#pragma once

#include "flt_io.h"

#include <cstdint>

namespace yx::ras {

constexpr uint8_t kMagic[4] = {0x59, 0xA6, 0x6A, 0x95};
constexpr int kHeaderBytes = 32;

enum Type { kOld = 0, kStandard = 1, kEncoded = 2, kRgb = 3, kTiff = 4, kIff = 5 };
enum MapType { kNoMap = 0, kRgbMap = 1, kRawMap = 2 };

// Raster bytes of one row at a file depth, without the even padding; 0 for a
// depth the format does not have.
inline uint64_t RasterRowBytes(uint64_t w, int depth) {
    switch (depth) {
    case 1: return (w + 7) / 8;
    case 4: return (w + 1) / 2;
    case 8: return w;
    case 24: return 3 * w;
    case 32: return 4 * w;
    default: return 0;
    }
}

} // namespace yx::ras
