// The per-pixel loops of the library, kept apart from the operations that
// drive them: they are where the time goes.
#pragma once

#include <cstdint>

namespace yx::imgproc::loops {

// Table on the pixels of [start, end) of working rows.
void TableGray8(uint8_t *pRow, int nStart, int nEnd, const uint8_t *pTable);
void TableColor24(uint8_t *pRow, int nStart, int nEnd, const uint8_t *pTable);
void TableChannel24(uint8_t *pRow, int nStart, int nEnd, int nByte, const uint8_t *pTable);
void TableGray16(uint8_t *pRow, int nStart, int nEnd, const uint8_t *pTable);

// Histogram of [start, end) of raw rows. pBins maps a pixel's value to its bin
// where the value has at most 16 bits.
void CountIndexed(const uint8_t *pRow, int nStart, int nEnd, int nBits, const uint32_t *pBinOfIndex,
                  uint32_t *puHistogram);
void Count1Bit(const uint8_t *pRow, int nStart, int nEnd, const uint32_t *pBinOfIndex, uint32_t *puHistogram);
void CountGray8(const uint8_t *pRow, int nStart, int nEnd, uint32_t *puHistogram);
// 12 or 16-bit samples, binned through a table of 4096 or 65536 entries.
void CountSamples(const uint8_t *pRow, int nStart, int nEnd, int nBits, const uint32_t *pBinOfValue,
                  uint32_t *puHistogram);
// 3 or 4 (8-bit) or 6 or 8 (16-bit) bytes a pixel; nByte 0..2 a component
// (byte order as stored), -1 the intensity of blue at nBlue, red at 2 - nBlue.
void CountColor(const uint8_t *pRow, int nStart, int nEnd, int nPixelBytes, bool bWide, int nByte, int nBlue,
                uint32_t *puHistogram);

// Raw 12- or 16-bit samples of [start, end).
inline uint32_t Sample(const uint8_t *pRow, int x, int nBits) {
    if (nBits == 16) return uint32_t(pRow[2 * x]) | uint32_t(pRow[2 * x + 1]) << 8;
    const uint8_t *p = pRow + 3 * (x >> 1);
    const uint32_t w = (x & 1) ? (uint32_t(p[1]) | uint32_t(p[2]) << 8) >> 4 : uint32_t(p[0]) | uint32_t(p[1]) << 8;
    return w & 0xFFF;
}

// Dark pixel pairs of two 1-bit rows: pixel x of a against pixel x + 128 of b,
// for x in [0, nPixels); bDarkIsZero counts clear bits.
uint64_t DarkPairs(const uint8_t *pA, const uint8_t *pB, int nPixels, bool bDarkIsZero);
// Sum over x in [0, nPixels) of a[x] * b[x + 128], gray levels.
uint64_t GrayProducts(const uint8_t *pA, const uint8_t *pB, int nPixels);

} // namespace yx::imgproc::loops

namespace yx::imgproc::loops {

// Smallest and largest raw sample, and the OR and the lowest set bit of them.
struct SampleSpan {
    uint32_t uMin = 65535;
    uint32_t uMax = 0;
    int nLowBit = 16;
    int nHighBit = -1;
};
void SpanSamples(const uint8_t *pRow, int nStart, int nEnd, int nBits, SampleSpan &span);

} // namespace yx::imgproc::loops
