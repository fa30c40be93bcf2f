// Internals of the GEM bit-image plug-in: 1, 4 or 8 planes per scanline,
// run-length coded; 1 bits are ink (black) in single-plane files.
#pragma once

#include "flt_io.h"

#include <cstddef>
#include <cstdint>

namespace yx::img {

struct Header {
    int nHeaderWords = 8;
    int nPlanes = 1;
    int nPatternLength = 1;
    int nXResolution = 150;
    int nYResolution = 150;
    int nWidth = 0;
    int nHeight = 0;
    int64_t DataStart() const { return 2 * (nHeaderWords & 0xFF); }
};

// Reads and checks the header at offset 0: 1, -7 (fewer than 20 bytes) or -9.
int ReadHeader(flt::Reader &r, Header &hd);

// Micrometres per pixel to dots per inch (150 for 0) and back.
inline int MicronsToDpi(int um) { return um == 0 ? 150 : ((um / 2) + 25400) / um; }
inline int DpiToMicrons(int dpi) {
    if (dpi <= 0) dpi = 150;
    return ((dpi / 2) + 25400) / dpi;
}

// Codes one scanline of n bytes (already in file polarity) into out (at least
// 2 * n + 4 bytes); answers the coded length.
size_t EncodeScanline(const uint8_t *line, size_t n, uint8_t *out);

} // namespace yx::img
