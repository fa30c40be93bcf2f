// The run-length coder of 1-bit rows: bits to runs a byte at a time through
// byte tables, runs to bits with masks and whole 0xFF bytes, and the exported
// operations on buffers of run lists.
#include "compressed_internal.h"

#include <algorithm>
#include <array>

namespace yx::kernel::rle {
namespace {

// For each byte value: its runs of equal bits from the most significant bit.
struct ByteRuns {
    uint8_t uCount;
    uint8_t aRuns[8];
};

constexpr std::array<ByteRuns, 256> MakeByteRuns() {
    std::array<ByteRuns, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        ByteRuns r{};
        unsigned bit = v >> 7;
        uint8_t len = 0;
        for (int i = 7; i >= 0; --i) {
            const unsigned b = (v >> i) & 1;
            if (b == bit) {
                ++len;
            } else {
                r.aRuns[r.uCount++] = len;
                bit = b;
                len = 1;
            }
        }
        r.aRuns[r.uCount++] = len;
        table[v] = r;
    }
    return table;
}
constexpr std::array<ByteRuns, 256> kByteRuns = MakeByteRuns();

// kTopMask[k]: the top k bits of a byte; kFromMask[k]: bits k to 7 (from the top).
constexpr std::array<uint8_t, 8> kTopMask = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
constexpr std::array<uint8_t, 8> kFromMask = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

// Sets bits [uFrom, uTo) of a bit row.
inline void SetBits(uint8_t *pOut, uint64_t uFrom, uint64_t uTo) {
    if (uFrom >= uTo) return;
    const uint64_t a = uFrom >> 3;
    const uint64_t b = uTo >> 3;
    if (a == b) {
        pOut[a] |= kFromMask[uFrom & 7] & kTopMask[uTo & 7];
        return;
    }
    pOut[a] |= kFromMask[uFrom & 7];
    if (b > a + 1) std::memset(pOut + a + 1, 0xFF, static_cast<size_t>(b - a - 1));
    if (uTo & 7) pOut[b] |= kTopMask[uTo & 7];
}

} // namespace

void RunWriter::AddLong(uint64_t uLength) {
    if (m_uCurrent > 0) {
        Emit(m_uCurrent);
        Emit(0);
    }
    while (uLength > kMaxRun) {
        Emit(kMaxRun);
        Emit(0);
        uLength -= kMaxRun;
    }
    m_uCurrent = static_cast<uint32_t>(uLength);
}

inline void RunWriter::AddByte(uint8_t b) {
    if (b == 0x00) {
        Add(0, 8);
        return;
    }
    if (b == 0xFF) {
        Add(1, 8);
        return;
    }
    const ByteRuns &r = kByteRuns[b];
    int nColour = b >> 7;
    for (unsigned i = 0; i < r.uCount; ++i) {
        Add(nColour, r.aRuns[i]);
        nColour ^= 1;
    }
}

void RunWriter::AddLeadingBits(uint8_t b, unsigned nBits) {
    const ByteRuns &r = kByteRuns[b];
    int nColour = b >> 7;
    for (unsigned i = 0; i < r.uCount && nBits > 0; ++i) {
        const unsigned n = std::min<unsigned>(r.aRuns[i], nBits);
        Add(nColour, n);
        nBits -= n;
        nColour ^= 1;
    }
}

void RunWriter::AddBits(const uint8_t *p, unsigned uBitOffset, uint64_t nBits) {
    if (nBits == 0) return;
    if (uBitOffset & 7) {
        const unsigned nTake = static_cast<unsigned>(std::min<uint64_t>(8 - (uBitOffset & 7), nBits));
        AddLeadingBits(static_cast<uint8_t>(*p << (uBitOffset & 7)), nTake);
        ++p;
        nBits -= nTake;
    }
    // Blank stretches of a page go eight bytes at a time while the run stays
    // short enough that no byte of them could have cut it.
    while (nBits >= 64) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if (((w == 0 && m_nColour == 0) || (w == ~uint64_t(0) && m_nColour == 1)) && m_uCurrent + 64 <= kMaxRun) {
            m_uCurrent += 64;
        } else {
            for (int i = 0; i < 8; ++i) AddByte(p[i]);
        }
        p += 8;
        nBits -= 64;
    }
    while (nBits >= 8) {
        AddByte(*p++);
        nBits -= 8;
    }
    if (nBits) AddLeadingBits(*p, static_cast<unsigned>(nBits));
}

void RunCursor::CopyTo(RunWriter &writer, uint64_t uFrom, uint64_t uTo) {
    if (uFrom >= uTo) return;
    while (m_nIndex < m_nCount) {
        const uint64_t uEnd = m_uRunStart + LoadRun(m_pRuns, static_cast<size_t>(m_nIndex));
        if (uEnd > uFrom) {
            const uint64_t a = std::max(uFrom, m_uRunStart);
            const uint64_t b = std::min(uTo, uEnd);
            if (a < b) writer.Add(m_nIndex & 1, b - a);
            if (uEnd > uTo) return;
        }
        m_uRunStart = uEnd;
        ++m_nIndex;
        if (uEnd == uTo) return;
    }
    const uint64_t uPos = std::max(uFrom, m_uRunStart);
    if (uPos < uTo) {
        writer.Add(0, uTo - uPos);
        m_uRunStart = uTo;
    }
}

void ExpandRuns(const uint8_t *pRuns, int32_t nCount, uint64_t uStart, uint64_t uPixels, uint8_t *pOut) {
    std::memset(pOut, 0, static_cast<size_t>((uPixels + 7) / 8));
    if (uPixels == 0) return;
    const uint64_t uEnd = uStart + uPixels;
    uint64_t uPos = 0;
    for (int32_t i = 0; i < nCount; ++i) {
        const uint64_t uNext = uPos + LoadRun(pRuns, static_cast<size_t>(i));
        if ((i & 1) && uNext > uStart) SetBits(pOut, std::max(uPos, uStart) - uStart, std::min(uNext, uEnd) - uStart);
        uPos = uNext;
        if (uPos >= uEnd) break;
    }
}

uint64_t SumRuns(const uint8_t *pRuns, int32_t nCount) {
    uint64_t uSum = 0;
    for (int32_t i = 0; i < nCount; ++i) uSum += LoadRun(pRuns, static_cast<size_t>(i));
    return uSum;
}

} // namespace yx::kernel::rle

using namespace yx::kernel::rle;

namespace {

uint64_t RowStride(uint64_t uWidth) { return ((uWidth + 31) / 32) * 4; }

// Total bytes of nRows consecutive lists; false for a negative count.
bool MeasureLists(const uint8_t *p, int nRows, uint64_t *puBytes) {
    uint64_t uBytes = 0;
    for (int i = 0; i < nRows; ++i) {
        const int32_t n = LoadCount(p + uBytes);
        if (n < 0) return false;
        uBytes += ListBytes(n);
    }
    *puBytes = uBytes;
    return true;
}

bool Overlap(const void *a, uint64_t uA, const void *b, uint64_t uB) {
    const auto pa = reinterpret_cast<uintptr_t>(a);
    const auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + uB && pb < pa + uA;
}

} // namespace

YX_API int Y_ExpandRow(const void *pRuns, void *pBuffer, int nStart, int nPixels) {
    if (!pRuns || !pBuffer || nStart < 0 || nPixels < 0) return YX_ERR_PARAMETER;
    const auto *p = static_cast<const uint8_t *>(pRuns);
    const int32_t n = LoadCount(p);
    if (n < 0) return YX_ERR_PARAMETER;
    ExpandRuns(p + 4, n, static_cast<uint64_t>(nStart), static_cast<uint64_t>(nPixels), static_cast<uint8_t *>(pBuffer));
    return YX_OK;
}

YX_API int Y_ExpandRows(const void *pRuns, void *pBuffer, int nWidth, int nRows) {
    if (!pRuns || !pBuffer || nWidth < 0 || nRows < 0) return YX_ERR_PARAMETER;
    const auto *p = static_cast<const uint8_t *>(pRuns);
    auto *pOut = static_cast<uint8_t *>(pBuffer);
    const uint64_t uStride = RowStride(static_cast<uint64_t>(nWidth));
    const uint64_t uBits = (static_cast<uint64_t>(nWidth) + 7) / 8;
    for (int y = 0; y < nRows; ++y) {
        const int32_t n = LoadCount(p);
        if (n < 0) return YX_ERR_PARAMETER;
        ExpandRuns(p + 4, n, 0, static_cast<uint64_t>(nWidth), pOut);
        std::memset(pOut + uBits, 0, static_cast<size_t>(uStride - uBits));
        p += ListBytes(n);
        pOut += uStride;
    }
    return YX_OK;
}

YX_API int Y_CompressRow(void *pRuns, const void *pBuffer, int nCol, int nPixels) {
    if (!pRuns || !pBuffer || nCol < 0 || nPixels < 0) return YX_ERR_PARAMETER;
    auto *p = static_cast<uint8_t *>(pRuns);
    RunWriter writer(p + 4, kNoLimit);
    writer.AddBits(static_cast<const uint8_t *>(pBuffer), static_cast<unsigned>(nCol & 7), static_cast<uint64_t>(nPixels));
    StoreCount(p, static_cast<int32_t>(writer.Finish()));
    return nPixels;
}

YX_API int Y_CompressRows(void *pRuns, const void *pBuffer, int nWidth, int nRows) {
    if (!pRuns || !pBuffer || nWidth < 0 || nRows < 0) return YX_ERR_PARAMETER;
    auto *p = static_cast<uint8_t *>(pRuns);
    const auto *pIn = static_cast<const uint8_t *>(pBuffer);
    const uint64_t uStride = RowStride(static_cast<uint64_t>(nWidth));
    for (int y = 0; y < nRows; ++y) {
        RunWriter writer(p + 4, kNoLimit);
        writer.AddBits(pIn, 0, static_cast<uint64_t>(nWidth));
        const auto n = static_cast<int32_t>(writer.Finish());
        StoreCount(p, n);
        p += ListBytes(n);
        pIn += uStride;
    }
    return YX_OK;
}

YX_API int Y_MirrorCompressedBuffer(const void *pSrcRuns, void *pDstRuns, int nRows) {
    if (!pSrcRuns || !pDstRuns || nRows < 0) return YX_ERR_PARAMETER;
    const auto *pSrc = static_cast<const uint8_t *>(pSrcRuns);
    auto *pDst = static_cast<uint8_t *>(pDstRuns);
    uint64_t uSrcBytes = 0;
    if (!MeasureLists(pSrc, nRows, &uSrcBytes)) return YX_ERR_PARAMETER;
    // Each mirrored row is at most one run longer.
    if (Overlap(pSrc, uSrcBytes, pDst, uSrcBytes + 2 * static_cast<uint64_t>(nRows))) return YX_ERR_PARAMETER;
    for (int y = 0; y < nRows; ++y) {
        const int32_t n = LoadCount(pSrc);
        const uint8_t *pIn = pSrc + 4;
        uint8_t *pOut = pDst + 4;
        size_t m = 0;
        if ((n & 1) == 0) StoreRun(pOut, m++, 0);
        for (int32_t i = n - 1; i >= 1; --i) StoreRun(pOut, m++, LoadRun(pIn, static_cast<size_t>(i)));
        if (n > 0 && LoadRun(pIn, 0) != 0) StoreRun(pOut, m++, LoadRun(pIn, 0));
        StoreCount(pDst, static_cast<int32_t>(m));
        pSrc += ListBytes(n);
        pDst += ListBytes(static_cast<int32_t>(m));
    }
    return YX_OK;
}

YX_API int Y_FlipCompressedBuffer(const void *pSrcRuns, void *pDstRuns, int nRows) {
    if (!pSrcRuns || !pDstRuns || nRows < 0) return YX_ERR_PARAMETER;
    const auto *pSrc = static_cast<const uint8_t *>(pSrcRuns);
    auto *pDst = static_cast<uint8_t *>(pDstRuns);
    uint64_t uTotal = 0;
    if (!MeasureLists(pSrc, nRows, &uTotal)) return YX_ERR_PARAMETER;
    if (Overlap(pSrc, uTotal, pDst, uTotal)) return YX_ERR_PARAMETER;
    uint64_t uEnd = uTotal;
    for (int y = 0; y < nRows; ++y) {
        const size_t uBytes = ListBytes(LoadCount(pSrc));
        uEnd -= uBytes;
        std::memcpy(pDst + uEnd, pSrc, uBytes);
        pSrc += uBytes;
    }
    return YX_OK;
}
