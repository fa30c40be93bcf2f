// The per-pixel loops of the library.
#include "rowloops.h"

#include <cstring>

#include <yx/yxkernel.h>

namespace yx::imgproc::loops {

void TableGray8(uint8_t *pRow, int nStart, int nEnd, const uint8_t *pTable) {
    uint8_t *p = pRow + nStart;
    const int n = nEnd - nStart;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // All four lookups finish before the first store. Byte pointers may alias, so otherwise
        // each lookup would have to wait for the store before it.
        const uint8_t a = pTable[p[i]], b = pTable[p[i + 1]], c = pTable[p[i + 2]], d = pTable[p[i + 3]];
        p[i] = a;
        p[i + 1] = b;
        p[i + 2] = c;
        p[i + 3] = d;
    }
    for (; i < n; ++i) p[i] = pTable[p[i]];
}

// One table serves all three components, so pixels 10 to 20 are simply bytes 30 to 60 of a gray
// row.
void TableColor24(uint8_t *pRow, int nStart, int nEnd, const uint8_t *pTable) {
    TableGray8(pRow, nStart * 3, nEnd * 3, pTable);
}

void TableChannel24(uint8_t *pRow, int nStart, int nEnd, int nByte, const uint8_t *pTable) {
    uint8_t *p = pRow + 3 * nStart + nByte;
    for (int x = nStart; x < nEnd; ++x, p += 3) *p = pTable[*p];
}

void TableGray16(uint8_t *pRow, int nStart, int nEnd, const uint8_t *pTable) {
    uint8_t *p = pRow + 2 * nStart;
    for (int x = nStart; x < nEnd; ++x, p += 2) {
        // entry[sample / 256] * 257 is the entry in both bytes
        const uint8_t v = pTable[p[1]];
        p[0] = v;
        p[1] = v;
    }
}

void CountIndexed(const uint8_t *pRow, int nStart, int nEnd, int nBits, const uint32_t *pBinOfIndex,
                  uint32_t *puHistogram) {
    if (nBits == 8) {
        for (int x = nStart; x < nEnd; ++x) ++puHistogram[pBinOfIndex[pRow[x]]];
        return;
    }
    const uint32_t uMask = (1u << nBits) - 1;
    for (int x = nStart; x < nEnd; ++x) {
        const uint32_t bit = uint32_t(x) * uint32_t(nBits);
        // a pixel may straddle two bytes for 3, 5, 6 and 7 bits
        const uint32_t w = uint32_t(pRow[bit >> 3]) << 8 | ((bit & 7) + nBits > 8 ? pRow[(bit >> 3) + 1] : 0);
        const uint32_t v = (w >> (16 - (bit & 7) - nBits)) & uMask;
        ++puHistogram[pBinOfIndex[v]];
    }
}

void Count1Bit(const uint8_t *pRow, int nStart, int nEnd, const uint32_t *pBinOfIndex, uint32_t *puHistogram) {
    const uint8_t *pOn = Y_Get1BitOnTable();
    uint32_t uOn = 0;
    // Only set bits are counted; the zeros are what remains of the span, so nEnd must not be below
    // nStart. For pixels 5 to 30, columns 5 to 7 are tested singly, 8 to 23 come from the table as
    // two bytes, and 24 to 29 are tested singly again.
    const uint32_t uTotal = static_cast<uint32_t>(nEnd - nStart);
    int x = nStart;
    // partial first byte
    while (x < nEnd && (x & 7)) {
        uOn += (pRow[x >> 3] >> (7 - (x & 7))) & 1;
        ++x;
    }
    const uint8_t *p = pRow + (x >> 3);
    for (; x + 8 <= nEnd; x += 8) uOn += pOn[*p++];
    for (; x < nEnd; ++x) uOn += (pRow[x >> 3] >> (7 - (x & 7))) & 1;
    puHistogram[pBinOfIndex[1]] += uOn;
    puHistogram[pBinOfIndex[0]] += uTotal - uOn;
}

void CountGray8(const uint8_t *pRow, int nStart, int nEnd, uint32_t *puHistogram) {
    // four partial histograms break the dependency on repeated values
    uint32_t h[4][256];
    const int n = nEnd - nStart;
    // Clearing and merging 1024 counters does not pay for a short run, which counts straight into
    // the result. The partial histograms are still uninitialised at this point.
    if (n < 1024) {
        for (int x = nStart; x < nEnd; ++x) ++puHistogram[pRow[x]];
        return;
    }
    std::memset(h, 0, sizeof h);
    const uint8_t *p = pRow + nStart;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        ++h[0][p[i]];
        ++h[1][p[i + 1]];
        ++h[2][p[i + 2]];
        ++h[3][p[i + 3]];
    }
    for (; i < n; ++i) ++h[0][p[i]];
    for (int v = 0; v < 256; ++v) puHistogram[v] += h[0][v] + h[1][v] + h[2][v] + h[3][v];
}

void CountSamples(const uint8_t *pRow, int nStart, int nEnd, int nBits, const uint32_t *pBinOfValue,
                  uint32_t *puHistogram) {
    // pBinOfValue needs an entry for every value Sample can return at this depth.
    for (int x = nStart; x < nEnd; ++x) ++puHistogram[pBinOfValue[Sample(pRow, x, nBits)]];
}

void CountColor(const uint8_t *pRow, int nStart, int nEnd, int nPixelBytes, bool bWide, int nByte, int nBlue,
                uint32_t *puHistogram) {
    const int hi = bWide ? 1 : 0;  // the high byte of a 16-bit component
    const int c = bWide ? 2 : 1;   // bytes of a component
    const uint8_t *p = pRow + size_t(nStart) * nPixelBytes;
    const int n = nEnd - nStart;
    // four partial histograms for long runs, as for gray bytes
    uint32_t h[4][256];
    // Short runs point all four bins at the result, so the loops below serve both cases and h is
    // neither cleared nor read. The merge at the end must use the same limit of 1024.
    uint32_t *bins[4] = {puHistogram, puHistogram, puHistogram, puHistogram};
    if (n >= 1024) {
        std::memset(h, 0, sizeof h);
        for (int k = 0; k < 4; ++k) bins[k] = h[k];
    }
    // nBlue is the position of blue in the pixel, 0 or 2, with red at the opposite end and green
    // between them. For 16-bit components with blue first, the high bytes lie at offsets 1, 3 and
    // 5.
    const int ob = nBlue * c + hi, og = c + hi, orr = (2 - nBlue) * c + hi;
    const int o = nByte >= 0 ? nByte * c + hi : 0;
    int i = 0;
    if (nByte >= 0) {
        for (; i + 4 <= n; i += 4, p += 4 * nPixelBytes) {
            ++bins[0][p[o]];
            ++bins[1][p[nPixelBytes + o]];
            ++bins[2][p[2 * nPixelBytes + o]];
            ++bins[3][p[3 * nPixelBytes + o]];
        }
        for (; i < n; ++i, p += nPixelBytes) ++bins[0][p[o]];
    } else {
        // The weights 5, 2 and 1 add up to 8, and the 4 rounds. Green 100, red 50 and blue 20 give
        // 624 >> 3 = 78; three times 255 gives 2044 >> 3 = 255, so the level never leaves the 256
        // bins.
        auto level = [&](const uint8_t *q) { return (5u * q[og] + 2u * q[orr] + q[ob] + 4u) >> 3; };
        for (; i + 4 <= n; i += 4, p += 4 * nPixelBytes) {
            ++bins[0][level(p)];
            ++bins[1][level(p + nPixelBytes)];
            ++bins[2][level(p + 2 * nPixelBytes)];
            ++bins[3][level(p + 3 * nPixelBytes)];
        }
        for (; i < n; ++i, p += nPixelBytes) ++bins[0][level(p)];
    }
    if (n >= 1024)
        for (int v = 0; v < 256; ++v) puHistogram[v] += h[0][v] + h[1][v] + h[2][v] + h[3][v];
}

namespace {

inline uint64_t Word(const uint8_t *p) {
    // Copying the bytes allows a load from any address, since row pointers need not be aligned to
    // 8.
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Four sums at a time keep the population counts independent.
template <bool kZero>
inline uint64_t WordPairs(const uint8_t *a, const uint8_t *b, int nWords) {
    uint64_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    int i = 0;
    for (; i + 4 <= nWords; i += 4) {
        const uint8_t *pa = a + 8 * i, *pb = b + 8 * i;
        // A pair counts when both bits are dark. With dark as zero, the OR is 0 only where both
        // are 0, so its complement has a one for each pair.
        if (kZero) {
            c0 += uint64_t(__builtin_popcountll(~(Word(pa) | Word(pb))));
            c1 += uint64_t(__builtin_popcountll(~(Word(pa + 8) | Word(pb + 8))));
            c2 += uint64_t(__builtin_popcountll(~(Word(pa + 16) | Word(pb + 16))));
            c3 += uint64_t(__builtin_popcountll(~(Word(pa + 24) | Word(pb + 24))));
        } else {
            c0 += uint64_t(__builtin_popcountll(Word(pa) & Word(pb)));
            c1 += uint64_t(__builtin_popcountll(Word(pa + 8) & Word(pb + 8)));
            c2 += uint64_t(__builtin_popcountll(Word(pa + 16) & Word(pb + 16)));
            c3 += uint64_t(__builtin_popcountll(Word(pa + 24) & Word(pb + 24)));
        }
    }
    for (; i < nWords; ++i)
        c0 += uint64_t(__builtin_popcountll(kZero ? ~(Word(a + 8 * i) | Word(b + 8 * i))
                                                  : (Word(a + 8 * i) & Word(b + 8 * i))));
    return c0 + c1 + c2 + c3;
}

} // namespace

// Chosen at load time: the processor's population count where it has one.
__attribute__((target_clones("popcnt", "default")))
uint64_t DarkPairs(const uint8_t *pA, const uint8_t *pB, int nPixels, bool bDarkIsZero) {
    if (nPixels <= 0) return 0;
    // Pixel x of pA is paired with pixel x + 128 of pB, so pB must hold 128 pixels more than
    // nPixels. For 77 pixels one word covers 64, one single byte 8 more, and the mask 0xF8 the
    // last 5.
    const uint8_t *b = pB + 16;  // 128 pixels on
    const int nFull = nPixels >> 3;
    const int nWords = nFull >> 3;
    uint64_t uCount = bDarkIsZero ? WordPairs<true>(pA, b, nWords) : WordPairs<false>(pA, b, nWords);
    for (int i = nWords * 8; i < nFull; ++i)
        uCount += uint64_t(__builtin_popcount(bDarkIsZero ? (~(pA[i] | b[i]) & 0xFFu) : uint32_t(pA[i] & b[i])));
    const int r = nPixels & 7;
    if (r) {
        const uint32_t mask = (0xFFu << (8 - r)) & 0xFFu;
        // The complement also sets the bits above the byte, and the mask removes them together
        // with the pixels past the end. Byte nFull is touched only when pixels are left over.
        const uint32_t v = bDarkIsZero ? ~(pA[nFull] | b[nFull]) : (pA[nFull] & b[nFull]);
        uCount += uint64_t(__builtin_popcount(v & mask));
    }
    return uCount;
}

uint64_t GrayProducts(const uint8_t *pA, const uint8_t *pB, int nPixels) {
    // The same distance of 128 pixels as in DarkPairs, here one byte each.
    const uint8_t *b = pB + 128;
    uint64_t uSum = 0;
    uint32_t uPart = 0;
    // a block of 256 products of at most 65025 fits 32 bits
    for (int x = 0; x < nPixels;) {
        const int e = nPixels - x > 256 ? x + 256 : nPixels;
        uPart = 0;
        for (; x < e; ++x) uPart += uint32_t(pA[x]) * b[x];
        uSum += uPart;
    }
    return uSum;
}

} // namespace yx::imgproc::loops

namespace yx::imgproc::loops {

void SpanSamples(const uint8_t *pRow, int nStart, int nEnd, int nBits, SampleSpan &span) {
    // The extremes continue from the span passed in, so one span can gather many rows; the caller
    // sets its starting values before the first.
    uint32_t uMin = span.uMin, uMax = span.uMax, uOr = 0, uLowest = 0;
    for (int x = nStart; x < nEnd; ++x) {
        const uint32_t v = Sample(pRow, x, nBits);
        uMin = v < uMin ? v : uMin;
        uMax = v > uMax ? v : uMax;
        uOr |= v;
        // For 12 this keeps 4 and for 40 it keeps 8, so uLowest becomes 12, whose lowest set bit
        // is 2. The OR of both samples is 44, whose highest set bit is 5.
        uLowest |= v & (0u - v);  // the lowest set bit of each sample
    }
    span.uMin = uMin;
    span.uMax = uMax;
    // If every sample is 0 there is no set bit, and counting zeros of 0 is undefined, so the bit
    // range stays as it was while minimum and maximum are still updated.
    if (uLowest) {
        const int lo = __builtin_ctz(uLowest);
        if (lo < span.nLowBit) span.nLowBit = lo;
    }
    if (uOr) {
        const int hi = 31 - __builtin_clz(uOr);
        if (hi > span.nHighBit) span.nHighBit = hi;
    }
}

} // namespace yx::imgproc::loops
