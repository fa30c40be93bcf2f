// Internals of the BMP, ICO and CUR plug-in.
#pragma once

#include "flt_io.h"

#include <cstdint>

namespace yx::bmp {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// What the headers of one image say, checked.
struct Image {
    int nFormat = 0;
    int64_t nWidth = 0;
    int64_t nHeight = 0; // positive
    bool bTopDown = false;
    int nBits = 0;
    uint32_t uCompression = kRgb; // normalised: kRle8 at 8 bits, kRle4 at 4 bits
    bool b565 = false;            // 16-bit bit fields 5-6-5
    bool bHasXRes = false, bHasYRes = false;
    int32_t nXRes = 0, nYRes = 0; // dots per inch
    int64_t nPaletteOffset = 0;
    int nPaletteEntries = 0; // entries to read
    int nPaletteEntrySize = 4;
    int64_t nDataOffset = 0;
    bool bIcon = false;
    int nPage = 1, nPages = 1;
};

// Reads and checks the headers of the file (the page of an icon or cursor
// file): 1, or -4, -7, -9, -11, -15.
int ParseImage(flt::Reader &r, int nPage, Image &img);

// The display library's table as the kernel hands it out; empty slots null.
YorlDispatchTable FetchDisplayTable();

constexpr int kRgnSetNot = 6;
using SetRgnFromMaskProc = int (*)(struct_YORL_Bitmap *, RGNXFORM *, struct_YORL_Bitmap *, int);
using CreateMaskProc = int (*)(struct_YORL_Bitmap *, struct_YORL_Bitmap *);

// Run-length encoding of one row into out (room for 2 * n + 16 bytes): the
// bytes written.
size_t EncodeRle8(const uint8_t *row, size_t n, uint8_t *out);
size_t EncodeRle4(const uint8_t *row, size_t nBytes, uint8_t *out);

} // namespace yx::bmp
