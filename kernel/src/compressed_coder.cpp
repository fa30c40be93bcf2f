// The run-length coder of 1-bit rows: bits to runs a byte at a time through
// byte tables, runs to bits with masks and whole 0xFF bytes, and the exported
// operations on buffers of run lists.
#include "compressed_internal.h"
#include "export_guard.h"

#include <algorithm>

namespace yx::kernel::rle {
namespace {

// Bits [a, b) of a 64-bit word counted from the top, 0 <= a < b <= 64.
inline uint64_t WordMask(uint64_t a, uint64_t b) {
    const uint64_t uFrom = ~uint64_t(0) >> a;
    return b >= 64 ? uFrom : uFrom & ~(~uint64_t(0) >> b);
}

inline void StoreWord(uint8_t *p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

} // namespace

void RunWriter::AddLong(uint64_t uLength) {
    if (m.uCurrent > 0) {
        Emit(m, m.uCurrent);
        Emit(m, 0);
    }
    while (uLength > kMaxRun) {
        Emit(m, kMaxRun);
        Emit(m, 0);
        uLength -= kMaxRun;
    }
    m.uCurrent = static_cast<uint32_t>(uLength);
}

namespace {

using State = RunWriter::State;

// Grows the open run by a piece of at most 8 pixels, cutting it first when it
// would pass 65535.
inline void AddPiece(State &st, uint32_t uLength) {
    if (st.uCurrent + uLength <= kMaxRun) {
        st.uCurrent += uLength;
        return;
    }
    RunWriter::Emit(st, st.uCurrent);
    RunWriter::Emit(st, 0);
    st.uCurrent = uLength;
}

// Adds the run of bits [uStart, uEnd) (bit positions from the top of the
// buffer's first byte). A run that makes the open one pass 65535 is cut
// exactly where growing it a byte at a time would cut it: its piece in its
// first byte, whole bytes, its piece in its last byte.
inline void AppendRun(State &st, int nColour, uint64_t uStart, uint64_t uEnd) {
    const uint64_t uLength = uEnd - uStart;
    if (nColour != st.nColour) {
        RunWriter::Emit(st, st.uCurrent);
        st.uCurrent = 0;
        st.nColour = nColour;
    }
    if (st.uCurrent + uLength <= kMaxRun) {
        st.uCurrent += static_cast<uint32_t>(uLength);
        return;
    }
    if ((uStart >> 3) == ((uEnd - 1) >> 3)) {
        AddPiece(st, static_cast<uint32_t>(uLength));
        return;
    }
    AddPiece(st, static_cast<uint32_t>(8 - (uStart & 7)));
    uint64_t uBytes = (uEnd >> 3) - (uStart >> 3) - 1;
    while (uBytes) {
        const uint64_t uRoom = (kMaxRun - st.uCurrent) / 8;
        if (uBytes <= uRoom) {
            st.uCurrent += static_cast<uint32_t>(8 * uBytes);
            break;
        }
        st.uCurrent += static_cast<uint32_t>(8 * uRoom);
        RunWriter::Emit(st, st.uCurrent);
        RunWriter::Emit(st, 0);
        st.uCurrent = 8;
        uBytes -= uRoom + 1;
    }
    if (uEnd & 7) AddPiece(st, static_cast<uint32_t>(uEnd & 7));
}

// Word w of a bit buffer of uBytes bytes, most significant bit first; bytes
// past the buffer read as 0.
inline uint64_t LoadWord(const uint8_t *p, uint64_t uBytes, uint64_t w) {
    uint64_t v = 0;
    const uint64_t uAt = w * 8;
    if (uAt + 8 <= uBytes) {
        std::memcpy(&v, p + uAt, 8);
    } else {
        uint8_t tail[8] = {};
        std::memcpy(tail, p + uAt, static_cast<size_t>(uBytes - uAt));
        std::memcpy(&v, tail, 8);
    }
    return __builtin_bswap64(v);
}

// Finds the runs a word at a time: the set bits of word ^ (word >> 1, with
// the previous word's last bit on top) are the places where the colour
// changes, taken from the top with a count of leading zeros. Blank stretches
// cost one test per 64 pixels. After the first run every run starts a new
// one, which is the fast path.
void EncodeBits(State &rst, const uint8_t *p, uint64_t s, uint64_t uEnd) {
    State st = rst; // kept in registers through the loop
    const uint64_t uBytes = (uEnd + 7) / 8;
    const uint64_t uWords = (uEnd + 63) / 64;
    uint64_t raw = LoadWord(p, uBytes, 0);
    int nColour = static_cast<int>((raw >> (63 - s)) & 1);
    uint64_t uLast = s; // where the open run of the buffer began
    bool bFirst = true;
    auto emit = [&](uint64_t t) {
        const uint64_t uLength = t - uLast;
        if (!bFirst && uLength <= kMaxRun && st.uCount < st.uCapacity) [[likely]] {
            StoreRun(st.pRuns, st.uCount++, static_cast<uint16_t>(st.uCurrent));
            st.uCurrent = static_cast<uint32_t>(uLength);
            st.nColour = nColour;
        } else {
            AppendRun(st, nColour, uLast, t);
            bFirst = false;
        }
        uLast = t;
        nColour ^= 1;
    };
    // Changes at or before s do not count.
    uint64_t uKeep = (s & 63) == 63 ? 0 : ~uint64_t(0) >> ((s & 63) + 1);
    uint64_t uPrevBit = 0;
    for (uint64_t w = 0; w < uWords; ++w) {
        if (w) raw = w + 1 < uWords ? __builtin_bswap64([&] {
            uint64_t v;
            std::memcpy(&v, p + 8 * w, 8);
            return v;
        }()) : LoadWord(p, uBytes, w);
        uint64_t changes = (raw ^ ((raw >> 1) | (uPrevBit << 63))) & uKeep;
        uKeep = ~uint64_t(0);
        uPrevBit = raw & 1;
        if (w + 1 == uWords && (uEnd & 63)) changes &= ~(~uint64_t(0) >> (uEnd & 63));
        while (changes) {
            const int z = __builtin_clzll(changes);
            emit((w << 6) + static_cast<uint64_t>(z));
            changes &= ~(uint64_t(1) << (63 - z));
        }
    }
    emit(uEnd);
    rst = st;
}

} // namespace

void RunWriter::AddBits(const uint8_t *p, unsigned uBitOffset, uint64_t nBits) {
    if (nBits == 0) return;
    const uint64_t s = uBitOffset & 7;
    EncodeBits(m, p, s, s + nBits);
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

// Builds the bits a 64-bit word at a time: 0-runs only move the position,
// 1-runs set a mask in the word being built or fill whole words.
void ExpandRuns(const uint8_t *pRuns, int32_t nCount, uint64_t uStart, uint64_t uPixels, uint8_t *pOut) {
    const uint64_t uBytes = (uPixels + 7) / 8;
    const uint64_t uEnd = uStart + uPixels;
    uint64_t uWord = 0; // output bit where the word being built starts
    uint64_t acc = 0;
    uint8_t *pWord = pOut;
    // Writes the word being built, and blank words, until bit uBit lies in it.
    auto advanceTo = [&](uint64_t uBit) {
        while (uWord + 64 <= uBit) {
            StoreWord(pWord, acc);
            pWord += 8;
            uWord += 64;
            acc = 0;
        }
    };
    // Runs come in pairs, a 0-run then a 1-run; a last lone 0-run sets nothing.
    uint64_t uPos = 0;
    for (int32_t i = 0; i + 1 < nCount && uPos < uEnd; i += 2) {
        const uint64_t uOnes = uPos + LoadRun(pRuns, static_cast<size_t>(i));
        const uint64_t uNext = uOnes + LoadRun(pRuns, static_cast<size_t>(i) + 1);
        uPos = uNext;
        if (uNext > uStart) {
            const uint64_t a = std::max(uOnes, uStart) - uStart;
            const uint64_t b = std::min(uNext, uEnd) - uStart;
            if (a < b) {
                advanceTo(a);
                if (b - uWord <= 64) {
                    acc |= WordMask(a - uWord, b - uWord);
                } else {
                    StoreWord(pWord, acc | WordMask(a - uWord, 64));
                    pWord += 8;
                    uWord += 64;
                    for (; uWord + 64 <= b; uWord += 64, pWord += 8) StoreWord(pWord, ~uint64_t(0));
                    acc = b > uWord ? WordMask(0, b - uWord) : 0;
                }
            }
        }
    }
    advanceTo(uPixels);
    // The last, partial word: only the bytes that belong to the pixels.
    const uint64_t uLeft = uBytes - static_cast<uint64_t>(pWord - pOut);
    if (uLeft) {
        uint8_t tail[8];
        StoreWord(tail, acc);
        std::memcpy(pWord, tail, static_cast<size_t>(uLeft));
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

YX_API int Y_ExpandRow(const void *pRuns, void *pBuffer, int nStart, int nPixels) try {
    if (!pRuns || !pBuffer || nStart < 0 || nPixels < 0) return YX_ERR_PARAMETER;
    const auto *p = static_cast<const uint8_t *>(pRuns);
    const int32_t n = LoadCount(p);
    if (n < 0) return YX_ERR_PARAMETER;
    ExpandRuns(p + 4, n, static_cast<uint64_t>(nStart), static_cast<uint64_t>(nPixels), static_cast<uint8_t *>(pBuffer));
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ExpandRows(const void *pRuns, void *pBuffer, int nWidth, int nRows) try {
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
} YX_CATCH(-1)

YX_API int Y_CompressRow(void *pRuns, const void *pBuffer, int nCol, int nPixels) try {
    if (!pRuns || !pBuffer || nCol < 0 || nPixels < 0) return YX_ERR_PARAMETER;
    auto *p = static_cast<uint8_t *>(pRuns);
    RunWriter writer(p + 4, kNoLimit);
    writer.AddBits(static_cast<const uint8_t *>(pBuffer), static_cast<unsigned>(nCol & 7), static_cast<uint64_t>(nPixels));
    StoreCount(p, static_cast<int32_t>(writer.Finish()));
    return nPixels;
} YX_CATCH(-1)

YX_API int Y_CompressRows(void *pRuns, const void *pBuffer, int nWidth, int nRows) try {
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
} YX_CATCH(-1)

YX_API int Y_MirrorCompressedBuffer(const void *pSrcRuns, void *pDstRuns, int nRows) try {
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
} YX_CATCH(-1)

YX_API int Y_FlipCompressedBuffer(const void *pSrcRuns, void *pDstRuns, int nRows) try {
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
} YX_CATCH(-1)
