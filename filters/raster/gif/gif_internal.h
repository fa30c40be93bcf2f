// Internals of the GIF plug-in: the file's blocks, the parse state kept in
// the engine's page context between calls, and the page walkers.
#pragma once

#include "flt_io.h"

#include <cstdint>

namespace yx::gif {

constexpr uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
constexpr uint8_t kLabelControl = 0xF9, kLabelText = 0x01, kLabelApp = 0xFF, kLabelComment = 0xFE;

// File information flags this plug-in sets.
constexpr uint32_t kInfoInterlaced = 0x1, kInfoGlobalPalette = 0x8, kInfoBackground = 0x10;

// Parse state: plain data, made zeroed with Y_OsAllocInit and freed by the
// engine with Y_OsFree.
struct ParseState {
    int32_t nPageKind;        // 1 plain text, 0 image
    uint8_t Header[13];
    uint8_t Descriptor[9];    // of the current page (the text grid for text)
    uint8_t TextHeader[12];
    RGBQUAD Global[256];      // blue, green, red, 0
    int32_t bLooping;
    uint8_t Loop[3];
    int32_t nPage;            // the current page's number
    int64_t nFirstStart, nStart, nAfterDescriptor, nControl, nFirstControl, nAfterPage;
};

// Global table entries of the header (0 without a table).
inline int GlobalEntries(const uint8_t *header) { return (header[10] & 0x80) ? 2 << (header[10] & 7) : 0; }

// Finds page nPage (the last one when there are fewer) from the state's
// position: 1, -1, -7 or -9. A state that is new (nPage 0, no header) is read
// from the file's start. *pnTotal gets the page count when the trailer was
// reached.
int FindPage(flt::Reader &r, ParseState &st, int nPage, int *pnTotal);

// Skips data sub-blocks up to and including the terminator: 1 or -7.
int SkipSubBlocks(flt::Reader &r);

// A page for editing: from its first block (extensions before it included)
// through the zero block of its image data.
struct PageSpan {
    int64_t nStart = 0, nEnd = 0; // nEnd: the position behind the zero block
};

// Walks an existing file's image pages for editing: answers the page count
// and, when nPage names a page (-1 the last), its span in *pSpan; the
// trailer's position (or that of the 0x00 taken as one) in *pnTrailer.
// 1, -7 or -9.
int WalkForEdit(flt::Reader &r, int nPage, PageSpan *pSpan, bool *pFound, int *pnCount, int64_t *pnTrailer);

} // namespace yx::gif

namespace yx::gif {

// Packs n palette indices (one per byte) into a row of bits (1..8) per
// pixel, first pixel in the top bits; the rest of the last byte is cleared.
void PackIndices(const uint8_t *src, uint8_t *dst, uint32_t n, int bits);

} // namespace yx::gif
