// Row loops of the dithering sessions: decoding a source row to colours,
// choosing indices (nearest, error diffusion, ordered) and packing them.
#include "dither_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::kernel::dither {
namespace {

// Turns bitmap rows into palette indices in three separate steps: decoding to red, green, blue
// byte triples, choosing one index per pixel, and packing the indices into bits. The index step
// looks up a row loop compiled for the session's kind and method, so that choice is made once per
// row and not per pixel. The session carries state from row to row: diffused rows rotate the error
// rows, and ordered rows advance the counter that selects the matrix line. Rows must therefore go
// through DitherRow in image order, once each. Decoding and packing leave the session unchanged.
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// ---- index rules of the palette kinds ----------------------------------
template <int Kind> inline uint8_t KindIndex(Session &s, int r, int g, int b) {
    // The branch is settled at compile time. The bit rules below need channels within 0-255, since
    // a larger value would spill into the neighbouring channel's bits.
    if constexpr (Kind == kKindMatch) {
        return MatchIndex(s, r, g, b);
    } else if constexpr (Kind == kKind2Colour) {
        // The weights 2, 5 and 1 add up to 8, so the sum is eight times the gray value, and 1024
        // stands for gray 128. Gray 128 gives 1028 and index 1; gray 127 gives 1020 and index 0.
        return (2 * r + 5 * g + b + 4) >= 1024 ? 1 : 0;
    } else if constexpr (Kind == kKind4Gray) {
        // The same eightfold gray, shifted by 9 to keep its top two bits. White gives 2044 >> 9 =
        // 3, the last entry.
        return static_cast<uint8_t>(((2 * r + 5 * g + b + 4) >> 9) & 3);
    } else if constexpr (Kind == kKind8Colour) {
        return static_cast<uint8_t>((r >> 7) << 2 | (g >> 7) << 1 | (b >> 7));
    } else if constexpr (Kind == kKind16Colour) {
        // Only the bright half (8-15) and black are chosen: the dark and gray
        // entries of the fixed 16-colour palette are never reached, so
        // (128,128,128) goes to white and (128,0,0) to bright red by design.
        const int n = (b >> 7) << 2 | (g >> 7) << 1 | (r >> 7);
        return static_cast<uint8_t>(n ? (n | 8) : 0);
    } else if constexpr (Kind == kKind32Colour) {
        // Two bits of red, two of green and one of blue, so pure green (0,255,0) becomes 3 << 1 =
        // 6.
        return static_cast<uint8_t>((r >> 6) << 3 | (g >> 6) << 1 | (b >> 7));
    } else if constexpr (Kind == kKind64Colour) {
        return static_cast<uint8_t>((r >> 6) << 4 | (g >> 6) << 2 | (b >> 6));
    } else if constexpr (Kind == kKind128Colour) {
        // Green gets three bits and red and blue two each, which fills exactly seven bits.
        return static_cast<uint8_t>((r >> 6) << 5 | (g >> 5) << 2 | (b >> 6));
    } else if constexpr (Kind == kKind256Colour) {
        return static_cast<uint8_t>((r >> 5) << 5 | (g >> 5) << 2 | (b >> 6));
    } else {
        // Six levels per channel in steps of 51, rounded down: 50 is level 0, 255 is level 5.
        // White lands on 180 + 30 + 5 = 215, the highest index this rule gives.
        return static_cast<uint8_t>((r / 51) * 36 + (g / 51) * 6 + b / 51);
    }
}

// ---- nearest colour, no error carried ----------------------------------
template <int Kind> void NearestRow(Session &s, const uint8_t *pRgb, uint8_t *pIndex) {
    // Pixels are independent here, so neither the row counter nor the error rows are touched.
    for (int x = 0; x < s.nWidth; ++x, pRgb += 3)
        pIndex[x] = KindIndex<Kind>(s, pRgb[0], pRgb[1], pRgb[2]);
}

// ---- ordered threshold matrices -----------------------------------------
template <int Kind> void OrderedRow(Session &s, const uint8_t *pRgb, uint8_t *pIndex) {
    // The 8 x 8 matrix is tiled over the image: the counter picks its line, the column its cell.
    // The counter may wrap at 32 bits without a seam, because 2^32 is a multiple of 8.
    const int16_t *pRow = s.ordered + 8 * (s.uRowCounter & 7);
    ++s.uRowCounter;
    for (int x = 0; x < s.nWidth; ++x, pRgb += 3) {
        const int m = pRow[x & 7];
        const int r = pRgb[0], g = pRgb[1], b = pRgb[2];
        if constexpr (Kind == kKind2Colour) {
            // For this kind the cell is a raw threshold held against the gray value 0-255. The
            // comparison is strict, so a cell of 0 still leaves black at index 0.
            pIndex[x] = m < ((2 * r + 5 * g + b + 4) >> 3) ? 1 : 0;
        } else if constexpr (Kind == kKind16Colour) {
            // The three channels are tested against one threshold. With m = 100, the colour
            // (200,50,50) sets only the red bit, n = 1, and ends as index 9 in the bright half.
            int n = (m < r ? 1 : 0) | (m < g ? 2 : 0) | (m < b ? 4 : 0);
            pIndex[x] = static_cast<uint8_t>(n ? (n | 8) : 0);
        } else {
            // Here the cell is an offset that can push a channel out of range, so it is clamped
            // before the index rule takes its bits.
            pIndex[x] = KindIndex<Kind>(s, Clamp255(r + m), Clamp255(g + m), Clamp255(b + m));
        }
    }
}

// ---- error diffusion ------------------------------------------------------
struct Weight {
    // A share of the error: how many rows down, how many columns across (negative is left), and
    // its weight over the filter's divisor.
    int dy, dx, w;
};
// The weights of each diffusing filter add up to nDivisor, so the whole error is passed on. A new
// filter must also keep dy within kMaxErrorRows and dx within kErrorPad, or its writes leave the
// accumulators.
struct Filter {
    int nDivisor;
    int nRowsBelow;
    // Only this many entries of the array are used; the rest are zero.
    int nWeights;
    Weight weights[12];
};

// Weights by position relative to the pixel (same row first, then the rows
// below); indexed by method 1-6.
constexpr Filter kFilters[7] = {
    {1, 0, 0, {}},
    {16, 1, 4, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}},
    {42, 2, 12, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                 {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}},
    {32, 1, 7, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}},
    {32, 2, 10, {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                 {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}},
    {200, 3, 12, {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16}, {2, -2, 12},
                  {2, 0, 26}, {2, 2, 12}, {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}},
    {48, 2, 12, {{0, 1, 7}, {0, 2, 5}, {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
                 {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}},
};

// Goes left to right, adding the error carried to each pixel, choosing an index and spreading the
// new error to pixels not yet visited. The filter is a compile-time constant of the method.
template <int Kind, int Method> void DiffuseRow(Session &s, const uint8_t *pRgb, uint8_t *pIndex) {
    constexpr Filter f = kFilters[Method];
    int32_t *rows[kMaxErrorRows + 1];
    for (int i = 0; i <= f.nRowsBelow; ++i)
        rows[i] = s.pErr[i];
    int32_t *pCur = rows[0];
    const RGBQUAD *pTgt = s.tgtPalette;
    for (int x = 0; x < s.nWidth; ++x, pRgb += 3) {
        int32_t *c = pCur + 3 * x;
        // The carried error: the sum of the contributions, divided once,
        // truncated toward zero.
        const int r = Clamp255(pRgb[0] + c[0] / f.nDivisor);
        const int g = Clamp255(pRgb[1] + c[1] / f.nDivisor);
        const int b = Clamp255(pRgb[2] + c[2] / f.nDivisor);
        const uint8_t idx = KindIndex<Kind>(s, r, g, b);
        pIndex[x] = idx;
        // The error is taken from the clamped colour, so any overshoot is dropped: 250 with a
        // carried 20 counts as 255, and against white leaves no error.
        const int er = r - pTgt[idx].rgbRed;
        const int eg = g - pTgt[idx].rgbGreen;
        const int eb = b - pTgt[idx].rgbBlue;
        for (int k = 0; k < f.nWeights; ++k) {
            // Near the edges x + dx falls outside the row and lands in the pad cells, which are
            // never read back, so the loop needs no bounds test.
            int32_t *d = rows[f.weights[k].dy] + 3 * (x + f.weights[k].dx);
            // Shares are stored undivided so that rounding happens once, on reading. An error of
            // 10 with weight 7 of 16 adds 70, which alone reads back as 4.
            d[0] += f.weights[k].w * er;
            d[1] += f.weights[k].w * eg;
            d[2] += f.weights[k].w * eb;
        }
    }
    // Rotate: the row below becomes the current one, the freed row starts at 0.
    int32_t *pFreed = s.pErr[0];
    for (int i = 0; i < f.nRowsBelow; ++i)
        s.pErr[i] = s.pErr[i + 1];
    s.pErr[f.nRowsBelow] = pFreed;
    // Both pads are cleared along with the row, so error lost over the edges doesn't pile up as
    // the buffers are reused.
    std::memset(pFreed - 3 * kErrorPad, 0, sizeof(int32_t) * 3 * (s.nWidth + 2 * kErrorPad));
}

using RowFn = void (*)(Session &, const uint8_t *, uint8_t *);

template <int Kind> RowFn PickForKind(int nMethod) {
    switch (nMethod) {
    case 1: return DiffuseRow<Kind, 1>;
    case 2: return DiffuseRow<Kind, 2>;
    case 3: return DiffuseRow<Kind, 3>;
    case 4: return DiffuseRow<Kind, 4>;
    case 5: return DiffuseRow<Kind, 5>;
    case 6: return DiffuseRow<Kind, 6>;
    // Methods 7 and 8 run the same loop, so any difference between them must come from the values
    // in s.ordered.
    case 7:
    case 8: return OrderedRow<Kind>;
    // Method 0 and unknown methods take the plain nearest colour.
    default: return NearestRow<Kind>;
    }
}

RowFn Pick(int nKind, int nMethod) {
    switch (nKind) {
    case kKind2Colour: return PickForKind<kKind2Colour>(nMethod);
    case kKind4Gray: return PickForKind<kKind4Gray>(nMethod);
    case kKind8Colour: return PickForKind<kKind8Colour>(nMethod);
    case kKind16Colour: return PickForKind<kKind16Colour>(nMethod);
    case kKind32Colour: return PickForKind<kKind32Colour>(nMethod);
    case kKind64Colour: return PickForKind<kKind64Colour>(nMethod);
    case kKind128Colour: return PickForKind<kKind128Colour>(nMethod);
    case kKind256Colour: return PickForKind<kKind256Colour>(nMethod);
    case kKindCube: return PickForKind<kKindCube>(nMethod);
    // Unknown kinds fall back to the match table too.
    default: return PickForKind<kKindMatch>(nMethod);
    }
}

// ---- decoding a source row ---------------------------------------------
inline void Put(uint8_t *p, int r, int g, int b) {
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(b);
}

// Looks pixels up in the source palette. Depths below 8 are read as a bit stream, most significant
// bits first, in which a pixel may cross a byte border.
void DecodeIndexed(const Session &s, const uint8_t *pIn, uint8_t *pRgb) {
    const int bits = s.nSrcBits;
    if (bits == 8) {
        for (int x = 0; x < s.nWidth; ++x, pRgb += 3) {
            const RGBQUAD &q = s.srcPalette[pIn[x]];
            Put(pRgb, q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        return;
    }
    const unsigned mask = (1u << bits) - 1;
    uint64_t bitPos = 0;
    for (int x = 0; x < s.nWidth; ++x, pRgb += 3, bitPos += bits) {
        const uint64_t byte = bitPos >> 3;
        const unsigned off = static_cast<unsigned>(bitPos & 7);
        // A 16-bit window with the current byte on top. The next byte is fetched only if the pixel
        // reaches into it, so the last pixel doesn't read past the row.
        unsigned word = static_cast<unsigned>(pIn[byte]) << 8;
        if (off + bits > 8)
            word |= pIn[byte + 1];
        // For 3-bit pixels, x = 2 starts at bit 6 and needs 9 bits, so both bytes are loaded and
        // the shift is 16 - 6 - 3 = 7.
        const unsigned idx = (word >> (16 - off - bits)) & mask;
        const RGBQUAD &q = s.srcPalette[idx];
        Put(pRgb, q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
}

// A gray-ordered 12- or 16-bit raw value through the window and the table.
inline void GrayToRgb(const Session &s, const struct_YORL_Bitmap *pBitmap, bool bLut, unsigned raw, uint8_t *p) {
    const unsigned v = (raw >> s.nGrayShift) & s.uGrayMask;
    if (bLut) {
        // Compared as signed 64-bit, so a negative table length counts as empty; values beyond the
        // table become black.
        if (static_cast<int64_t>(v) < pBitmap->nLUTLength) {
            const RGBQUAD &q = pBitmap->pLUT[v];
            Put(p, q.rgbRed, q.rgbGreen, q.rgbBlue);
        } else {
            Put(p, 0, 0, 0);
        }
        return;
    }
    unsigned g = v;
    // Windows narrower than 8 bits are stretched to the full range: with mask 15, value 5 becomes
    // 85. Mask 0 is handled first because it would be a zero divisor.
    if (s.uGrayMask == 0)
        g = 0;
    else if (s.uGrayMask < 255)
        g = v * 255 / s.uGrayMask;
    // Wider windows are not scaled, so values above 255 saturate to white.
    if (g > 255)
        g = 255;
    Put(p, static_cast<int>(g), static_cast<int>(g), static_cast<int>(g));
}

} // namespace

void DecodeRow(const Session &s, const struct_YORL_Bitmap *pBitmap, const uint8_t *pIn, uint8_t *pRgb) {
    const int w = s.nWidth;
    const bool bgr = s.nOrder == ORDER_BGR;
    switch (s.nSrcBits) {
    case 12: {
        const bool bLut = pBitmap->pLUT && (pBitmap->uFlags & BITMAP_USELUT);
        for (int x = 0; x < w; ++x, pRgb += 3) {
            const uint8_t *q = pIn + (x >> 1) * 3;
            // Two pixels share three bytes. From 34 12 AB (hex) the even pixel takes 234, and the
            // odd one takes AB1.
            const unsigned raw = (x & 1) ? ((q[1] | q[2] << 8) >> 4) : ((q[0] | q[1] << 8) & 0xFFF);
            GrayToRgb(s, pBitmap, bLut, raw, pRgb);
        }
        return;
    }
    case 16:
        if (s.nOrder == ORDER_GRAY) {
            const bool bLut = pBitmap->pLUT && (pBitmap->uFlags & BITMAP_USELUT);
            for (int x = 0; x < w; ++x, pRgb += 3)
                GrayToRgb(s, pBitmap, bLut, static_cast<unsigned>(pIn[2 * x] | pIn[2 * x + 1] << 8), pRgb);
        } else {
            for (int x = 0; x < w; ++x, pRgb += 3) {
                const unsigned v = pIn[2 * x] | pIn[2 * x + 1] << 8;
                const unsigned hi = (v >> 10) & 31, mid = (v >> 5) & 31, lo = v & 31;
                // Repeats the top bits in the gap below, so 31 widens to 255 and not to 248.
                const int a = static_cast<int>(hi << 3 | hi >> 2);
                const int m = static_cast<int>(mid << 3 | mid >> 2);
                const int c = static_cast<int>(lo << 3 | lo >> 2);
                if (bgr)
                    Put(pRgb, a, m, c);
                else
                    Put(pRgb, c, m, a);
            }
        }
        return;
    case 24:
    case 32: {
        const int step = s.nSrcBits / 8;
        if (bgr) {
            for (int x = 0; x < w; ++x, pRgb += 3, pIn += step)
                Put(pRgb, pIn[2], pIn[1], pIn[0]);
        } else if (step == 3) {
            // Already in the output's order and spacing.
            std::memcpy(pRgb, pIn, static_cast<size_t>(w) * 3);
        } else {
            for (int x = 0; x < w; ++x, pRgb += 3, pIn += step)
                Put(pRgb, pIn[0], pIn[1], pIn[2]);
        }
        return;
    }
    case 48:
    case 64: {
        const int step = s.nSrcBits / 8;
        // Channels are 16 bits, low byte first, and just the high byte is kept. For 64 bits the
        // step also passes over the fourth channel.
        for (int x = 0; x < w; ++x, pRgb += 3, pIn += step) {
            if (bgr)
                Put(pRgb, pIn[5], pIn[3], pIn[1]);
            else
                Put(pRgb, pIn[1], pIn[3], pIn[5]);
        }
        return;
    }
    default: DecodeIndexed(s, pIn, pRgb); return;
    }
}

void DitherRow(Session &s, const uint8_t *pRgb, uint8_t *pIndex) {
    // Kinds 0 and 1 share the match-table rule.
    Pick(s.nKind == kKindUserMatch ? kKindMatch : s.nKind, s.nMethod)(s, pRgb, pIndex);
}

void PackIndices(const uint8_t *pIndex, int nWidth, int nBits, uint8_t *pOut) {
    // One byte per index needs no masking or merging.
    if (nBits == 8) {
        std::memcpy(pOut, pIndex, static_cast<size_t>(nWidth));
        return;
    }
    const unsigned mask = (1u << nBits) - 1;
    uint64_t bitPos = 0;
    for (int x = 0; x < nWidth; ++x, bitPos += nBits) {
        const uint64_t byte = bitPos >> 3;
        const unsigned off = static_cast<unsigned>(bitPos & 7);
        const unsigned v = pIndex[x] & mask;
        if (off + nBits <= 8) {
            const unsigned sh = 8 - off - nBits;
            // Only this pixel's bits are replaced, so bits after the last pixel keep what the
            // output row held before.
            pOut[byte] = static_cast<uint8_t>((pOut[byte] & ~(mask << sh)) | (v << sh));
        } else {
            // The index straddles two bytes: its high bits end this byte.
            const unsigned lowBits = off + nBits - 8;
            const unsigned hiMask = mask >> lowBits;
            pOut[byte] = static_cast<uint8_t>((pOut[byte] & ~hiMask) | (v >> lowBits));
            // With 3-bit index 5 at bit 6, the high bits 10 end this byte and the low bit 1 goes
            // to the top of the next.
            const unsigned sh = 8 - lowBits;
            const unsigned loMask = ((1u << lowBits) - 1) << sh;
            pOut[byte + 1] = static_cast<uint8_t>((pOut[byte + 1] & ~loMask) | ((v << sh) & loMask));
        }
    }
}

} // namespace yx::kernel::dither
