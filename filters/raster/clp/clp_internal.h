// Internals of the CLP (clipboard file) plug-in.
#pragma once

#include "flt_io.h"

#include <cstdint>
#include <vector>

namespace yx::clp {

constexpr uint32_t kFileId = 50000;
constexpr uint32_t kEntryBytes = 89;
constexpr uint32_t kCfText = 1;
constexpr uint32_t kCfDib = 8;

// The first usable directory entry.
struct Entry {
    uint32_t uFormat = 0;
    uint32_t uLength = 0;
    uint32_t uOffset = 0;
};

// 1, or -7 (short), -9 (no clipboard file, no usable entry, data outside the
// file).
int FindEntry(YFILE h, Entry &e);

// A DIB's header, checked.
struct Dib {
    uint32_t uHeaderSize = 0;
    int64_t nWidth = 0, nHeight = 0;
    int nBits = 0;
    uint32_t uCompression = 0;
    uint32_t uColorsUsed = 0;
    int nTableEntries = 0; // colour-table entries between header and rows
    int64_t nRows = 0;     // offset of the bottom row
};
// 1, or -7, -9.
int ReadDib(YFILE h, const Entry &e, Dib &d);

// The text of a text entry up to its first 0 byte: 1 or -1, -7.
int ReadText(YFILE h, const Entry &e, std::vector<char> &text);
// Longest line in characters and the number of lines.
void MeasureText(const std::vector<char> &text, int64_t &nLongest, int64_t &nLines);
// The screen font's average character width and height: 1, or 0.
int ScreenFontCell(int &nWidth, int &nHeight);
// Draws the text into a 1-bit image of the row bitmap's size and hands its
// rows to the callback.
int LoadText(FLTLOADPARAMS *p, const std::vector<char> &text);

} // namespace yx::clp
