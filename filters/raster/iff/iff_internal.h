// Internals of the IFF plug-in: interleaved bitmaps (ILBM) in a single FORM
// or as the pages of a CAT, ByteRun1 rows, HAM pictures as 24-bit colour.
#pragma once

#include "flt_io.h"

#include <cstddef>
#include <cstdint>

namespace yx::iff {

constexpr int kMaxReadSize = 64000;
constexpr int kMaxWriteSize = 65535;
constexpr int kCatWithoutForms = -144;
constexpr int kPacketCut = -37;
constexpr int kNoPacketData = -15;

inline bool Is(const uint8_t *p, const char *id) {
    return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3];
}
// Chunk sizes are padded to even.
inline int64_t Padded(uint32_t size) { return int64_t{size} + (size & 1); }

// One form described (what a load needs of it).
struct Form {
    int nFormat = FILE_IFF_ILBM;
    int nWidth = 0;
    int nHeight = 0;
    int nPlanes = 0;
    int nMasking = 0;
    int nCompression = 0;
    int nBits = 0;           // delivered: 24 for HAM, else the planes
    int nOrder = ORDER_RGB;  // ORDER_BGR for 24 planes, ORDER_GRAY without a colour map
    bool bHam = false;
    size_t nPlaneRow = 0;    // bytes of one plane's row
    size_t nRowBytes = 0;    // bytes of one interleaved row, mask plane included
    int64_t nBody = 0, nBodySize = 0;
    int64_t nCmap = -1, nCmapSize = 0;
    int nPage = 1;           // the form described
    int nPages = 1;
    char szCompression[20] = {};
};

// Finds the wanted page (1-based; 0 the first, negative or past the end the
// last) and describes its form: 1 or a status.
int Locate(flt::Reader &r, int nWantedPage, Form &f);

// The ILBM forms of a CAT: offsets and sizes (whole chunk, header included)
// in order; at most nMax are stored, the count is returned (or a status).
struct FormSpan {
    int64_t nOffset;
    int64_t nSize;
};
int ListForms(YFILE h, FormSpan *pSpans, int nMax, int64_t *pFileSize);

// Codes one interleaved row of n bytes (n >= 1) as ByteRun1 into out (at
// least n + n / 127 + 2 bytes); answers the coded length.
size_t EncodeRow(const uint8_t *s, size_t n, uint8_t *out);

} // namespace yx::iff
