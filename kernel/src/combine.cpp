// Combining a rectangle of one bitmap into another under an operation code:
// bitwise on whole bytes where the result is a bit pattern of the operands,
// saturating arithmetic on channel values otherwise.
#include "progress.h"
#include "rotate_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace yx::kernel {
namespace {

// What an operation code means for one destination depth, worked out once and then used for each
// row.
struct Plan {
    uint32_t uSrcField, uDstField, uOpField, uResField;
    uint32_t T;      // truth table: bit 3 s1 d1, bit 2 s1 d0, bit 1 s0 d1, bit 0 s0 d0
    // True when the truth table alone gives the result, so pixels can be combined as raw bits
    // without splitting channels.
    bool bBitwise;
    // An operand that cannot affect the result is not read. Without bReadSrc the source is neither
    // checked, locked nor used for clipping.
    bool bReadSrc, bReadDst;
};

bool IsDivision(uint32_t uOp) { return uOp == CB_OP_DIVSRC || uOp == CB_OP_DIVDST; }

// The operand fields must be 0 to 3 after shifting, since they index four-entry tables;
// Y_CombineBitmap checks this first.
Plan MakePlan(uint32_t uOperation, int nDstBits) {
    Plan p{};
    p.uSrcField = uOperation & 0xF;
    p.uDstField = uOperation & 0xF0;
    p.uOpField = uOperation & 0xF00;
    p.uResField = uOperation & 0xF000;
    static const uint32_t kSrc[4] = {12, 3, 0, 15};
    static const uint32_t kDst[4] = {10, 5, 0, 15};
    // Source and destination as truth-table columns, 1100 and 1010 when taken unchanged. AND then
    // gives 1000, or 8: set only where both bits are set.
    const uint32_t S = kSrc[p.uSrcField], D = kDst[p.uDstField >> 4];
    uint32_t T = 0;
    switch (p.uOpField) {
    case CB_OP_AND:
    case CB_OP_MUL:
    case CB_OP_MIN: T = D & S; break;
    case CB_OP_OR:
    case CB_OP_ADD:
    case CB_OP_AVG:
    case CB_OP_MAX: T = D | S; break;
    case CB_OP_XOR: T = D ^ S; break;
    case CB_OP_SUBSRC: T = D & ~S; break;
    case CB_OP_SUBDST: T = S & ~D; break;
    // A division has no bit pattern, so T records just its numerator. That is why MakePlan keeps T
    // values of 3, 5, 10 and 12 from making a division bitwise.
    case CB_OP_DIVSRC: T = D; break;
    case CB_OP_DIVDST: T = S; break;
    }
    if (p.uResField == CB_RES_NOT)
        T = ~T;
    else if (p.uResField == CB_RES_0)
        T = 0;
    else if (p.uResField == CB_RES_1)
        T = 15;
    // The complement of T sets bits above the four table entries; they must go before T is
    // compared with 0 to 15.
    T &= 15;
    p.T = T;
    // T of 12, 3, 10 and 5 stand for the source, its inverse, the destination and its inverse. At
    // 1 bit per pixel the table is used for the arithmetic codes too.
    p.bBitwise = nDstBits == 1 || p.uOpField == CB_OP_AND || p.uOpField == CB_OP_OR || p.uOpField == CB_OP_XOR ||
                 T == 0 || T == 15 ||
                 ((T == 3 || T == 5 || T == 10 || T == 12) && !IsDivision(p.uOpField));
    if (p.bBitwise) {
        // The source is irrelevant when both halves of T agree: 10 is 1010, the same for source
        // bit 1 and 0. The next line applies the same test to the destination.
        p.bReadSrc = !(T == 0 || T == 5 || T == 10 || T == 15);
        p.bReadDst = !(T == 0 || T == 3 || T == 12 || T == 15);
    } else {
        p.bReadSrc = p.bReadDst = true;
    }
    return p;
}

// Builds the result from the four source and destination bit combinations that T selects. T of 6
// selects the two where the bits differ, which is XOR.
template <typename U> inline U BitwiseT(uint32_t T, U s, U d) {
    U r = 0;
    if (T & 8)
        r |= s & d;
    if (T & 4)
        r |= s & ~d;
    if (T & 2)
        r |= ~s & d;
    if (T & 1)
        r |= ~s & ~d;
    return r;
}

// Works on one channel value, with m as full scale. Results that could go past the range saturate
// at 0 or m.
inline uint32_t Arith(uint32_t uOp, uint32_t d, uint32_t s, uint32_t m) {
    switch (uOp) {
    case CB_OP_ADD: return std::min<uint32_t>(d + s, m);
    case CB_OP_SUBSRC: return s < d ? d - s : 0;
    case CB_OP_SUBDST: return d < s ? s - d : 0;
    // Scaled so that m acts as 1.0: with m of 255, 128 times 128 gives 16384 / 255, or 64. The
    // limit matters for gray, where an inverted operand can exceed m.
    case CB_OP_MUL: return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(d) * s / m, m));
    case CB_OP_DIVSRC:
        // A zero divisor gives full scale, even for 0 / 0. Otherwise the quotient is scaled by m:
        // 64 over 128 at 255 gives 127, rounded down.
        return s == 0 ? m : static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(m) * d / s, m));
    case CB_OP_DIVDST:
        return d == 0 ? m : static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(m) * s / d, m));
    case CB_OP_AVG: return (d + s) >> 1;
    case CB_OP_MIN: return std::min(d, s);
    case CB_OP_MAX: return std::max(d, s);
    default: return d;
    }
}

// Progress when no pixel is to be touched: 0, then 100.
int OpeningAndClosing() {
    Progress progress(1);
    int nStatus = progress.Start();
    if (nStatus != YX_OK)
        return nStatus;
    return progress.Report(100);
}

// Assembled from single bytes, so rows need no alignment and the result does not depend on the
// processor's byte order: 0x34, 0x12 reads as 0x1234.
inline uint32_t Le16(const uint8_t *p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }
inline void PutLe16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Both positions are in stored coordinates after any change of perspective. One width and height
// serve source and destination.
struct CoreArgs {
    struct_YORL_Bitmap *pDst;
    int nLeft, nTop, nWidth, nHeight;
    struct_YORL_Bitmap *pSrc;
    int nSrcLeft, nSrcTop;
    Plan plan;
};

// Working values of one row of the area, combined in place into pD.
class RowCombiner {
public:
    RowCombiner(const Plan &plan, struct_YORL_Bitmap *pDst) : m_plan(plan), m_nBits(pDst->nBitsPerPixel) {
        m_bGray = pDst->nOrder == ORDER_GRAY && (m_nBits == 12 || m_nBits == 16);
        if (m_bGray) {
            int nBits = 0;
            Y_GetGrayParams(m_nBits, m_nBits, pDst->nLowBit, pDst->nHighBit, &nBits, &m_uMask, &m_nShift);
            // Shifting a 32-bit value by a negative count or by more than 31 is undefined, so such
            // a shift is replaced by 0.
            if (m_nShift < 0 || m_nShift > 31)
                m_nShift = 0;
        }
    }

    // pS: source pixels aligned with the destination row pD; columns x0..x1.
    void Combine(const uint8_t *pS, uint8_t *pD, uint32_t x0, uint32_t x1) const {
        // Gray comes first, even for bitwise plans, because its values must be shifted and masked
        // to the window before they are combined.
        if (m_bGray)
            CombineGray(pS, pD, x0, x1);
        else if (m_plan.bBitwise)
            CombineBytes(pS, pD, x0, x1);
        else
            CombineArith(pS, pD, x0, x1);
    }

private:
    // Works on whole bytes, so pixels beside x0 and x1 that share an edge byte change in pD too.
    // CombineCore therefore passes cut column ranges when it writes the row.
    void CombineBytes(const uint8_t *pS, uint8_t *pD, uint32_t x0, uint32_t x1) const {
        const size_t b0 = ColumnByteOffset(m_nBits, x0);
        // Rounded up to include a partly used last byte: at 4 bits, x1 of 3 gives (12 + 7) / 8, or
        // 2 bytes.
        const size_t b1 = (static_cast<uint64_t>(x1) * m_nBits + 7) / 8;
        const uint32_t T = m_plan.T;
        size_t b = b0;
        // Eight bytes at a time, through memcpy because the rows may be unaligned. The loop below
        // finishes the remaining 0 to 7 bytes.
        for (; b + 8 <= b1; b += 8) {
            uint64_t s, d;
            std::memcpy(&s, pS + b, 8);
            std::memcpy(&d, pD + b, 8);
            const uint64_t r = BitwiseT<uint64_t>(T, s, d);
            std::memcpy(pD + b, &r, 8);
        }
        for (; b < b1; ++b)
            pD[b] = BitwiseT<uint8_t>(T, pS[b], pD[b]);
    }

    // A constant operand (only divisions reach here with one) takes its
    // constant's place: 0, or every bit of the working value's range.
    static uint32_t Operand(uint32_t uField, uint32_t v, uint32_t nNot, uint32_t nZero, uint32_t nOne, uint32_t m,
                            uint32_t uAll) {
        // Inverts within uAll, not m. For gray with a mask of 0xFFF, the inverse of 5 is 0xFFFA,
        // which is above m.
        if (uField == nNot)
            return ~v & uAll;
        if (uField == nZero)
            return 0;
        if (uField == nOne)
            return m;
        return v;
    }

    // Operands are inverted or replaced first, then combined, and the result is inverted last:
    // 8-bit 200 + 100 saturates to 255, and its inverse is 0. Constant results do not come here,
    // since they make the plan bitwise.
    uint32_t Value(uint32_t d, uint32_t s, uint32_t m, uint32_t uAll) const {
        const uint32_t sv = Operand(m_plan.uSrcField, s, CB_SRC_NOT, CB_SRC_0, CB_SRC_1, m, uAll);
        const uint32_t dv = Operand(m_plan.uDstField, d, CB_DST_NOT, CB_DST_0, CB_DST_1, m, uAll);
        uint32_t r = Arith(m_plan.uOpField, dv, sv, m);
        if (m_plan.uResField == CB_RES_NOT)
            r = ~r & uAll;
        return r;
    }

    void CombineArith(const uint8_t *pS, uint8_t *pD, uint32_t x0, uint32_t x1) const {
        switch (m_nBits) {
        case 8:
        case 24:
        case 32: {
            const size_t b0 = ColumnByteOffset(m_nBits, x0), b1 = ColumnByteOffset(m_nBits, x1);
            // Each byte is one channel, including the fourth byte of a 32-bit pixel.
            for (size_t b = b0; b < b1; ++b)
                pD[b] = static_cast<uint8_t>(Value(pD[b], pS[b], 255, 255));
            break;
        }
        case 48:
        case 64: {
            const size_t b0 = ColumnByteOffset(m_nBits, x0), b1 = ColumnByteOffset(m_nBits, x1);
            for (size_t b = b0; b < b1; b += 2)
                PutLe16(pD + b, Value(Le16(pD + b), Le16(pS + b), 65535, 65535));
            break;
        }
        case 16: // 5-5-5 colour: three 5-bit values; bit 15 stays with the destination
            for (uint32_t x = x0; x < x1; ++x) {
                const uint32_t d = Le16(pD + 2 * x), s = Le16(pS + 2 * x);
                uint32_t r = d & 0x8000;
                // Each field is handled alone, so a carry cannot run into its neighbour: green is
                // bits 5 to 9, and 20 + 15 stops at 31.
                for (int k = 0; k < 3; ++k)
                    r |= Value((d >> (5 * k)) & 31, (s >> (5 * k)) & 31, 31, 31) << (5 * k);
                PutLe16(pD + 2 * x, r);
            }
            break;
        default: { // 2-7 bits: palette indexes
            // The largest index is the full scale: at 4 bits m is 15, so adding 12 and 6 gives 15.
            const uint32_t m = (1u << m_nBits) - 1;
            for (uint32_t x = x0; x < x1; ++x)
                SetPackedPixel(pD, x, m_nBits,
                               Value(GetPackedPixel(pD, x, m_nBits), GetPackedPixel(pS, x, m_nBits), m, m));
            break;
        }
        }
    }

    // Gray: windowed values as 16-bit numbers, stored back inside the window.
    void CombineGray(const uint8_t *pS, uint8_t *pD, uint32_t x0, uint32_t x1) const {
        for (uint32_t x = x0; x < x1; ++x) {
            const uint32_t rawS = m_nBits == 12 ? GetPackedPixel(pS, x, 12) : Le16(pS + 2 * x);
            const uint32_t rawD = m_nBits == 12 ? GetPackedPixel(pD, x, 12) : Le16(pD + 2 * x);
            // Brings the window down to bit 0, so both operands are plain numbers before they are
            // combined.
            const uint32_t s = ((rawS >> m_nShift) & m_uMask) & 0xFFFF;
            const uint32_t d = ((rawD >> m_nShift) & m_uMask) & 0xFFFF;
            uint32_t r;
            if (m_plan.bBitwise)
                r = BitwiseT<uint32_t>(m_plan.T, s, d) & 0xFFFF;
            else
                r = Value(d, s, m_uMask, 0xFFFF);
            // The result is cut to the window and moved back; bits outside the window are stored
            // as zero. With mask 0xFF and shift 4, 0x1AB becomes 0xAB and is stored as 0xAB0.
            const uint32_t stored = (r & m_uMask) << m_nShift;
            if (m_nBits == 12)
                SetPackedPixel(pD, x, 12, stored);
            else
                PutLe16(pD + 2 * x, stored);
        }
    }

    Plan m_plan;
    int m_nBits;
    bool m_bGray = false;
    uint32_t m_uMask = 0xFFFF;
    int m_nShift = 0;
};

// These two perspectives differ only in row order, so the core can read rows in reverse and needs
// no converted copy.
bool IsTopBottomPair(int a, int b) {
    return (a == TOP_LEFT && b == BOTTOM_LEFT) || (a == BOTTOM_LEFT && b == TOP_LEFT);
}

// Clips the rectangle, then reads, combines and writes one row at a time. While it runs, the
// destination's region may be a temporary one, which is replaced by the kept region before
// returning.
int CombineCore(CoreArgs &args) {
    struct_YORL_Bitmap *pDst = args.pDst;
    struct_YORL_Bitmap *pSrc = args.pSrc;
    const Plan &plan = args.plan;
    const YorlDispatchTable &table = DisTable();
    bool bReverse = false;
    int nSrcTop = args.nSrcTop;
    if (plan.bReadSrc) {
        if (!(pSrc->uFlags & BITMAP_ALLOCATED) || pSrc->nBitsPerPixel != pDst->nBitsPerPixel ||
            pSrc->nOrder != pDst->nOrder)
            return YX_ERR_PARAMETER;
        if (IsTopBottomPair(pSrc->nViewPerspective, pDst->nViewPerspective)) {
            bReverse = true;
            // Counts the top from the other end: in a source 100 rows high, a 20-row area at 10
            // starts at 100 - 10 - 20, or 70.
            nSrcTop = pSrc->nHeight - nSrcTop - args.nHeight;
        }
    }

    // Source region: the destination's region is intersected with it for the call.
    bool bRegionSwap = false;
    // The destination's own region, possibly null. It is set aside while a copy of it takes part
    // in the intersection, so the original stays unchanged.
    YorlRgn *pKept = nullptr;
    if (plan.bReadSrc && pSrc->pRgn && table.pfnCopyYorlRgn && table.pfnMoveRgn && table.pfnAttachRgn &&
        table.pfnReverseRgnRows) {
        YorlRgn *pCopy = nullptr;
        int nStatus = table.pfnCopyYorlRgn(&pCopy, pSrc->pRgn);
        if (nStatus != YX_OK)
            return nStatus;
        // Reversing uses the source's height, so it must come before the region is moved to
        // destination coordinates.
        if (bReverse)
            table.pfnReverseRgnRows(pCopy, pSrc->nHeight);
        table.pfnMoveRgn(pCopy, args.nLeft - args.nSrcLeft, args.nTop - nSrcTop);
        pKept = pDst->pRgn;
        YorlRgn *pDstCopy = nullptr;
        if (pKept) {
            nStatus = table.pfnCopyYorlRgn(&pDstCopy, pKept);
            if (nStatus != YX_OK) {
                Y_DeleteYorlRgn(pCopy);
                return nStatus;
            }
        }
        // From here pDst no longer holds its own region. Later exits must put pKept back.
        pDst->pRgn = pDstCopy;
        bRegionSwap = true;
        nStatus = table.pfnAttachRgn(pDst, nullptr, pCopy, Y_RGN_AND);
        if (nStatus != YX_OK) {
            table.pfnAttachRgn(pDst, nullptr, pKept, Y_RGN_SET);
            return nStatus;
        }
    }
    // Returns after the swap go through this. An earlier error is kept; a failed restore is
    // reported only when the work itself succeeded.
    auto restoreRegion = [&](int nStatus) {
        if (bRegionSwap) {
            const int nRestore = table.pfnAttachRgn(pDst, nullptr, pKept, Y_RGN_SET);
            if (nStatus == YX_OK && nRestore != YX_OK)
                nStatus = nRestore;
        }
        return nStatus;
    };

    // Area: the rectangle cut to the source and to the destination's region bounds.
    RECT rcBounds{0, 0, pDst->nWidth, pDst->nHeight};
    int nStatus = RgnServiceBounds(pDst, nullptr, &rcBounds);
    if (nStatus != YX_OK)
        return restoreRegion(nStatus);
    // The edges are 64-bit so that adding a position and a size cannot overflow an int.
    int64_t left = args.nLeft, top = args.nTop;
    int64_t right = static_cast<int64_t>(args.nLeft) + args.nWidth;
    int64_t bottom = static_cast<int64_t>(args.nTop) + args.nHeight;
    const int64_t dx = static_cast<int64_t>(args.nSrcLeft) - args.nLeft; // source = destination + d
    const int64_t dy = static_cast<int64_t>(nSrcTop) - args.nTop;
    if (plan.bReadSrc) {
        // Source column 0 lies at destination column -dx. With nLeft 10 and nSrcLeft 0, dx is -10,
        // so the area cannot start before column 10.
        left = std::max(left, -dx);
        right = std::min(right, pSrc->nWidth - dx);
        top = std::max(top, -dy);
        bottom = std::min(bottom, pSrc->nHeight - dy);
    }
    left = std::max<int64_t>({left, rcBounds.left, 0});
    top = std::max<int64_t>({top, rcBounds.top, 0});
    right = std::min<int64_t>({right, rcBounds.right, pDst->nWidth});
    bottom = std::min<int64_t>({bottom, rcBounds.bottom, pDst->nHeight});
    // An area clipped to nothing is no error: progress still opens and closes, and the region is
    // restored.
    if (right <= left || bottom <= top)
        return restoreRegion(OpeningAndClosing());

    uint32_t uMaxSegs = 2;
    nStatus = RgnServiceSegmentsMax(pDst, &uMaxSegs);
    if (nStatus != YX_OK)
        return restoreRegion(nStatus);
    const uint32_t nDstBpl = static_cast<uint32_t>(pDst->nBytesPerLine);
    const uint32_t nSrcBpl = plan.bReadSrc ? static_cast<uint32_t>(pSrc->nBytesPerLine) : 0;
    std::vector<int32_t> segs, cut;
    std::vector<uint8_t> dRow, sRow, sRaw;
    try {
        segs.resize(std::max<uint32_t>(uMaxSegs, 2) + 2);
        cut.resize(segs.size());
        dRow.resize(nDstBpl + 8);
        // Sized by the destination row, because source pixels are moved to destination columns. It
        // stays zero when the source is not read, and the plan then ignores it.
        sRow.resize(nDstBpl + 8);
        if (plan.bReadSrc)
            sRaw.resize(nSrcBpl + 8);
    } catch (const std::bad_alloc &) {
        // Caught here so that the destination gets its region back before the error is returned.
        return restoreRegion(YX_ERR_NO_MEMORY);
    }

    const int nLockDst = Y_LockBitmap(pDst);
    // Source and destination may be the same bitmap, which is then locked once.
    const int nLockSrc = plan.bReadSrc && pSrc != pDst ? Y_LockBitmap(pSrc) : 0;
    const RowCombiner combiner(plan, pDst);
    const uint32_t x0 = static_cast<uint32_t>(left), x1 = static_cast<uint32_t>(right);
    const int nRows = static_cast<int>(bottom - top);
    // True when source rows lie above their destination rows. Within one bitmap, going bottom up
    // reads each row before it is overwritten: with dy of -3, row 13 reads row 10 before row 10 is
    // written.
    const bool bUpward = plan.bReadSrc && top + dy < top;
    Progress progress(static_cast<uint32_t>(nRows));
    nStatus = progress.Start();
    for (int k = 0; nStatus == YX_OK && k < nRows; ++k) {
        const int y = static_cast<int>(bUpward ? bottom - 1 - k : top + k);
        if (plan.bReadSrc) {
            const int ys = static_cast<int>(y + dy);
            // In a reversed source of 100 rows, logical row 0 is stored row 99.
            const int nStored = bReverse ? pSrc->nHeight - 1 - ys : ys;
            Y_GetBitmapRow(pSrc, sRaw.data(), nStored, nSrcBpl);
            // Moves source column x0 + dx to column x0, so the combiner can use one index for both
            // rows.
            CopyPixelsTo(sRow.data(), x0, sRaw.data(), static_cast<uint32_t>(x0 + dx), x1 - x0,
                         pDst->nBitsPerPixel);
        }
        if (plan.bReadDst)
            Y_GetBitmapRow(pDst, dRow.data(), y, nDstBpl);
        combiner.Combine(sRow.data(), dRow.data(), x0, x1);

        uint32_t uCount = 0;
        nStatus = RgnServiceSegments(pDst, y, segs.data(), &uCount);
        if (nStatus != YX_OK)
            break;
        uint32_t nCut = 0;
        // Segments come as start and end pairs. Each is cut to the area, so 0 to 50 becomes 20 to
        // 40 when x0 is 20 and x1 is 40; pairs left empty are dropped.
        for (uint32_t i = 0; i + 1 < uCount && i + 1 < segs.size(); i += 2) {
            const int32_t a = std::max<int32_t>(segs[i], static_cast<int32_t>(x0));
            const int32_t b = std::min<int32_t>(segs[i + 1], static_cast<int32_t>(x1));
            if (b > a) {
                cut[nCut++] = a;
                cut[nCut++] = b;
            }
        }
        if (nCut)
            Y_PutBitmapRowSegments(pDst, dRow.data(), y, 0, cut.data(), nCut, 1);
        // A status other than YX_OK ends the loop. Rows already written stay changed, and the
        // unlocking and region restore below still run.
        nStatus = progress.Step();
    }
    if (plan.bReadSrc && pSrc != pDst)
        Y_UnlockBitmap(pSrc, nLockSrc);
    Y_UnlockBitmap(pDst, nLockDst);
    return restoreRegion(nStatus);
}

} // namespace
} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_CombineBitmap(struct_YORL_Bitmap *pBitmapDst, int nXDst, int nYDst, int nWidth, int nHeight,
                           struct_YORL_Bitmap *pBitmapSrc, int nXSrc, int nYSrc, uint32_t uOperation) try {
    if (!pBitmapDst || !(pBitmapDst->uFlags & BITMAP_ALLOCATED) || !pBitmapSrc)
        return YX_ERR_PARAMETER;
    // Limits the operand and result fields to 0 to 3 and the operation field to 0 to 0xB. MakePlan
    // relies on this for its table lookups.
    if ((uOperation & 0xF) > 3 || (uOperation & 0xF0) > 0x30 || (uOperation & 0xF00) > 0xB00 ||
        (uOperation & 0xF000) > 0x3000 || (uOperation >> 16))
        return YX_ERR_PARAMETER;
    const Plan plan = MakePlan(uOperation, pBitmapDst->nBitsPerPixel);
    // The destination stays as it is: no pixel is touched. (A division
    // still computes, since its truth table only says which operand counts.)
    if (plan.T == 10 && plan.bBitwise)
        return OpeningAndClosing();

    RECT rcDst{nXDst, nYDst, nXDst + nWidth, nYDst + nHeight};
    RECT rcSrc{nXSrc, nYSrc, nXSrc + nWidth, nYSrc + nHeight};
    // The caller gives both rectangles as seen from the top left; they are turned into each
    // bitmap's own perspective before the core uses them.
    Y_RectToBitmap(pBitmapDst, TOP_LEFT, &rcDst);
    Y_RectToBitmap(pBitmapSrc, TOP_LEFT, &rcSrc);

    struct_YORL_Bitmap copy{};
    bool bCopy = false;
    struct_YORL_Bitmap *pSrc = pBitmapSrc;
    const int vpDst = pBitmapDst->nViewPerspective, vpSrc = pBitmapSrc->nViewPerspective;
    if (vpDst != vpSrc && !IsTopBottomPair(vpDst, vpSrc)) {
        Y_RectFromBitmap(pBitmapSrc, vpDst, &rcSrc);
        // The copy is made only for a source that is read. Equal or vertically flipped
        // perspectives skip this block, as the core handles them directly.
        if (plan.bReadSrc) {
            if (!(pBitmapSrc->uFlags & BITMAP_ALLOCATED))
                return YX_ERR_PARAMETER;
            // Whatever the reason, a failed conversion is reported as lack of memory.
            if (Y_IntChangeBitmapViewPerspective(&copy, pBitmapSrc, vpDst, 5) != YX_OK)
                return YX_ERR_NO_MEMORY;
            pSrc = &copy;
            bCopy = true;
        }
    }
    // Width and height are taken from the converted rectangle, since a change of perspective can
    // exchange them.
    CoreArgs args{pBitmapDst,
                  static_cast<int>(rcDst.left),
                  static_cast<int>(rcDst.top),
                  static_cast<int>(rcDst.right - rcDst.left),
                  static_cast<int>(rcDst.bottom - rcDst.top),
                  pSrc,
                  static_cast<int>(rcSrc.left),
                  static_cast<int>(rcSrc.top),
                  plan};
    const int nStatus = CombineCore(args);
    // Released after the core has finished, since args.pSrc points to this copy, and whether or
    // not the core succeeded.
    if (bCopy)
        Y_FreeDuplicateBitmap(&copy, 5);
    return nStatus;
} YX_CATCH(-1)
