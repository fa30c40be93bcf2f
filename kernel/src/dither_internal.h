// The dithering session record and its row loops (shared by dither.cpp and
// dither_rows.cpp only).
#pragma once

#include "kernel_internal.h"

#include <cstdint>

namespace yx::kernel::dither {

// Palette kinds: 0 own match table, 1 caller's match table, 2-10 the fixed
// palettes whose index follows from the colour by bit arithmetic.
enum PaletteKind : int {
    kKindMatch = 0,
    kKindUserMatch = 1,
    kKind2Colour = 2,
    kKind4Gray = 3,
    kKind8Colour = 4,
    kKind16Colour = 5,
    kKind32Colour = 6,
    kKind64Colour = 7,
    kKind128Colour = 8,
    kKind256Colour = 9,
    kKindCube = 10,
};

constexpr int kMaxErrorRows = 3; // rows below the current one (Stevenson-Arce)
constexpr int kErrorPad = 3;     // cells left and right of the row for lost contributions

struct Session {
    uint32_t uRowCounter;
    uint32_t uColors;
    RGBQUAD srcPalette[256];
    RGBQUAD tgtPalette[256];
    uint32_t *pMatch; // 32768 entries, own or the caller's, or null
    bool bOwnMatch;
    int nSrcBits;
    int nMethod;
    int nKind;
    int nOutBits;
    int nErrorRows; // rows below the current one that collect error
    int nWidth;
    int nOrder;
    // Error accumulators: rows 0 (current) .. nErrorRows, each (width + 2 pad)
    // cells of red, green, blue interleaved; pErr[i] points at column 0.
    int32_t *pErrBlock;
    int32_t *pErr[kMaxErrorRows + 1];
    RGBQUAD usable[256]; // blue, green, red, palette index
    uint32_t uUsable;
    int nGrayBits;
    uint32_t uGrayMask;
    int nGrayShift;
    // Ordered methods: per matrix cell the offset added to each channel (or
    // the raw threshold for kinds 2 and 5).
    int16_t ordered[64];
    // Row scratch made once per session: the decoded colours and the indices.
    uint8_t *pRgb;
    uint8_t *pIndex;
};

// Decodes one source row (the bitmap's format) into red, green, blue bytes.
void DecodeRow(const Session &s, const struct_YORL_Bitmap *pBitmap, const uint8_t *pIn, uint8_t *pRgb);
// Chooses the palette index of every pixel (method and kind of the session).
void DitherRow(Session &s, const uint8_t *pRgb, uint8_t *pIndex);
// Writes indices into a packed row, most significant bits first.
void PackIndices(const uint8_t *pIndex, int nWidth, int nBits, uint8_t *pOut);
// Index for a colour through the session's match table (kinds 0 and 1).
uint8_t MatchIndex(Session &s, int r, int g, int b);

} // namespace yx::kernel::dither
