// Shear: rows shifted sideways by an offset growing with the tangent of the
// angle; a vertical shear is a horizontal one between two quarter turns.
#include "progress.h"
#include "rotate_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace yx::kernel {
namespace {

// Upper limit for the bytes of one result row, compared with width times bits per pixel over 8. At
// 24 bits a width of 10922 gives 32766 and passes; 10923 gives 32769 and is refused.
constexpr uint32_t kMaxRowBytes = 32768;

// The caller's status callback, put back on every exit.
class SavedCallback {
public:
    SavedCallback() { m_pfn = Y_GetStatusCallBack(&m_pUser); }
    ~SavedCallback() { Y_SetStatusCallBack(m_pfn, m_pUser); }
    STATUSCALLBACK Callback() const { return m_pfn; }
    void *User() const { return m_pUser; }
    // Reports a percentage through the caller's callback; 1 to go on.
    int Report(int nPercent) const { return m_pfn ? m_pfn(nPercent, m_pUser) : YX_OK; }

private:
    STATUSCALLBACK m_pfn = nullptr;
    void *m_pUser = nullptr;
};

// A second mirror cancels the first, and undo relies on that, so this one call serves both ways.
// Y_ShearBitmap reports the progress of this step itself.
int MirrorQuietly(struct_YORL_Bitmap *p) {
    SuspendStatusCallback off;
    return Y_ReverseBitmap(p);
}

int UnturnQuietly(struct_YORL_Bitmap *p) {
    SuspendStatusCallback off;
    return Y_RotateBitmap(p, -9000, ROTATE_RESIZE, 0);
}

// Run list of a compressed result row: the source runs placed at offset o in
// a row of nNewWidth pixels, the rest of fill bit bFill.
void BuildShearedRuns(const uint8_t *pSrcRuns, uint32_t nWidth, uint32_t nNewWidth, uint32_t o, bool bFill,
                      std::vector<uint32_t> &runs, std::vector<uint8_t> &out) {
    // The list alternates runs of 0 bits and 1 bits and begins with 0 bits, so even entries are 0
    // and odd entries 1. Taking runs 3, 4, 3 from width 10 to width 16 at o = 2 gives 5, 4, 7 with
    // fill 0, and 0, 2, 3, 4, 3, 4 with fill 1.
    runs.clear();
    int32_t n;
    std::memcpy(&n, pSrcRuns, 4);
    // A count of zero or less stands for a row without 1 bits, taken as one 0 run over the full
    // width.
    if (n <= 0) {
        runs.push_back(nWidth);
    } else {
        for (int32_t k = 0; k < n; ++k) {
            uint16_t len;
            std::memcpy(&len, pSrcRuns + 4 + 2 * k, 2);
            runs.push_back(len);
        }
    }
    if (o > 0) {
        // An empty 0 run goes in before the fill run, so the source runs keep their even or odd
        // places.
        if (bFill) {
            runs.insert(runs.begin(), {0u, o});
        } else {
            runs[0] += o;
        }
    }
    const uint32_t t = nNewWidth - nWidth - o;
    if (t > 0) {
        const bool bLastOne = (runs.size() - 1) & 1;
        if (bLastOne == bFill)
            runs.back() += t;
        else
            runs.push_back(t);
    }
    std::vector<uint16_t> emitted;
    emitted.reserve(runs.size() + 4);
    for (uint32_t len : runs) {
        // Stored lengths are 16 bits wide. A longer run is split by an empty run of the other
        // colour: 70000 becomes 65535, 0, 4465, and the runs after it keep their colours.
        while (len > 65535) {
            emitted.push_back(65535);
            emitted.push_back(0);
            len -= 65535;
        }
        emitted.push_back(static_cast<uint16_t>(len));
    }
    out.resize(4 + 2 * emitted.size());
    const int32_t count = static_cast<int32_t>(emitted.size());
    std::memcpy(out.data(), &count, 4);
    std::memcpy(out.data() + 4, emitted.data(), 2 * emitted.size());
}

} // namespace
} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_ShearBitmap(struct_YORL_Bitmap *pBitmap, int nAngle, int bHorizontal, COLORREF crFill) try {
    SavedCallback saved;
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    const int vp = pBitmap->nViewPerspective;
    // Under these four codes stored rows are displayed columns, so a shear that looks horizontal
    // is vertical in memory, and the reverse.
    bool bHorz = bHorizontal != 0;
    if (vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM)
        bHorz = !bHorz;
    // Up to 45 degrees either way keeps the cosine well above zero and the tangent at most 1, so
    // the offset grows by no more than one pixel a row.
    if (nAngle < -4500 || nAngle > 4500)
        return YX_ERR_PARAMETER;
    const bool bNegative = nAngle < 0;
    int nPercent = 0;

    if (!bHorz) {
        const int nStatus = Y_RotateBitmap90(pBitmap, 1, 0, 20);
        if (nStatus != YX_OK)
            return nStatus;
        nPercent = 20;
    }
    // Puts the source back as it came: the mirror undone, then the turn.
    auto undo = [&](bool bMirrored) {
        if (bMirrored)
            MirrorQuietly(pBitmap);
        if (!bHorz)
            UnturnQuietly(pBitmap);
    };
    // A negative angle is done as its positive counterpart on a mirrored source, and the result is
    // mirrored back later, so the row loop handles one direction only.
    if (bNegative) {
        int nStatus = MirrorQuietly(pBitmap);
        if (nStatus != YX_OK) {
            undo(false);
            return nStatus;
        }
        nPercent += 5;
        nStatus = saved.Report(nPercent);
        if (nStatus != YX_OK) {
            undo(true);
            return nStatus;
        }
    }

    const int32_t a = std::abs(nAngle);
    const int64_t sn = SinHundredths(a), cs = SinHundredths(9000 - a);
    const int64_t q = sn / cs, r = sn % cs;
    const int32_t W = pBitmap->nWidth, H = pBitmap->nHeight, d = pBitmap->nBitsPerPixel;
    // The result is wider by the tangent times the height, rounded down: W = 100 and H = 200 at 30
    // degrees give 115 more columns, 215 in all.
    const int64_t W2 = W + (sn * H) / cs;
    if (W2 > 0x7FFFFFFF || static_cast<uint64_t>(W2) * d / 8 > kMaxRowBytes) {
        undo(bNegative);
        return YX_ERR_PARAMETER;
    }

    struct_YORL_Bitmap res{};
    // Flag 1 gives res its own image memory but leaves palette and region shared with the source;
    // freeing with the same flag drops those two pointers first.
    int nStatus = Y_DupBitmapNewDim(&res, pBitmap, static_cast<int>(W2), H, d, 1);
    if (nStatus != YX_OK) {
        undo(bNegative);
        return nStatus;
    }
    const bool bCompressed = (res.uFlags & BITMAP_COMPRESSED) != 0;
    const uint32_t nSrcBpl = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    const uint32_t nDstBpl = static_cast<uint32_t>(res.nBytesPerLine);
    std::vector<uint8_t> srcRow, dstRow, fillRow;
    try {
        srcRow.resize(bCompressed ? 8 + 2 * (static_cast<size_t>(W) + 4 + 2 * (W / 65535 + 1)) : nSrcBpl + 8);
        dstRow.resize(nDstBpl + 8);
    } catch (const std::bad_alloc &) {
        Y_FreeDuplicateBitmap(&res, 1);
        undo(bNegative);
        return YX_ERR_NO_MEMORY;
    }
    // The fill: every row of a plain result; one bit of a compressed one.
    FillRowColor(pBitmap, crFill, dstRow.data(), static_cast<int>(W2));
    const bool bFillBit = (dstRow[0] & 0x80) != 0;
    if (!bCompressed) {
        // Written before the loop, since the loop reads each row back and overwrites only the W
        // shifted pixels, leaving fill on both sides.
        const int nLock = Y_LockBitmap(&res);
        for (int y = 0; y < H; ++y)
            Y_PutBitmapRow(&res, dstRow.data(), y, nDstBpl);
        Y_UnlockBitmap(&res, nLock);
    }

    const int nLockSrc = Y_LockBitmap(pBitmap);
    const int nLockDst = Y_LockBitmap(&res);
    // The loop leaves 20 percent for the turn back and 5 for the last mirror. A negative vertical
    // shear runs from 25 to 75 here, then to 80, then to 100.
    const int nEnd = 100 - (bHorz ? 0 : 20) - (bNegative ? 5 : 0);
    Progress progress(static_cast<uint32_t>(H), nPercent, nEnd);
    nStatus = progress.Start();
    // Decides which end stays in place: TOP_LEFT starts with offset 0 at row H - 1, BOTTOM_LEFT at
    // row 0.
    const bool bUpward = vp == BOTTOM_LEFT || vp == BOTTOM_RIGHT || vp == LEFT_TOP || vp == RIGHT_BOTTOM;
    int64_t nOffset = 0, nAcc = 0;
    std::vector<uint32_t> runs;
    std::vector<uint8_t> runsOut;
    for (int k = 0; nStatus == YX_OK && k < H; ++k) {
        const int y = bUpward ? k : H - 1 - k;
        if (bCompressed) {
            try {
                if (Y_GetBitmapRowCompressed(pBitmap, nullptr, srcRow.data(), y, 1) < 0) {
                    nStatus = YX_ERR_NO_MEMORY;
                    break;
                }
                BuildShearedRuns(srcRow.data(), static_cast<uint32_t>(W), static_cast<uint32_t>(W2),
                                 static_cast<uint32_t>(nOffset), bFillBit, runs, runsOut);
            } catch (const std::bad_alloc &) {
                nStatus = YX_ERR_NO_MEMORY;
                break;
            }
            const int rc = Y_PutBitmapRowCompressed(&res, nullptr, runsOut.data(), y, 1);
            if (rc <= 0) {
                nStatus = rc < 0 ? rc : YX_ERR_NO_MEMORY;
                break;
            }
        } else {
            Y_GetBitmapRow(&res, dstRow.data(), y, nDstBpl);
            Y_GetBitmapRow(pBitmap, srcRow.data(), y, nSrcBpl);
            CopyPixelsTo(dstRow.data(), static_cast<uint32_t>(nOffset), srcRow.data(), 0, static_cast<uint32_t>(W),
                         d);
            Y_PutBitmapRow(&res, dstRow.data(), y, nDstBpl);
        }
        // The tangent is added in whole numbers, with the remainder carried in nAcc. With sn to cs
        // as 3 to 5 the offsets run 0, 0, 1, 1, 2, 2, 3. The offset never passes the exact value
        // rounded down, so it stays within W2 - W, which the unsigned arithmetic in
        // BuildShearedRuns needs.
        nOffset += q;
        nAcc += r;
        if (nAcc > cs) {
            nAcc -= cs;
            ++nOffset;
        }
        nStatus = progress.Step();
    }
    Y_UnlockBitmap(&res, nLockDst);
    Y_UnlockBitmap(pBitmap, nLockSrc);
    if (bCompressed && nStatus == YX_OK)
        Y_TrimBitmapHeap(&res);

    bool bOwnRegion = false;
    if (nStatus == YX_OK && pBitmap->pRgn && DisTable().pfnCopyRgnOffset && DisTable().pfnShearRgn) {
        nStatus = DisTable().pfnCopyRgnOffset(&res, pBitmap, 0, 0);
        if (nStatus == YX_OK)
            bOwnRegion = true;
        else
            res.pRgn = pBitmap->pRgn; // still the shared one
        if (nStatus == YX_OK)
            nStatus = DisTable().pfnShearRgn(&res, nAngle);
    }
    int nNow = nEnd;
    if (nStatus == YX_OK && bNegative) {
        nStatus = MirrorQuietly(&res);
        nNow += 5;
        if (nStatus == YX_OK)
            nStatus = saved.Report(nNow);
    }
    if (nStatus == YX_OK && !bHorz)
        nStatus = Y_RotateBitmap90(&res, 0, static_cast<uint32_t>(nNow), 100);

    if (nStatus != YX_OK) {
        // The release below clears pRgn without deleting it, because its flags lack 0x4, so a
        // region made here has to go first.
        if (bOwnRegion && res.pRgn) {
            Y_DeleteYorlRgn(res.pRgn);
            res.pRgn = nullptr;
        }
        Y_FreeDuplicateBitmap(&res, 1);
        undo(bNegative);
        return nStatus;
    }
    if (bOwnRegion) {
        YorlRgn *pOld = pBitmap->pRgn;
        pBitmap->pRgn = nullptr;
        Y_DeleteYorlRgn(pOld);
    }
    ReplaceBitmapRecord(pBitmap, &res);
    return YX_OK;
} YX_CATCH(-1)
