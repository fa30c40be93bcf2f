// The quarter-turn transposer shared by the buffer and bitmap turns.
#include "rotate_internal.h"

#include <algorithm>

namespace yx::kernel {
namespace {

// Bit-gathering table: entry n of section k holds, in its memory byte j, the
// value 0x80 >> k when bit 3 - j of n is set. The high and the low half of a
// source byte looked up in section k give the eight destination bytes that
// receive its eight pixels as their bit 7 - k.
struct GatherTable {
    uint32_t entry[8][16];
    GatherTable() {
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 16; ++n) {
                // The entry is built as bytes and copied, so the position in memory is fixed, not
                // the numeric value. For k = 0 and n = 8, byte 0 is 0x80 and the others are 0.
                uint8_t bytes[4];
                for (int j = 0; j < 4; ++j)
                    bytes[j] = (n & (1 << (3 - j))) ? static_cast<uint8_t>(0x80 >> k) : 0;
                std::memcpy(&entry[k][n], bytes, 4);
            }
    }
};
// Filled once during static initialisation and constant afterwards, so turns can share it without
// locking.
const GatherTable g_Gather;

// Turns pixels of B whole bytes. Destination row r is source column r read from the bottom up when
// clockwise, or column W - 1 - r read from the top down otherwise. For a clockwise turn of 3 x 2
// pixels, row 0 is column 0 with source row 1 first, then row 0.
template <size_t B>
void TurnBytes(const uint8_t *pSrc, size_t nSrcStride, size_t nByte0, uint32_t W, uint32_t H, bool bCw,
               uint32_t r0, uint32_t nRows, uint8_t *pDst, size_t nDstStride) {
    // Works through 32 source rows at a time for all rows of the band. Following each column over
    // the full height would touch a new source row per pixel and use the cache poorly.
    constexpr uint32_t kBlock = 32;
    for (uint32_t i0 = 0; i0 < H; i0 += kBlock) {
        const uint32_t i1 = std::min(H, i0 + kBlock);
        for (uint32_t r = r0; r < r0 + nRows; ++r) {
            const uint32_t c = bCw ? r : W - 1 - r;
            // pSrc points at byte nByte0 of the first source row, so that offset is taken off each
            // column position.
            const uint8_t *pCol = pSrc + static_cast<size_t>(c) * B - nByte0;
            uint8_t *pOut = pDst + static_cast<size_t>(r - r0) * nDstStride + static_cast<size_t>(i0) * B;
            if (bCw) {
                for (uint32_t i = i0; i < i1; ++i, pOut += B)
                    std::memcpy(pOut, pCol + static_cast<size_t>(H - 1 - i) * nSrcStride, B);
            } else {
                for (uint32_t i = i0; i < i1; ++i, pOut += B)
                    std::memcpy(pOut, pCol + static_cast<size_t>(i) * nSrcStride, B);
            }
        }
    }
}

void TurnBits1(const uint8_t *pSrc, size_t nSrcStride, size_t nByte0, uint32_t W, uint32_t H, bool bCw,
               uint32_t r0, uint32_t nRows, uint8_t *pDst, size_t nDstStride) {
    // Source pixels (columns) this band needs.
    const uint32_t cLo = bCw ? r0 : W - r0 - nRows;
    // The range is widened to whole bytes, so its first and last byte may hold columns outside the
    // band. Columns 5 to 12 need bytes 0 and 1.
    const uint32_t cHi = cLo + nRows; // exclusive
    const uint32_t b0 = cLo / 8, b1 = (cHi + 7) / 8;
    for (uint32_t i0 = 0; i0 < H; i0 += 8) {
        // Eight source rows supply one byte for each of eight destination rows. At the end fewer
        // may be left, and the unused low bits then stay 0.
        const uint32_t nIn = std::min<uint32_t>(8, H - i0);
        for (uint32_t b = b0; b < b1; ++b) {
            uint64_t acc = 0;
            for (uint32_t k = 0; k < nIn; ++k) {
                const uint32_t i = i0 + k;
                const uint32_t g = bCw ? H - 1 - i : i;
                const uint8_t v = pSrc[static_cast<size_t>(g) * nSrcStride + b - nByte0];
                // A zero byte adds nothing, so blank areas skip both lookups. The high half fills
                // the low 32 bits, which on a little-endian machine are bytes 0 to 3 after the
                // copy below, matching columns b * 8 to b * 8 + 3.
                if (v)
                    acc |= static_cast<uint64_t>(g_Gather.entry[k][v >> 4]) |
                           (static_cast<uint64_t>(g_Gather.entry[k][v & 15]) << 32);
            }
            uint8_t gathered[8];
            std::memcpy(gathered, &acc, 8);
            for (uint32_t j = 0; j < 8; ++j) {
                const uint32_t c = b * 8 + j;
                // Columns outside the band are dropped, as their rows would lie before or after
                // the destination buffer.
                if (c < cLo || c >= cHi)
                    continue;
                const uint32_t r = bCw ? c : W - 1 - c;
                pDst[static_cast<size_t>(r - r0) * nDstStride + i0 / 8] = gathered[j];
            }
        }
    }
}

void TurnNibbles(const uint8_t *pSrc, size_t nSrcStride, size_t nByte0, uint32_t W, uint32_t H, bool bCw,
                 uint32_t r0, uint32_t nRows, uint8_t *pDst, size_t nDstStride) {
    for (uint32_t r = r0; r < r0 + nRows; ++r) {
        const uint32_t c = bCw ? r : W - 1 - r;
        const size_t nByte = c / 2 - nByte0;
        // An even column sits in the high half of its byte. The shift is the same for a whole
        // destination row, since that row comes from one source column.
        const uint32_t nShift = (c & 1) ? 0 : 4;
        uint8_t *pOut = pDst + static_cast<size_t>(r - r0) * nDstStride;
        for (uint32_t i = 0; i < H; i += 2) {
            const uint32_t g0 = bCw ? H - 1 - i : i;
            uint8_t v = static_cast<uint8_t>(((pSrc[g0 * nSrcStride + nByte] >> nShift) & 15) << 4);
            // With an odd height the last byte gets one pixel and its low half stays 0: five
            // source rows give three bytes.
            if (i + 1 < H) {
                const uint32_t g1 = bCw ? H - 2 - i : i + 1;
                v |= (pSrc[g1 * nSrcStride + nByte] >> nShift) & 15;
            }
            pOut[i / 2] = v;
        }
    }
}

// Handles the depths without a faster routine, one pixel at a time, including 12 bits.
void TurnPacked(const uint8_t *pSrc, size_t nSrcStride, size_t nByte0, uint32_t W, uint32_t H, int nBits,
                bool bCw, uint32_t r0, uint32_t nRows, uint8_t *pDst, size_t nDstStride) {
    // 12 bits: the stripe starts at an even pixel, so pairs keep their layout.
    const uint32_t cBase12 = static_cast<uint32_t>(nByte0 / 3 * 2);
    const uint32_t mask = (1u << (nBits == 12 ? 12 : nBits)) - 1;
    for (uint32_t r = r0; r < r0 + nRows; ++r) {
        const uint32_t c = bCw ? r : W - 1 - r;
        // Bit position of the column relative to the start of the stripe. With 2 bits, c = 5 and
        // nByte0 = 1 it is 10 - 8 = 2, so the pixel is in byte 0 after two bits.
        const uint64_t uBit = static_cast<uint64_t>(c) * nBits - static_cast<uint64_t>(nByte0) * 8;
        const size_t nByte = static_cast<size_t>(uBit >> 3);
        const uint32_t s = static_cast<uint32_t>(uBit & 7);
        uint8_t *pOut = pDst + static_cast<size_t>(r - r0) * nDstStride;
        for (uint32_t i = 0; i < H; ++i) {
            const uint32_t g = bCw ? H - 1 - i : i;
            const uint8_t *pRow = pSrc + static_cast<size_t>(g) * nSrcStride;
            uint32_t v;
            if (nBits == 12) {
                v = GetPackedPixel(pRow, c - cBase12, 12);
            } else {
                // The next byte is read just when the pixel spills into it, which keeps the last
                // column inside the row.
                const uint32_t w = (static_cast<uint32_t>(pRow[nByte]) << 8) | (s + nBits > 8 ? pRow[nByte + 1] : 0);
                v = (w >> (16 - s - nBits)) & mask;
            }
            SetPackedPixel(pOut, i, nBits, v);
        }
    }
}

} // namespace

// Writes rows nRow0 to nRow0 + nRows - 1 of the turned image, with pDst at the first of them. The
// turned image has nWidth rows of nHeight pixels, so the band must end at or before nWidth.
// Because nByte0 lets pSrc start inside a row, a caller may hold just the stripe of columns the
// band needs.
void TurnBand(const uint8_t *pSrc, size_t nSrcStride, size_t nByte0, uint32_t nWidth, uint32_t nHeight,
                int nBits, bool bCw, uint32_t nRow0, uint32_t nRows, uint8_t *pDst, size_t nDstStride) {
    switch (nBits) {
    case 1: TurnBits1(pSrc, nSrcStride, nByte0, nWidth, nHeight, bCw, nRow0, nRows, pDst, nDstStride); break;
    case 4: TurnNibbles(pSrc, nSrcStride, nByte0, nWidth, nHeight, bCw, nRow0, nRows, pDst, nDstStride); break;
    case 8:
        TurnBytes<1>(pSrc, nSrcStride, nByte0, nWidth, nHeight, bCw, nRow0, nRows, pDst, nDstStride);
        break;
    case 16:
        TurnBytes<2>(pSrc, nSrcStride, nByte0, nWidth, nHeight, bCw, nRow0, nRows, pDst, nDstStride);
        break;
    case 24:
        TurnBytes<3>(pSrc, nSrcStride, nByte0, nWidth, nHeight, bCw, nRow0, nRows, pDst, nDstStride);
        break;
    case 32:
        TurnBytes<4>(pSrc, nSrcStride, nByte0, nWidth, nHeight, bCw, nRow0, nRows, pDst, nDstStride);
        break;
    case 48:
        TurnBytes<6>(pSrc, nSrcStride, nByte0, nWidth, nHeight, bCw, nRow0, nRows, pDst, nDstStride);
        break;
    case 64:
        TurnBytes<8>(pSrc, nSrcStride, nByte0, nWidth, nHeight, bCw, nRow0, nRows, pDst, nDstStride);
        break;
    default:
        TurnPacked(pSrc, nSrcStride, nByte0, nWidth, nHeight, nBits, bCw, nRow0, nRows, pDst, nDstStride);
        break;
    }
}

} // namespace yx::kernel

namespace yx::kernel {

// Copies a run of pixels between rows at any column, even when source and destination start at
// different bits of a byte.
void CopyPixelsTo(uint8_t *pDst, uint32_t nDstCol, const uint8_t *pSrc, uint32_t nSrcCol, uint32_t nPixels,
                  int nBits) {
    if (!nPixels)
        return;
    if (nBits >= 8 && nBits != 12) {
        const size_t B = static_cast<size_t>(nBits / 8);
        // memmove lets the two ranges overlap for whole-byte depths. The loops below run from the
        // first pixel to the last.
        std::memmove(pDst + nDstCol * B, pSrc + nSrcCol * B, nPixels * B);
        return;
    }
    if (nBits == 12) {
        for (uint32_t k = 0; k < nPixels; ++k)
            SetPackedPixel(pDst, nDstCol + k, 12, GetPackedPixel(pSrc, nSrcCol + k, 12));
        return;
    }
    // Most significant bit first streams: up to a byte of the destination at a time.
    uint64_t dstBit = static_cast<uint64_t>(nDstCol) * nBits;
    // Positions are counted in bits and in 64 bits, so a large column times the depth cannot
    // overflow.
    uint64_t srcBit = static_cast<uint64_t>(nSrcCol) * nBits;
    uint64_t n = static_cast<uint64_t>(nPixels) * nBits;
    while (n) {
        const uint32_t db = static_cast<uint32_t>(dstBit & 7);
        // Each pass stops at the end of a destination byte. Ten 1-bit pixels from column 6 to
        // column 3 take 5 bits, spanning two source bytes, and then another 5 from bit 3 of the
        // second byte.
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n, 8 - db));
        const uint8_t *sp = pSrc + (srcBit >> 3);
        const uint32_t sb = static_cast<uint32_t>(srcBit & 7);
        const uint32_t w = (static_cast<uint32_t>(sp[0]) << 8) | (sb + take > 8 ? sp[1] : 0);
        const uint32_t mask = (1u << take) - 1;
        const uint32_t bits = (w >> (16 - sb - take)) & mask;
        const uint32_t shift = 8 - db - take;
        // Only the bits under the mask change, so pixels sharing the first or last destination
        // byte with the run survive.
        uint8_t *dp = pDst + (dstBit >> 3);
        *dp = static_cast<uint8_t>((*dp & ~(mask << shift)) | (bits << shift));
        n -= take;
        srcBit += take;
        dstBit += take;
    }
}

} // namespace yx::kernel
