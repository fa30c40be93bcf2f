// Bitmap resize: Y_SizeBitmap picks an engine by the resize choice and swaps
// the result into the caller's handle; Y_ResizeBitmap fills an allocated
// destination by nearest neighbour. The nearest and favour-black engines.
#include "progress.h"
#include "resize_internal.h"
#include "rotate_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <new>
#include <vector>

namespace yx::kernel {
namespace {

// Bytes of an expanded stored row (compressed 1-bit rows come out expanded).
uint32_t ExpandedRowBytes(const struct_YORL_Bitmap *b) {
    return static_cast<uint32_t>(RowBytes64(static_cast<uint64_t>(b->nWidth), static_cast<uint64_t>(b->nBitsPerPixel)));
}

// Holds both bitmaps locked for its lifetime and unlocks them in reverse order on every way out,
// handing each unlock the value its lock returned.
struct Locks {
    struct_YORL_Bitmap *a, *b;
    int la, lb;
    Locks(struct_YORL_Bitmap *x, struct_YORL_Bitmap *y) : a(x), b(y) {
        la = Y_LockBitmap(a);
        lb = Y_LockBitmap(b);
    }
    ~Locks() {
        Y_UnlockBitmap(b, lb);
        Y_UnlockBitmap(a, la);
    }
};

// Integer walk of a source line index across `to` target lines: q whole lines
// a step plus a remainder carried in acc; growing without remainder holds q at
// 0 and carries every step.
struct LineStep {
    // pos is floor(i * from / to) after i steps. Going from 3 lines to 7 gives 0, 0, 0, 1, 1, 2,
    // 2; going from 7 to 3 gives 0, 2, 4. Equal sizes take the q = 0 form and advance by a carry
    // every step.
    int q, r, to, pos = 0, acc = 0;
    LineStep(int from, int nTo) : q(from / nTo), r(from % nTo), to(nTo) {
        if (nTo >= from && r == 0)
            q = 0, r = nTo;
    }
    // Tells whether the coming Next will carry, so it has to be asked before that call.
    bool Carries() const { return acc + r >= to; }
    void Next() {
        pos += q;
        acc += r;
        if (acc >= to) {
            acc -= to;
            ++pos;
        }
    }
};

// Besides the allocation flag this guarantees positive sizes, which the engines rely on when they
// divide by width and height.
bool Usable(const struct_YORL_Bitmap *b) { return b && (b->uFlags & BITMAP_ALLOCATED) && b->nWidth > 0 && b->nHeight > 0; }

} // namespace

// Walks the destination lines in order, scales the source line that LineStep names and writes it
// out. An error or a non-OK progress status ends the loop, leaving the lines written so far in
// pDst.
int ResizeNearest(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst) {
    if (!Usable(pSrc) || !Usable(pDst))
        return YX_ERR_BITMAP;
    const int W = pSrc->nWidth, H = pSrc->nHeight, w = pDst->nWidth, h = pDst->nHeight;
    const int bpp = pSrc->nBitsPerPixel;
    const bool bGrowX = w >= W;
    int qx = W / w, rx = W % w;
    // Follows the same convention as LineStep for equal widths: no whole step, a carry at every
    // pixel.
    if (bGrowX && rx == 0)
        qx = 0, rx = w;
    LineStep ys(H, h);
    const uint32_t nSrcBytes = ExpandedRowBytes(pSrc), nDstBytes = ExpandedRowBytes(pDst);
    std::vector<uint8_t> src, dst;
    try {
        // Buffers are allocated before the locks are taken, so running out of memory returns with
        // neither bitmap locked.
        src.resize(nSrcBytes + 8);
        dst.resize(nDstBytes + 8);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    Locks locks(pSrc, pDst);
    Progress progress(static_cast<uint32_t>(h));
    int status = progress.Start();
    const bool bSameVp = pSrc->nViewPerspective == pDst->nViewPerspective;
    int last = -1;
    for (int i = 0; status == YX_OK && i < h; ++i) {
        const int s = ys.pos;
        // When growing, several destination lines share one source line; dst still holds it
        // scaled, so reading and scaling are skipped.
        if (s != last) {
            const int rs = std::min(s, H - 1);
            if (Y_GetBitmapRow(pSrc, src.data(), rs, nSrcBytes) < 0) {
                status = YX_ERR_READ;
                break;
            }
            ResizeScanLine(bpp, static_cast<int>(nDstBytes), 0, qx, 0, rx, src.data(), dst.data(), w, w, bGrowX);
            last = s;
        }
        // Differing view perspectives are handled purely as a vertical flip. Any other difference
        // has to be removed by the caller, as Y_ResizeBitmap does.
        const int row = bSameVp ? i : h - 1 - i;
        const int rc = Y_PutBitmapRow(pDst, dst.data(), row, nDstBytes);
        if (rc < 0) {
            status = rc;
            break;
        }
        ys.Next();
        status = progress.Step();
    }
    return status;
}

// Works on 1-bit rows: counts the black pixels of the source box behind each destination pixel and
// makes that pixel black when the count reaches T, so thin strokes survive shrinking better than
// with nearest neighbour.
int ResizeFavorBlack(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst) {
    if (!Usable(pSrc) || !Usable(pDst))
        return YX_ERR_BITMAP;
    const int W = pSrc->nWidth, H = pSrc->nHeight, w = pDst->nWidth, h = pDst->nHeight;
    int qx = W / w;
    LineStep ys(H, h);
    const uint32_t S = Y_SQRT(static_cast<uint32_t>(std::max(qx, 1)) * static_cast<uint32_t>(std::max(ys.q, 1)));
    // S is about the mean shrink factor of the two axes. Up to 2 a single black pixel is enough, 3
    // needs 2, 4 needs 3, and larger factors need S.
    const uint32_t T = S <= 2 ? 1 : S <= 4 ? S - 1 : S;
    // The bit value that means black depends on the palette order; counting and writing both go
    // through this variable.
    const uint32_t black = Y_IsGrayScaleBitmap(pSrc) == GRAY_ORDEREDREVERSE ? 1 : 0;
    const uint32_t nSrcBytes = ExpandedRowBytes(pSrc), nDstBytes = ExpandedRowBytes(pDst);
    std::vector<uint8_t> src, dst;
    std::vector<uint32_t> counts, prefix;
    std::vector<int> colStart;
    try {
        src.resize(nSrcBytes + 8);
        dst.resize(nDstBytes + 8);
        counts.resize(static_cast<size_t>(W));
        prefix.resize(static_cast<size_t>(W) + 1);
        colStart.resize(static_cast<size_t>(w) + 1);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    // The extra entry colStart[w] equals W and closes the last box: 7 columns to 3 gives 0, 2, 4,
    // 7. The product is taken in 64 bits to avoid overflow.
    for (int c = 0; c <= w; ++c)
        colStart[c] = static_cast<int>(static_cast<int64_t>(c) * W / w);
    Locks locks(pSrc, pDst);
    Progress progress(static_cast<uint32_t>(h));
    int status = progress.Start();
    const bool bSrcUp = pSrc->nViewPerspective == BOTTOM_LEFT, bDstUp = pDst->nViewPerspective == BOTTOM_LEFT;
    int lastBand = -1;
    for (int i = 0; status == YX_OK && i < h; ++i) {
        const int s = ys.pos;
        // When shrinking, a band covers q source lines, plus one where the remainder carries: 7
        // lines to 3 gives bands of 2, 2 and 3.
        int n = std::max(ys.q, 1);
        const bool bCarry = ys.Carries();
        if (bCarry)
            ++n;
        if (s != lastBand) {
            std::fill(counts.begin(), counts.end(), 0u);
            for (int k = 0; k < n; ++k) {
                // Clamped to the last line, so a band cannot reach past the bitmap. Lines count
                // from the top of the picture, and a BOTTOM_LEFT source has its row index
                // mirrored.
                const int r = std::min(s + k, H - 1);
                if (Y_GetBitmapRow(pSrc, src.data(), bSrcUp ? H - 1 - r : r, nSrcBytes) < 0) {
                    status = YX_ERR_READ;
                    break;
                }
                for (int x = 0; x < W; ++x)
                    counts[x] += ((src[x >> 3] >> (7 - (x & 7))) & 1u) == black;
            }
            // The break above leaves only the band loop, so a read error has to be caught again
            // before incomplete counts are used.
            if (status != YX_OK)
                break;
            // The loops below only set bits, so the reused row has to start out zero.
            std::fill(dst.begin(), dst.end(), uint8_t{0});
            // When the width does not shrink, each destination column looks at a single source
            // column.
            if (w >= W) {
                for (int c = 0; c < w; ++c) {
                    const bool bBlack = counts[colStart[c]] >= T;
                    if ((bBlack ? black : 1 - black) != 0)
                        dst[c >> 3] |= static_cast<uint8_t>(0x80u >> (c & 7));
                }
            } else {
                prefix[0] = 0;
                // With running totals each box costs one subtraction whatever its width: counts 1,
                // 0, 2 give totals 0, 1, 1, 3, and columns 1 to 2 hold 3 - 1 = 2.
                for (int x = 0; x < W; ++x)
                    prefix[x + 1] = prefix[x] + counts[x];
                for (int c = 0; c < w; ++c) {
                    const bool bBlack = prefix[colStart[c + 1]] - prefix[colStart[c]] >= T;
                    if ((bBlack ? black : 1 - black) != 0)
                        dst[c >> 3] |= static_cast<uint8_t>(0x80u >> (c & 7));
                }
            }
            lastBand = s;
        }
        const int rc = Y_PutBitmapRow(pDst, dst.data(), bDstUp ? h - 1 - i : i, nDstBytes);
        if (rc < 0) {
            status = rc;
            break;
        }
        ys.Next();
        status = progress.Step();
    }
    return status;
}

} // namespace yx::kernel

using namespace yx::kernel;

// Builds the resized picture in a separate record and swaps it in only when every step has
// succeeded, so a failed resize leaves the caller's pixels as they were.
YX_API int Y_SizeBitmap(struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight, uint32_t uFlags) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_PARAMETER;
    if (nWidth == pBitmap->nWidth && nHeight == pBitmap->nHeight)
        return YX_OK;
    // Favour-black applies only to 1-bit bitmaps that do not report GRAY_NO. Where it applies it
    // switches off RESIZE_RESAMPLE, but RESIZE_BICUBIC stays set and is tested first below.
    if (pBitmap->nBitsPerPixel != 1) {
        uFlags &= ~uint32_t{RESIZE_FAVORBLACK};
    } else if (uFlags & RESIZE_FAVORBLACK) {
        if (Y_IsGrayScaleBitmap(pBitmap) == GRAY_NO)
            uFlags &= ~uint32_t{RESIZE_FAVORBLACK};
        else
            uFlags &= ~uint32_t{RESIZE_RESAMPLE};
    }
    const bool bShrinkBoth = nWidth <= pBitmap->nWidth && nHeight <= pBitmap->nHeight;
    struct_YORL_Bitmap res{};
    int status = Y_DupBitmapNewDim(&res, pBitmap, nWidth, nHeight, pBitmap->nBitsPerPixel, 1);
    if (status != YX_OK)
        return status;
    // Bicubic is used only if at least one side grows: 100x100 to 50x200 passes true, while
    // 100x100 to 50x50 is filtered as a plain resample.
    if ((uFlags & RESIZE_RESAMPLE) || ((uFlags & RESIZE_BICUBIC) && bShrinkBoth))
        status = ResizeFiltered(pBitmap, &res, false);
    else if (uFlags & RESIZE_BICUBIC)
        status = ResizeFiltered(pBitmap, &res, true);
    else if (uFlags & RESIZE_FAVORBLACK)
        status = ResizeFavorBlack(pBitmap, &res);
    else
        status = ResizeNearest(pBitmap, &res);
    if (status == YX_OK && (res.uFlags & BITMAP_COMPRESSED))
        Y_TrimBitmapHeap(&res);
    // The region is scaled while pBitmap still has its old dimensions, and the hook is optional.
    if (status == YX_OK && DisTable().pfnScaleRgn)
        status = DisTable().pfnScaleRgn(pBitmap, nWidth, nHeight);
    // Every failure after the duplicate was made ends here, so the unfinished result is released
    // once.
    if (status != YX_OK) {
        Y_FreeDuplicateBitmap(&res, 1);
        return status;
    }
    // Read after the scaling hook, which may have replaced the pointer, and before the swap, so
    // the new record carries the region along.
    res.pRgn = pBitmap->pRgn;
    ReplaceBitmapRecord(pBitmap, &res);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ResizeBitmap(struct_YORL_Bitmap *pBitmapSrc, struct_YORL_Bitmap *pBitmapDst) try {
    if (!Usable(pBitmapSrc) || !Usable(pBitmapDst))
        return YX_ERR_BITMAP;
    // Rows are copied at the source depth: another destination depth would
    // overrun its rows.
    if (pBitmapSrc->nBitsPerPixel != pBitmapDst->nBitsPerPixel)
        return YX_ERR_BPP;
    struct_YORL_Bitmap copy{};
    struct_YORL_Bitmap *pSrc = pBitmapSrc;
    const int vs = pBitmapSrc->nViewPerspective, vd = pBitmapDst->nViewPerspective;
    // TOP_LEFT and BOTTOM_LEFT differ only by a vertical flip, which ResizeNearest does while
    // writing. Any other mismatch goes through a converted copy, leaving the caller's source
    // unchanged.
    const bool bPair = (vs == TOP_LEFT || vs == BOTTOM_LEFT) && (vd == TOP_LEFT || vd == BOTTOM_LEFT);
    if (vs != vd && !bPair) {
        const int rc = Y_IntChangeBitmapViewPerspective(&copy, pBitmapSrc, vd, 7);
        if (rc != YX_OK)
            return rc;
        pSrc = &copy;
    }
    int status = ResizeNearest(pSrc, pBitmapDst);
    // Scales the destination's own region from the source size to the destination size. A region
    // shared by both bitmaps is left alone.
    if (status == YX_OK && DisTable().pfnScaleRgn && pBitmapDst->pRgn && pBitmapDst->pRgn != pSrc->pRgn) {
        YorlRgn *pOwn = pSrc->pRgn;
        const int W = pSrc->nWidth, H = pSrc->nHeight;
        // The hook works on a bitmap's region and dimensions, so the destination's region is lent
        // to pSrc for the call. Afterwards the possibly new pointer goes back to the destination,
        // and the source's region and size are restored even if the hook failed.
        pSrc->pRgn = pBitmapDst->pRgn;
        status = DisTable().pfnScaleRgn(pSrc, pBitmapDst->nWidth, pBitmapDst->nHeight);
        pBitmapDst->pRgn = pSrc->pRgn;
        pSrc->pRgn = pOwn;
        pSrc->nWidth = W, pSrc->nHeight = H;
    }
    // Freed only after its own region pointer is back in place, so the copy does not take the
    // destination's region with it.
    if (pSrc == &copy)
        Y_FreeDuplicateBitmap(&copy, 7);
    return status;
} YX_CATCH(-1)
