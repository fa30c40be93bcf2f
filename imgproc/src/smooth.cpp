// Smoothing of 1-bit edges: short one-pixel bumps removed and nicks filled,
// row by row with the rows before and after, in four passes (the last two
// on the bitmap turned by a quarter).
#include "docclean.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>

namespace yx::imgproc {
namespace {

// Removes short one-pixel steps from the edges of a 1-bit bitmap. Y_SmoothBitmap checks the record
// and calls Pass four times with one PassSetup: downwards and upwards on the bitmap as it stands,
// then both ways again after a quarter turn, which is undone at the end. Pass slides a window of
// three rows, collects the Elements of the middle row, asks the callback about them in order of
// length and writes the row back. An optional mask, kept in the unturned shape, gathers the
// removed pixels of the four passes and becomes the region handed to the caller.
struct Element {
    int nKind;  // raw: 0 bump (set bits), 1 nick (clear bits), 2 cancelled
    int nStart, nEnd;
};

// Shared by the four passes; between them Y_SmoothBitmap changes just the direction flags and the
// progress range uFirst to uLast.
struct PassSetup {
    int nPolarity;
    const tagSMOOTH *pRec;
    SMOOTHCALLBACK pfnCallback;
    void *pUserData;
    struct_YORL_Bitmap *pMask;  // or null
    bool bVertical;
    bool bUpwards;
    uint32_t uFirst, uLast;
};

// The leftmost pixel is the top bit of its byte: x = 10 is bit 5 of byte 1.
inline int BitAt(const uint8_t *r, int x) { return (r[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBits(uint8_t *r, int x0, int x1, bool bSet) {
    for (int x = x0; x < x1; ++x) {
        const uint8_t m = uint8_t(0x80 >> (x & 7));
        r[x >> 3] = bSet ? uint8_t(r[x >> 3] | m) : uint8_t(r[x >> 3] & ~m);
    }
}

// Looks for steps where the row before is clear and the row after is set, so one call smooths the
// edges that face one way; bUpwards swaps the two roles for the opposite edges. The first and last
// row of the area serve as neighbours and are not changed themselves.
int Pass(struct_YORL_Bitmap *b, const PassSetup &p) {
    RECT area{0, 0, b->nWidth, b->nHeight};
    if (b->pRgn) area = b->pRgn->rcBounds;
    const size_t uBytes = size_t(b->nBytesPerLine);
    std::vector<uint8_t> before(uBytes), current(uBytes), after(uBytes);
    std::vector<Element> elements;
    std::vector<int> order;
    int nMax = 0;
    if (Y_GetBitmapClipSegmentsMax(b, &nMax) != YX_OK || nMax < 2) nMax = 2;
    std::vector<int> segments(size_t(nMax) + 2);
    elements.reserve(size_t(b->nWidth));
    const int nRows = area.bottom - area.top;
    const int nLock = Y_LockBitmap(b);
    Progress progress;
    int nStatus = progress.Start(p.uFirst, p.uLast, uint32_t(std::max(1, nRows)));
    const int nLength = p.pRec->iLength;
    const bool bLong = (p.pRec->uFlags & SMOOTH_FAVOR_LONG) != 0;
    int nPending = YX_OK;
    auto rowAt = [&](int i) { return p.bUpwards ? area.bottom - 1 - i : area.top + i; };
    if (nStatus == YX_OK && nRows >= 3) {
        Y_GetBitmapRow(b, before.data(), rowAt(0), uint32_t(uBytes));
        Y_GetBitmapRow(b, current.data(), rowAt(1), uint32_t(uBytes));
    }
    for (int i = 1; nStatus == YX_OK && i + 1 < nRows; ++i) {
        const int y = rowAt(i);
        Y_GetBitmapRow(b, after.data(), rowAt(i + 1), uint32_t(uBytes));
        // the row's elements in column order
        elements.clear();
        // Example with the row before clear, the row after set and 0 0 1 1 0 1 in the current row:
        // column 4 closes the bump [2, 4), column 5 closes the nick [4, 5). The column that closes
        // one element also begins the next, so neighbours in the list can touch.
        enum { kIdle, kBump, kNick } state = kIdle;
        int nStart = 0;
        for (int x = area.left; x < area.right; ++x) {
            const int B = BitAt(before.data(), x), C = BitAt(current.data(), x), A = BitAt(after.data(), x);
            // The region is tested while a candidate is open. The column that opens one may thus
            // lie outside, but the columns of the element and the one that closes it lie inside.
            if (state != kIdle && b->pRgn && !Y_IsPtInBitmapRgn(b, y, x)) {
                state = kIdle;
                continue;
            }
            const bool edgeWhite = B == 0 && C == 0 && A == 1, edgeBlack = B == 0 && C == 1 && A == 1;
            if (state == kIdle) {
                if (edgeWhite) state = kBump, nStart = x + 1;
                else if (edgeBlack) state = kNick, nStart = x + 1;
            } else if (state == kNick) {
                if (edgeWhite) continue;
                if (!edgeBlack) {
                    state = kIdle;
                } else if (x == nStart) {
                    nStart = x + 1;
                } else {
                    // A run longer than iLength is dropped from the list, yet the state still
                    // changes, as its far end can start an element of the other kind.
                    if (x - nStart <= nLength) elements.push_back({1, nStart, x});
                    state = kBump;
                    nStart = x;
                }
            } else {
                if (edgeBlack) continue;
                if (!edgeWhite) {
                    state = kIdle;
                } else if (x == nStart) {
                    nStart = x + 1;
                } else {
                    if (x - nStart <= nLength) elements.push_back({0, nStart, x});
                    state = kNick;
                    nStart = x;
                }
            }
        }
        // length order; a new element goes before equal ones
        order.clear();
        // Insertion sort on indices, so elements keeps its column order for the neighbour test
        // below. Lengths above 255 count as equal. Lengths 3, 5, 3 with SMOOTH_FAVOR_LONG give the
        // order 1, 2, 0.
        for (int k = 0; k < int(elements.size()); ++k) {
            const int len = std::min(255, elements[size_t(k)].nEnd - elements[size_t(k)].nStart);
            auto at = std::find_if(order.begin(), order.end(), [&](int j) {
                const int lj = std::min(255, elements[size_t(j)].nEnd - elements[size_t(j)].nStart);
                return bLong ? lj <= len : lj >= len;
            });
            order.insert(at, k);
        }
        // An answer above 2 is returned at the end of the pass unless a later row with elements
        // resets it here.
        if (!order.empty()) nPending = YX_OK;
        for (int k : order) {
            Element &e = elements[size_t(k)];
            if (e.nKind == 2) continue;
            // Kinds are found on raw bits. For a polarity other than 2 they are swapped before the
            // callback sees them, so a run of set bits is reported as kind 1.
            const uint32_t uKind = p.nPolarity == 2 ? uint32_t(e.nKind) : uint32_t(1 - e.nKind);
            int nRow = y, nCol = e.nStart;
            // In the turned bitmap a column is a row of the original, and row y is the original
            // column counted from the far side.
            if (p.bVertical) nRow = e.nStart, nCol = b->nHeight - 1 - y;
            const int nAnswer = p.pfnCallback ? p.pfnCallback(uKind, nRow, nCol, e.nEnd - e.nStart,
                                                              p.bVertical ? 1u : 0u, p.pUserData)
                                              : DOCCLEAN_REMOVE;
            if (nAnswer == DOCCLEAN_REMOVE) {
                if (!(p.pRec->uFlags & SMOOTH_IMAGE_UNCHANGED)) SetBits(current.data(), e.nStart, e.nEnd, e.nKind == 1);
                // Removing an element levels the row up to its neighbours, so one that touches it
                // has lost the step that bounded it and is cancelled. In the example above,
                // clearing [2, 4) leaves [4, 5) without a set bit on its left.
                if (k > 0 && elements[size_t(k - 1)].nEnd == e.nStart) elements[size_t(k - 1)].nKind = 2;
                if (k + 1 < int(elements.size()) && elements[size_t(k + 1)].nStart == e.nEnd)
                    elements[size_t(k + 1)].nKind = 2;
                if (p.pMask) {
                    uint8_t *m = static_cast<uint8_t *>(p.pMask->pData);
                    const size_t s = size_t(p.pMask->nBytesPerLine);
                    if (!p.bVertical) {
                        SetBits(m + size_t(y) * s, e.nStart, e.nEnd, true);
                    } else {
                        // The mask is not turned with the bitmap, so the run goes down a single
                        // mask column, one row at a time.
                        const int nCol = p.pMask->nWidth - 1 - y;
                        for (int r = e.nStart; r < e.nEnd; ++r) SetBits(m + size_t(r) * s, nCol, nCol + 1, true);
                    }
                }
            } else if (nAnswer <= 0) {
                nStatus = nAnswer;
                break;
            } else if (nAnswer > 2) {
                // Skips the remaining elements of this row, but the removals made so far are
                // written and the pass goes on.
                nPending = nAnswer;
                break;
            }
        }
        // Leaving here keeps the current row from being written back.
        if (nStatus != YX_OK) break;
        int nCount = 0;
        if (Y_GetBitmapClipSegments(b, y, segments.data(), &nCount) != YX_OK) nCount = 0;
        // Writes through the clip segments, so pixels outside them stay as they are; without
        // segments the row is not written.
        if (nCount) Y_PutBitmapRowSegments(b, current.data(), y, 0, segments.data(), uint32_t(nCount), 1);
        // The smoothed row becomes the row before, so the next row is judged against the result
        // and not the original. The third buffer is overwritten by the next read.
        std::swap(before, current);
        std::swap(current, after);
        nStatus = progress.Step();
    }
    Y_UnlockBitmap(b, nLock);
    if (nStatus == YX_OK) nStatus = nPending;
    return nStatus == DOCCLEAN_KEEP ? YX_OK : nStatus;
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_SmoothBitmap(struct_YORL_Bitmap *pBitmap, tagSMOOTH *pSmooth, SMOOTHCALLBACK pfnCallback,
                          void *pUserData) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    const int nPolarity = DocCleanPolarity(pBitmap);
    if (!nPolarity) return YX_ERR_BPP;
    // There is no inner row or column to smooth; this answer comes before the record is looked at.
    if (pBitmap->nWidth <= 2 || pBitmap->nHeight <= 2) return YX_OK;
    tagSMOOTH r{20, SMOOTH_FAVOR_LONG, 1, nullptr, nullptr};
    // Works on a copy: the caller's record is written once, at the end, to set hRgn.
    if (pSmooth) r = *pSmooth;
    if (r.uStructSize != 20 || (r.uFlags & ~SMOOTH_ALLFLAGS)) return YX_ERR_PARAMETER;
    if ((r.uFlags & SMOOTH_YORL_REGION) && (!(r.uFlags & SMOOTH_SINGLE_REGION) || !r.pBitmapRegion))
        return YX_ERR_PARAMETER;
    if (r.iLength < 1 || pBitmap->nBitsPerPixel != 1) return YX_ERR_PARAMETER;

    struct_YORL_Bitmap mask{};
    const bool bMask = (r.uFlags & SMOOTH_SINGLE_REGION) != 0;
    if (bMask) {
        const int nStatus = MakeMarkMask(&mask, pBitmap->nWidth, pBitmap->nHeight);
        if (nStatus != YX_OK) return nStatus;
    }
    const int nMaskLock = bMask ? Y_LockBitmap(&mask) : 0;
    PassSetup p{nPolarity, &r, pfnCallback, pUserData, bMask ? &mask : nullptr, false, false, 0, 19};
    int nStatus = Pass(pBitmap, p);
    if (nStatus == YX_OK) {
        p.bUpwards = true, p.uFirst = 20, p.uLast = 39;
        nStatus = Pass(pBitmap, p);
    }
    if (nStatus == YX_OK) {
        const int vp = pBitmap->nViewPerspective;
        const int nDir = (vp == TOP_RIGHT || vp == BOTTOM_LEFT || vp == LEFT_TOP || vp == RIGHT_BOTTOM) ? 1 : 0;
        nStatus = Y_RotateBitmap90(pBitmap, nDir, 40, 49);
        if (nStatus == YX_OK) {
            p.bVertical = true, p.bUpwards = false, p.uFirst = 50, p.uLast = 69;
            nStatus = Pass(pBitmap, p);
            if (nStatus == YX_OK) {
                p.bUpwards = true, p.uFirst = 70, p.uLast = 89;
                nStatus = Pass(pBitmap, p);
            }
            // Turned back even when a vertical pass failed, so the caller gets the bitmap in its
            // own orientation. The status of the pass takes precedence over that of this turn.
            const int nBack = Y_RotateBitmap90(pBitmap, 1 - nDir, 90, 100);
            if (nStatus == YX_OK && nBack != YX_OK) nStatus = nBack;
        }
    }
    if (bMask) {
        Y_UnlockBitmap(&mask, nMaskLock);
        HRGN hOut = nullptr;
        if (Y_SetBitmapRgnColor(&mask, 0, Y_RGN_SET) == YX_OK && mask.pRgn) {
            if (r.uFlags & SMOOTH_YORL_REGION) {
                HandRecordToCopy(pBitmap, mask.pRgn, r.pBitmapRegion);
                // Cleared after the hand-over so that Y_FreeBitmap below does not reach the
                // region.
                mask.pRgn = nullptr;
            } else {
                Y_GetBitmapRgnHandle(&mask, nullptr, &hOut);
            }
        } else if (!(r.uFlags & SMOOTH_YORL_REGION)) {
            // With no region from the mask, the caller still gets a handle, to an empty region.
            hOut = CreateRectRgn(0, 0, 0, 0);
        }
        Y_FreeBitmap(&mask);
        if (pSmooth) pSmooth->hRgn = hOut;
        else if (hOut) DeleteObject(reinterpret_cast<HGDIOBJ>(hOut));
    }
    return nStatus;
} YX_CATCH(-1)
