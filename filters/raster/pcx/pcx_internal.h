// Internals of the PCX and DCX plug-in.
#pragma once

#include "flt_io.h"

#include <cstdint>

namespace yx::pcx {

constexpr uint32_t kDcxId = 0x3ADE68B1u;
constexpr int kMaxPages = 1023;
constexpr uint32_t kDirectoryBytes = 4100;
constexpr uint32_t kHeaderBytes = 128;

// The directory block at offset 0: page offsets of a DCX file (without the
// identifier the file is one PCX page at 0 and the list stays empty).
struct Directory {
    bool bDcx = false;
    int nCount = 0;              // offsets before the first zero, at most 1023
    uint32_t uOffsets[kMaxPages + 1] = {};
};

// Reads the block (a file shorter than 4100 bytes reads what it has): 1, or
// -7 when not even 4 bytes could be read.
int ReadDirectory(YFILE h, Directory &d);
// Writes the identifier, the offsets and the zero that ends them at 0.
int WriteDirectory(YFILE h, const Directory &d);

// One page of the file: where its header starts and where its data end.
struct Page {
    int nNumber = 1;
    int64_t nOffset = 0;
    int64_t nEnd = 0;
};
// The page the walk lands on (page numbers clamp to 1..1023; beyond the count
// the last page): 1, or -9 for a DCX file without pages.
int FindPage(const Directory &d, int nWanted, int64_t nFileSize, Page &page);

// The 128-byte header, checked.
struct Header {
    int nVersion = 0;
    int nBitsPerPlane = 0;
    int nPlanes = 0;
    int64_t nWidth = 0, nHeight = 0;
    int nXRes = 0, nYRes = 0;
    uint8_t Palette16[48] = {};
    uint32_t uBytesPerLine = 0;
    int nPaletteInfo = 0;
    int nDepth = 0; // bits a pixel of the delivered rows: 1, 2, 4, 8 or 24
    int nRawDepth = 0; // bits per plane x planes as the file says
};
// 1; 0 when the bytes are not a PCX header; -9 for a depth or layout that is
// not read, or sizes that do not fit together.
int ParseHeader(const uint8_t *b, Header &h);

// Finds the page, reads and checks its header, and checks that its data can
// hold the image at the best run-length ratio: 1, or a status (0 when the
// bytes are no PCX header).
int ReadPage(YFILE h, int nWanted, Directory &d, Page &page, Header &hd);

} // namespace yx::pcx
