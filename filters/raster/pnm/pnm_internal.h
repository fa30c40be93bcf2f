// Internals of the PNM plug-in (PBM, PGM, PPM as text or binary, and PAM).
#pragma once

#include "flt_io.h"

#include <cstdint>

namespace yx::pnm {

// What the header of a file says, checked.
struct Header {
    int nType = 0;          // magic digit 1..7
    int64_t nWidth = 0;
    int64_t nHeight = 0;
    uint32_t uMaxVal = 1;
    int nDepth = 1;         // samples per pixel in the file
    int nBits = 1;          // bits per pixel delivered
    int nFormat = 0;
    int64_t nHeaderLength = 0; // where the raster begins
    bool Binary() const { return nType >= 4; }
    bool Wide() const { return uMaxVal > 255; }
};

// Reads and checks the header: 1, or -7 (too short), -9, -11, -12.
int ParseHeader(flt::Reader &r, Header &hd);

// Bytes of one file row of a binary raster.
uint64_t FileRowBytes(const Header &hd);

} // namespace yx::pnm
