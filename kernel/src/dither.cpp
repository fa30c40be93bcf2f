// Dithering sessions: rows of a bitmap, in its own format, to packed palette
// indices of a target palette of at most 256 colours.
#include "dither_internal.h"
#include "export_guard.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace yx::kernel::dither {
namespace {

// Reduces bitmap rows to palette indices of 1 to 8 bits, with all working state in a Session
// attached to the bitmap. Y_StartDitheringExt checks the request, chooses between a fixed
// palette's rule and a match table, and prepares the buffers. Y_DitherLine decodes a row, dithers
// it and packs the indices; Y_StopDithering frees the session. Error rows live in the session from
// one line to the next, so the rows of an image belong in order between one start and one stop.
constexpr uint8_t kOrderedMatrix[64] = {
    0,   128, 32,  160, 8,   136, 40,  168, //
    192, 64,  224, 96,  200, 72,  232, 104, //
    48,  176, 16,  144, 56,  184, 24,  152, //
    236, 112, 208, 80,  244, 120, 216, 88,  //
    12,  140, 44,  172, 4,   132, 36,  164, //
    204, 76,  232, 108, 196, 68,  228, 100, //
    60,  188, 28,  156, 52,  180, 20,  148, //
    248, 124, 220, 92,  240, 116, 212, 84,
};

constexpr uint8_t kClusteredMatrix[64] = {
    112, 40,  72,  104, 144, 176, 208, 136, //
    88,  8,   16,  48,  192, 232, 240, 168, //
    56,  24,  0,   80,  160, 224, 248, 200, //
    96,  64,  32,  120, 128, 216, 184, 152, //
    148, 180, 212, 140, 116, 44,  76,  108, //
    196, 236, 244, 172, 92,  12,  20,  52,  //
    164, 228, 252, 204, 60,  28,  4,   84,  //
    132, 220, 188, 156, 100, 68,  36,  124,
};

// Error rows below the current one by method (0 for the others).
constexpr int kRowsBelow[9] = {0, 1, 2, 1, 2, 3, 2, 0, 0};

// The colour range of a count: bits of the fixed palette of that range.
int RangeBits(uint32_t uColors) {
    // Finds the smallest width, at least 1, whose indices cover the count: 2 colours give 1, 3
    // give 2, 17 give 5 and 256 give 8.
    int bits = 1;
    while ((1u << bits) < uColors)
        ++bits;
    return bits;
}

inline uint32_t Key15(int r, int g, int b) {
    return MatchKey15(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b));
}

bool SameEntries(const RGBQUAD *a, const RGBQUAD *b, uint32_t n) {
    // All four bytes count, so a palette with the same colours but a different rgbReserved is not
    // taken for the fixed one.
    return std::memcmp(a, b, n * sizeof(RGBQUAD)) == 0;
}

void FreeSession(Session *s) {
    if (!s)
        return;
    // A half-built session can be freed too, because calloc left its unset pointers null. A match
    // table passed in by the caller is not freed.
    if (s->bOwnMatch)
        std::free(s->pMatch);
    std::free(s->pErrBlock);
    std::free(s->pRgb);
    std::free(s->pIndex);
    std::free(s);
}

// Offsets of the ordered methods by kind (kinds 2 and 5 compare against the
// raw threshold instead).
void BuildOrderedTable(Session &s) {
    const uint8_t *m = s.nMethod == 8 ? kClusteredMatrix : kOrderedMatrix;
    int k = 0;
    switch (s.nKind) {
    case kKind2Colour:
    case kKind16Colour: k = 0; break;
    case kKind4Gray: k = 2; break;
    case kKind8Colour: k = 3; break;
    case kKind32Colour: k = 5; break;
    case kKind64Colour: k = 6; break;
    case kKind128Colour: k = 7; break;
    case kKind256Colour: k = 8; break;
    case kKindCube: k = 6; break;
    // The match kinds have no fixed rule, so their spread follows the output depth, which the
    // start limits to 1 to 8.
    default: k = s.nOutBits; break;
    }
    // Dividing by k narrows the spread and subtracting 128 / k centres it near zero: for k = 6,
    // threshold 0 becomes -21 and 248 becomes 41 - 21 = 20.
    for (int i = 0; i < 64; ++i)
        s.ordered[i] = static_cast<int16_t>(k == 0 ? m[i] : m[i] / k - 128 / k);
}

} // namespace

// Needs s.pMatch, which only the match kinds have. An entry holds a position plus 1, so 0 means
// not resolved yet, and a colour once found is not searched again.
uint8_t MatchIndex(Session &s, int r, int g, int b) {
    const uint32_t key = Key15(r, g, b);
    uint32_t e = s.pMatch[key];
    if (e == 0) {
        // The low three bits are dropped so that the answer does not depend on which of the
        // colours sharing an entry comes first.
        const int p = Y_FindPaletteIndex(s.usable, static_cast<int>(s.uUsable), r & 0xF8, g & 0xF8, b & 0xF8);
        if (p < 0)
            return 0; // no usable entry: nothing to resolve
        e = static_cast<uint32_t>(p) + 1;
        s.pMatch[key] = e;
    }
    const uint32_t pos = e - 1;
    // The usable list leaves entries out, so a position in it is not a palette index; rgbReserved
    // carries the real index.
    if (pos < s.uUsable)
        return s.usable[pos].rgbReserved;
    // A caller's table made for another palette, or no usable entries: stay
    // inside the target palette.
    return static_cast<uint8_t>(pos < s.uColors ? pos : 0);
}

} // namespace yx::kernel::dither

using namespace yx::kernel;
using namespace yx::kernel::dither;

YX_API int Y_StartDitheringExt(struct_YORL_Bitmap *pBitmap, const RGBQUAD *pPalette, uint32_t uColors,
                               int nOutBitsPerPixel, uint32_t *pUserMatchTable) try {
    if (!pBitmap)
        return YX_ERR_PARAMETER;
    // The zeroed memory matters: the counts start at 0, and FreeSession can run from each error
    // exit below.
    auto *s = static_cast<Session *>(std::calloc(1, sizeof(Session)));
    if (!s)
        return YX_ERR_NO_MEMORY;
    const int bits = pBitmap->nBitsPerPixel;
    const bool depthOk = (bits >= 1 && bits <= 8) || bits == 12 || bits == 16 || bits == 24 || bits == 32 ||
                         bits == 48 || bits == 64;
    // Output widths outside 1-8 would write nothing and leave the ordered
    // offsets undefined: refused.
    if (!depthOk || uColors == 0 || uColors > 256 || nOutBitsPerPixel < 1 || nOutBitsPerPixel > 8 ||
        pBitmap->nWidth < 1 || pBitmap->nDitheringMethod < 0 || pBitmap->nDitheringMethod > 8) {
        FreeSession(s);
        return YX_ERR_PARAMETER;
    }
    s->uColors = uColors;
    s->nSrcBits = bits;
    s->nOutBits = nOutBitsPerPixel;
    s->nMethod = pBitmap->nDitheringMethod;
    s->nWidth = pBitmap->nWidth;
    s->nOrder = pBitmap->nOrder;

    // Palette kind by the colour range.
    const int rangeBits = RangeBits(uColors);
    const RGBQUAD *pFixed = Y_IntGetFixedPalette(rangeBits);
    const RGBQUAD *pTarget = pPalette ? pPalette : pFixed;
    // The table stays the caller's. Entries already filled are kept and newly met colours are
    // written into it.
    if (pUserMatchTable) {
        s->nKind = kKindUserMatch;
        s->pMatch = pUserMatchTable;
    } else {
        s->nKind = -1;
        // Only the first uColors entries are compared: 10 colours equal to the start of the 4-bit
        // fixed palette get kind 5.
        if (pFixed && SameEntries(pTarget, pFixed, uColors)) {
            s->nKind = rangeBits + 1; // 1 bit: kind 2 ... 8 bits: kind 9
        } else if (rangeBits == 8) {
            const RGBQUAD *pCube = CubePalette();
            if (SameEntries(pTarget, pCube, uColors)) {
                s->nKind = kKindCube;
                // The entries copied past the given count further down must come from the cube,
                // whose rule now applies.
                pFixed = pCube;
            }
        }
        if (s->nKind < 0) {
            s->nKind = kKindMatch;
            // One entry for each 15-bit colour, all 0 and so unresolved.
            s->pMatch = static_cast<uint32_t *>(std::calloc(32768, sizeof(uint32_t)));
            if (!s->pMatch) {
                FreeSession(s);
                return YX_ERR_NO_MEMORY;
            }
            s->bOwnMatch = true;
        }
    }

    if (s->nKind <= kKindUserMatch) {
        for (uint32_t i = 0; i < uColors; ++i) {
            // An entry with either of the two low bits of rgbReserved set is left out of matching.
            // If entry 0 is left out, entry 1 becomes usable[0] and its rgbReserved is set to 1.
            if (pTarget[i].rgbReserved & 3)
                continue;
            RGBQUAD &u = s->usable[s->uUsable++];
            u = pTarget[i];
            u.rgbReserved = static_cast<BYTE>(i);
        }
    }

    s->nErrorRows = kRowsBelow[s->nMethod];

    if (bits <= 8 && pBitmap->hPalette) {
        // A negative count reads no entries, and a count above 256 is cut to 256.
        uint32_t n = pBitmap->nColors < 0 ? 0u : static_cast<uint32_t>(pBitmap->nColors);
        if (n > 256)
            n = 256;
        if (n)
            Y_GetPaletteEntries(pBitmap->hPalette, 0, n, s->srcPalette);
    }
    std::memcpy(s->tgtPalette, pTarget, uColors * sizeof(RGBQUAD));
    // A fixed kind's rule can choose indices past the given count (3 colours
    // equal to the 4-gray palette can give index 3): the error of such an
    // index is taken against the fixed palette's own entry.
    if (s->nKind >= kKind2Colour && pFixed) {
        const uint32_t nFixed = 1u << rangeBits;
        std::memcpy(s->tgtPalette + uColors, pFixed + uColors, (nFixed - uColors) * sizeof(RGBQUAD));
    }

    const size_t w = static_cast<size_t>(s->nWidth);
    if (s->nErrorRows) {
        // Each pixel takes three cells, with kErrorPad spare pixels at both ends of the row. The
        // block holds the current row as well as the rows below it.
        const size_t cells = 3 * (w + 2 * kErrorPad);
        s->pErrBlock = static_cast<int32_t *>(std::calloc(cells * (s->nErrorRows + 1), sizeof(int32_t)));
        if (!s->pErrBlock) {
            FreeSession(s);
            return YX_ERR_NO_MEMORY;
        }
        // Each pointer is set past the left pad to pixel 0, so error pushed up to kErrorPad pixels
        // beyond either edge stays within that row's cells.
        for (int i = 0; i <= s->nErrorRows; ++i)
            s->pErr[i] = s->pErrBlock + i * cells + 3 * kErrorPad;
    }
    s->pRgb = static_cast<uint8_t *>(std::malloc(w * 3));
    s->pIndex = static_cast<uint8_t *>(std::malloc(w));
    if (!s->pRgb || !s->pIndex) {
        FreeSession(s);
        return YX_ERR_NO_MEMORY;
    }
    if (s->nMethod >= 7)
        BuildOrderedTable(*s);

    // Exact target colours resolve to themselves; the first entry of a
    // 15-bit colour wins.
    if (s->pMatch) {
        // With no usable entries the positions refer to the target palette itself. MatchIndex then
        // finds them not below uUsable, which is 0, and returns them as indices.
        const RGBQUAD *list = s->uUsable ? s->usable : s->tgtPalette;
        const uint32_t n = s->uUsable ? s->uUsable : uColors;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t &e = s->pMatch[Key15(list[i].rgbRed, list[i].rgbGreen, list[i].rgbBlue)];
            if (e == 0)
                e = i + 1;
        }
    }

    if (s->nOrder == ORDER_GRAY && (bits == 12 || bits == 16)) {
        const bool bLut = pBitmap->pLUT && (pBitmap->uFlags & BITMAP_USELUT);
        const GrayWindow g = GetGrayWindow(bits, bLut ? bits : 8, pBitmap->nLowBit, pBitmap->nHighBit);
        // If the window is not valid, the three gray fields keep their zeros.
        if (g.Valid()) {
            s->nGrayBits = g.nBits;
            s->uGrayMask = g.uMask;
            s->nGrayShift = g.nShift;
        }
    }

    // The session is attached last, so a failed start never leaves the bitmap pointing at freed
    // memory.
    pBitmap->pDitherSession = s;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_StartDithering(struct_YORL_Bitmap *pBitmap, const RGBQUAD *pPalette, uint32_t uColors) try {
    // The count is checked before the loop, because a value above 2^31 would drive the shift to 32
    // bits, which is undefined.
    if (uColors == 0 || uColors > 256)
        return YX_ERR_PARAMETER;
    // The narrowest index that covers the count becomes the output width: 5 colours are packed at
    // 3 bits a pixel.
    int bits = 1;
    while ((1u << bits) < uColors)
        ++bits;
    return Y_StartDitheringExt(pBitmap, pPalette, uColors, bits, nullptr);
} YX_CATCH(-1)

YX_API int Y_DitherLine(struct_YORL_Bitmap *pBitmap, const void *pInput, void *pOutput) try {
    if (!pBitmap || !pBitmap->pDitherSession || !pInput || !pOutput)
        return YX_ERR_PARAMETER;
    Session &s = *static_cast<Session *>(pBitmap->pDitherSession);
    // The row buffers were sized from the width at the start, so the bitmap must keep its width
    // and format until the session is stopped.
    DecodeRow(s, pBitmap, static_cast<const uint8_t *>(pInput), s.pRgb);
    // Eight-bit indices need no packing and go straight to the output; narrower ones are first
    // held in pIndex, one byte a pixel.
    if (s.nOutBits == 8) {
        DitherRow(s, s.pRgb, static_cast<uint8_t *>(pOutput));
    } else {
        DitherRow(s, s.pRgb, s.pIndex);
        PackIndices(s.pIndex, s.nWidth, s.nOutBits, static_cast<uint8_t *>(pOutput));
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_StopDithering(struct_YORL_Bitmap *pBitmap) try {
    // Having no session counts as success, and since the pointer is cleared below, a second stop
    // does nothing.
    if (!pBitmap || !pBitmap->pDitherSession)
        return YX_OK;
    FreeSession(static_cast<Session *>(pBitmap->pDitherSession));
    pBitmap->pDitherSession = nullptr;
    return YX_OK;
} YX_CATCH(-1)
