// Turns by quarter and half turns: plain buffers, bitmaps in every storage
// form, compressed 1-bit pages, and turns of the view perspective code alone.
#include "progress.h"
#include "rotate_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace yx::kernel {

void ReplaceBitmapRecord(struct_YORL_Bitmap *pCaller, struct_YORL_Bitmap *pResult) {
    Y_FreeImage(pCaller, 0);
    *pCaller = *pResult;
}

namespace {

constexpr uint64_t kExpandLimit = 18000000; // bytes of a compressed page turned expanded
constexpr uint32_t kRunCut = 32767;

bool StoredSenseInverted(int nViewPerspective) {
    return nViewPerspective == TOP_RIGHT || nViewPerspective == BOTTOM_LEFT || nViewPerspective == LEFT_TOP ||
           nViewPerspective == RIGHT_BOTTOM;
}

// Rows per band of destination rows: about a megabyte, a multiple of 8.
uint32_t BandRows(uint32_t nDstBytesPerLine, uint32_t nRowsTotal) {
    uint32_t n = static_cast<uint32_t>((1u << 20) / std::max<uint32_t>(nDstBytesPerLine, 1));
    n = std::max<uint32_t>(8, n & ~7u);
    n = std::min<uint32_t>(n, 512);
    return std::min(n, nRowsTotal);
}

// Rows of a bitmap that lie one after another in memory from row 0.
const uint8_t *ContiguousRows(struct_YORL_Bitmap *pBitmap) {
    uint8_t *pFirst = StoredRowPtr(pBitmap, 0);
    if (!pFirst || pBitmap->nHeight <= 0)
        return nullptr;
    uint8_t *pLast = StoredRowPtr(pBitmap, pBitmap->nHeight - 1);
    if (pLast != pFirst + static_cast<size_t>(pBitmap->nHeight - 1) * static_cast<uint32_t>(pBitmap->nBytesPerLine))
        return nullptr;
    return pFirst;
}

// Quarter turn of the stored image of pSrc into the fresh pDst (H x W).
int TurnPlainBitmap(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst, bool bCw, Progress &progress) {
    const uint32_t W = static_cast<uint32_t>(pSrc->nWidth), H = static_cast<uint32_t>(pSrc->nHeight);
    const int nBits = pSrc->nBitsPerPixel;
    const uint32_t nSrcBpl = static_cast<uint32_t>(pSrc->nBytesPerLine);
    const uint32_t nDstBpl = static_cast<uint32_t>(pDst->nBytesPerLine);
    const uint32_t nBand = BandRows(nDstBpl, W);

    const uint8_t *pSrcRows = ContiguousRows(pSrc);
    uint8_t *pDstRows = const_cast<uint8_t *>(ContiguousRows(pDst));
    std::vector<uint8_t> stripe, band;
    try {
        if (!pSrcRows)
            stripe.resize(static_cast<size_t>(H) * (RowBytes64(nBand + 16, nBits) + 8));
        if (!pDstRows)
            band.resize(static_cast<size_t>(nBand) * nDstBpl);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }

    uint32_t nStepsDone = 0;
    for (uint32_t r0 = 0; r0 < W; r0 += nBand) {
        const uint32_t nRows = std::min(nBand, W - r0);
        // Source columns of this band.
        uint32_t cLo = bCw ? r0 : W - r0 - nRows;
        if (nBits == 12)
            cLo &= ~1u;
        const uint32_t cHi = bCw ? r0 + nRows : W - r0;
        const size_t nByte0 = ColumnByteOffset(nBits, cLo);
        const uint8_t *pIn;
        size_t nInStride;
        if (pSrcRows) {
            pIn = pSrcRows + nByte0;
            nInStride = nSrcBpl;
        } else {
            const size_t nEnd = std::min<size_t>(nSrcBpl, RowBytes64(cHi, nBits) + 0);
            const uint32_t nSpan = static_cast<uint32_t>(std::max<size_t>(nEnd, nByte0 + 1) - nByte0);
            nInStride = nSpan;
            for (uint32_t g = 0; g < H; ++g)
                Y_GetBitmapRowCol(pSrc, stripe.data() + static_cast<size_t>(g) * nSpan, static_cast<int>(g),
                                  static_cast<int>(cLo), nSpan);
            pIn = stripe.data();
        }
        uint8_t *pOut;
        if (pDstRows) {
            pOut = pDstRows + static_cast<size_t>(r0) * nDstBpl;
        } else {
            std::memset(band.data(), 0, static_cast<size_t>(nRows) * nDstBpl);
            pOut = band.data();
        }
        TurnBand(pIn, nInStride, nByte0, W, H, nBits, bCw, r0, nRows, pOut, nDstBpl);
        if (!pDstRows)
            for (uint32_t r = 0; r < nRows; ++r)
                Y_PutBitmapRow(pDst, band.data() + static_cast<size_t>(r) * nDstBpl, static_cast<int>(r0 + r),
                               nDstBpl);
        // One progress step per source row, spread over the bands.
        const uint32_t nTarget = static_cast<uint32_t>(static_cast<uint64_t>(H) * (r0 + nRows) / W);
        for (; nStepsDone < nTarget; ++nStepsDone) {
            const int nStatus = progress.Step();
            if (nStatus != YX_OK)
                return nStatus;
        }
    }
    return YX_OK;
}

// Run tally of one destination row of the compressed turn.
struct RunTally {
    uint16_t nZeros = 0;
    uint16_t nOnes = 0xFFFF; // 0xFFFF: still in a run of 0-bits
    std::vector<uint16_t> runs;
    void Append(uint32_t z, uint32_t o) {
        runs.push_back(static_cast<uint16_t>(z));
        runs.push_back(static_cast<uint16_t>(o));
    }
    void Zero() {
        if (nOnes == 0xFFFF) {
            if (++nZeros == kRunCut) {
                Append(kRunCut, 0);
                nZeros = 0;
            }
        } else {
            Append(nZeros, nOnes);
            nZeros = 1;
            nOnes = 0xFFFF;
        }
    }
    void One() {
        if (nOnes == 0xFFFF) {
            nOnes = 1;
        } else if (++nOnes == kRunCut) {
            Append(nZeros, kRunCut);
            nZeros = 0;
            nOnes = 0xFFFF;
        }
    }
    void Finish() {
        runs.push_back(nZeros);
        if (nOnes != 0xFFFF)
            runs.push_back(nOnes);
    }
};

// Quarter turn of a compressed page without expanding it.
int TurnCompressedBitmap(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst, bool bCw, Progress &progress) {
    const uint32_t W = static_cast<uint32_t>(pSrc->nWidth), H = static_cast<uint32_t>(pSrc->nHeight);
    if (Y_GrowBitmapHeap(pDst, static_cast<int>(std::min<uint32_t>(pSrc->uDataSize, 0x7FFFFFFF))) != YX_OK)
        return YX_ERR_NO_MEMORY;
    std::vector<RunTally> tallies;
    std::vector<uint8_t> rowRuns;
    try {
        tallies.resize(W);
        rowRuns.resize(8 + 2 * (static_cast<size_t>(W) + 4 + 2 * (W / 65535 + 1)));
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    try {
        for (uint32_t i = 0; i < H; ++i) {
            const uint32_t g = bCw ? H - 1 - i : i;
            if (Y_GetBitmapRowCompressed(pSrc, nullptr, rowRuns.data(), g, 1) < 0)
                return YX_ERR_NO_MEMORY;
            int32_t n;
            std::memcpy(&n, rowRuns.data(), 4);
            uint32_t p = 0;
            if (n <= 0) {
                for (; p < W; ++p)
                    tallies[p].Zero();
            }
            for (int32_t k = 0; k < n && p < W; ++k) {
                uint16_t len;
                std::memcpy(&len, rowRuns.data() + 4 + 2 * k, 2);
                const uint32_t end = std::min<uint32_t>(W, p + len);
                if (k & 1)
                    for (; p < end; ++p)
                        tallies[p].One();
                else
                    for (; p < end; ++p)
                        tallies[p].Zero();
            }
            for (; p < W; ++p) // a short list: the rest reads as 0-bits
                tallies[p].Zero();
            const int nStatus = progress.Step();
            if (nStatus != YX_OK)
                return nStatus;
        }
        std::vector<uint8_t> out;
        for (uint32_t p = 0; p < W; ++p) {
            RunTally &t = tallies[p];
            t.Finish();
            out.resize(4 + 2 * t.runs.size());
            const int32_t n = static_cast<int32_t>(t.runs.size());
            std::memcpy(out.data(), &n, 4);
            std::memcpy(out.data() + 4, t.runs.data(), 2 * t.runs.size());
            std::vector<uint16_t>().swap(t.runs);
            const uint32_t nRow = bCw ? p : W - 1 - p;
            const int r = Y_PutBitmapRowCompressed(pDst, nullptr, out.data(), nRow, 1);
            if (r <= 0)
                return r < 0 ? r : YX_ERR_NO_MEMORY;
        }
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    Y_TrimBitmapHeap(pDst);
    return YX_OK;
}

} // namespace

// Half turn in place (the 180-degree path of the turn by any angle).
int HalfTurnBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uFirst, uint32_t uLast) {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    const int H = pBitmap->nHeight, W = pBitmap->nWidth;
    Progress progress(static_cast<uint32_t>((H + 1) / 2), static_cast<int>(uFirst), static_cast<int>(uLast));
    int nStatus = progress.Start();
    if (nStatus != YX_OK)
        return nStatus;
    if (pBitmap->uFlags & BITMAP_COMPRESSED) {
        const size_t nBytes = 8 + 2 * (static_cast<size_t>(W) + 4 + 2 * (W / 65535 + 1));
        std::unique_ptr<uint8_t[]> pA(new (std::nothrow) uint8_t[nBytes]);
        std::unique_ptr<uint8_t[]> pB(new (std::nothrow) uint8_t[nBytes]);
        std::unique_ptr<uint8_t[]> pM(new (std::nothrow) uint8_t[nBytes]);
        if (!pA || !pB || !pM)
            return YX_ERR_NO_MEMORY;
        for (int i = 0, j = H - 1; i <= j; ++i, --j) {
            if (i == j) {
                nStatus = MirrorStoredRow(pBitmap, i);
            } else {
                int r = Y_GetBitmapRowCompressed(pBitmap, nullptr, pA.get(), i, 1);
                if (r > 0)
                    r = Y_GetBitmapRowCompressed(pBitmap, nullptr, pB.get(), j, 1);
                if (r > 0) {
                    Y_MirrorCompressedBuffer(pB.get(), pM.get(), 1);
                    r = Y_PutBitmapRowCompressed(pBitmap, nullptr, pM.get(), i, 1);
                }
                if (r > 0) {
                    Y_MirrorCompressedBuffer(pA.get(), pM.get(), 1);
                    r = Y_PutBitmapRowCompressed(pBitmap, nullptr, pM.get(), j, 1);
                }
                nStatus = r > 0 ? YX_OK : (r < 0 ? r : YX_ERR_NO_MEMORY);
            }
            if (nStatus != YX_OK)
                return nStatus;
            nStatus = progress.Step();
            if (nStatus != YX_OK)
                return nStatus;
        }
    } else {
        const uint32_t nBpl = static_cast<uint32_t>(pBitmap->nBytesPerLine);
        std::unique_ptr<uint8_t[]> pA(new (std::nothrow) uint8_t[nBpl + 1]);
        if (!pA)
            return YX_ERR_NO_MEMORY;
        std::unique_ptr<uint8_t[]> pB(new (std::nothrow) uint8_t[nBpl + 1]);
        if (!pB)
            return YX_ERR_NO_MEMORY;
        const int nLock = Y_LockBitmap(pBitmap);
        for (int i = 0, j = H - 1; i <= j; ++i, --j) {
            Y_GetBitmapRow(pBitmap, pA.get(), i, nBpl);
            Y_MirrorLine(pA.get(), W, pBitmap->nBitsPerPixel);
            if (i != j) {
                Y_GetBitmapRow(pBitmap, pB.get(), j, nBpl);
                Y_MirrorLine(pB.get(), W, pBitmap->nBitsPerPixel);
                Y_PutBitmapRow(pBitmap, pB.get(), i, nBpl);
            }
            Y_PutBitmapRow(pBitmap, pA.get(), j, nBpl);
            nStatus = progress.Step();
            if (nStatus != YX_OK)
                break;
        }
        Y_UnlockBitmap(pBitmap, nLock);
        if (nStatus != YX_OK)
            return nStatus;
    }
    if (DisTable().pfnRotateRgn)
        nStatus = DisTable().pfnRotateRgn(pBitmap, W, H, 18000);
    return nStatus;
}

} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_RotateBitmap90(struct_YORL_Bitmap *pBitmap, int bClockwise, uint32_t uFirstPercent,
                            uint32_t uLastPercent) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    struct_YORL_Bitmap expanded{};
    struct_YORL_Bitmap *pSrc = pBitmap;
    bool bExpanded = false;
    bool bCompressedTurn = false;
    if (pBitmap->uFlags & BITMAP_COMPRESSED) {
        const uint64_t uSize = static_cast<uint64_t>(static_cast<uint32_t>(pBitmap->nBytesPerLine)) *
                               static_cast<uint32_t>(pBitmap->nHeight);
        if (uSize <= kExpandLimit) {
            const int nStatus = Y_IntDupExpandedBitmap(&expanded, pBitmap);
            if (nStatus != YX_OK)
                return nStatus;
            pSrc = &expanded;
            bExpanded = true;
        } else {
            bCompressedTurn = true;
        }
    }
    auto dropExpanded = [&]() {
        if (bExpanded)
            Y_FreeDuplicateBitmap(&expanded, 1);
    };

    const int W = pSrc->nWidth, H = pSrc->nHeight;
    struct_YORL_Bitmap dst{};
    int nStatus = Y_DupBitmapNewDim(&dst, pSrc, H, W, pSrc->nBitsPerPixel, 1);
    if (nStatus != YX_OK) {
        dropExpanded();
        return nStatus;
    }
    dst.nXResolution = pSrc->nYResolution;
    dst.nYResolution = pSrc->nXResolution;

    const bool bCw = (bClockwise != 0) != StoredSenseInverted(pSrc->nViewPerspective);
    const int nLockSrc = Y_LockBitmap(pSrc);
    const int nLockDst = Y_LockBitmap(&dst);
    Progress progress(static_cast<uint32_t>(H), static_cast<int>(uFirstPercent), static_cast<int>(uLastPercent));
    nStatus = progress.Start();
    if (nStatus == YX_OK)
        nStatus = bCompressedTurn ? TurnCompressedBitmap(pSrc, &dst, bCw, progress)
                                  : TurnPlainBitmap(pSrc, &dst, bCw, progress);
    if (nStatus == YX_OK && DisTable().pfnRotateRgn)
        nStatus = DisTable().pfnRotateRgn(&dst, W, H, bClockwise ? 9000 : -9000);
    Y_UnlockBitmap(&dst, nLockDst);
    Y_UnlockBitmap(pSrc, nLockSrc);
    if (nStatus != YX_OK) {
        Y_FreeDuplicateBitmap(&dst, 1);
        dropExpanded();
        return nStatus;
    }

    int nResult = YX_OK;
    if (bExpanded) {
        // Back to compressed storage, as the caller had it.
        struct_YORL_Bitmap packed{};
        nResult = Y_IntDupExpandedBitmap(&packed, &dst);
        if (nResult == YX_OK) {
            Y_FreeDuplicateBitmap(&dst, 1);
            dst = packed;
        }
        Y_FreeDuplicateBitmap(&expanded, 1);
    }
    ReplaceBitmapRecord(pBitmap, &dst);
    return nResult;
} YX_CATCH(-1)

YX_API int Y_RotateBitmapViewPerspective(struct_YORL_Bitmap *pBitmap, int nDegrees) try {
    if (!pBitmap)
        return YX_ERR_BITMAP;
    int nAngle = nDegrees % 360;
    if (nAngle < 0)
        nAngle += 360;
    if (nAngle % 90)
        return YX_ERR_PARAMETER;
    auto step = [](int nCode) {
        switch (nCode) {
        case TOP_LEFT: return RIGHT_TOP;
        case RIGHT_TOP: return BOTTOM_RIGHT;
        case BOTTOM_RIGHT: return LEFT_BOTTOM;
        case LEFT_BOTTOM: return TOP_LEFT;
        case BOTTOM_LEFT: return LEFT_TOP;
        case LEFT_TOP: return TOP_RIGHT;
        case TOP_RIGHT: return RIGHT_BOTTOM;
        case RIGHT_BOTTOM: return BOTTOM_LEFT;
        default: return -1;
        }
    };
    if (step(pBitmap->nViewPerspective) < 0)
        return nAngle == 0 ? YX_OK : YX_ERR_PARAMETER;
    for (int k = 0; k < nAngle / 90; ++k)
        pBitmap->nViewPerspective = step(pBitmap->nViewPerspective);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_RotateBuffer90(const void *pSrc, void *pDst, int bClockwise, int nWidth, int nHeight,
                            int nBitsPerPixel) try {
    if (!pSrc || !pDst || nWidth <= 0 || nHeight <= 0 || !IsKernelDepth(nBitsPerPixel))
        return YX_OK;
    const uint32_t W = static_cast<uint32_t>(nWidth), H = static_cast<uint32_t>(nHeight);
    const size_t nSrcStride = RowBytes64(W, nBitsPerPixel);
    const size_t nDstStride = RowBytes64(H, nBitsPerPixel);
    TurnBand(static_cast<const uint8_t *>(pSrc), nSrcStride, 0, W, H, nBitsPerPixel, bClockwise != 0, 0, W,
             static_cast<uint8_t *>(pDst), nDstStride);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_RotateBuffer180(const void *pSrc, void *pDst, int nWidth, int nHeight, int nBitsPerPixel) try {
    if (!pSrc || !pDst || nWidth <= 0 || nHeight <= 0)
        return YX_OK;
    const size_t nStride = RowBytes64(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nBitsPerPixel));
    const auto *s = static_cast<const uint8_t *>(pSrc);
    auto *d = static_cast<uint8_t *>(pDst);
    for (int i = 0; i < nHeight; ++i) {
        uint8_t *pRow = d + static_cast<size_t>(nHeight - 1 - i) * nStride;
        std::memcpy(pRow, s + static_cast<size_t>(i) * nStride, nStride);
        Y_MirrorLine(pRow, nWidth, nBitsPerPixel);
    }
    return YX_OK;
} YX_CATCH(-1)
