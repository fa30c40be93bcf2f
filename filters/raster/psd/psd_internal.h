// Internals of the PSD plug-in.
#pragma once

#include "flt_io.h"

#include <cstdint>

namespace yx::psd {

enum Mode { kBitmap = 0, kGray = 1, kIndexed = 2, kRgb = 3, kCmyk = 4 };
constexpr int kErrSubType = -12;

// What the sections of the file say, checked: the merged image's layout.
struct Image {
    int nFileChannels = 0; // as stored: the byte-count table covers them all
    int nChannels = 0;     // read: at most 4 (5 for CMYK)
    int64_t nWidth = 0, nHeight = 0;
    int nDepth = 0; // bits per channel sample
    int nMode = 0;
    int nBits = 0;  // bits per pixel delivered
    bool bHasRes = false;
    int32_t nXRes = 0, nYRes = 0;
    int64_t nColourData = 0; // offset of the colour mode data
    int nCompression = 0;
    int64_t nImageData = 0; // first byte after the compression field
    uint64_t RowBytes() const { return (static_cast<uint64_t>(nDepth) * static_cast<uint64_t>(nWidth) + 7) / 8; }
    // Channels that reach a delivered pixel.
    int UsedChannels() const;
};

// Reads the header and walks the sections: 1, or -4, -7, -9, -11, -12.
int ReadImage(flt::Reader &r, Image &img);

} // namespace yx::psd
