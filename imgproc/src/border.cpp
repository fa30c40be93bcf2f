// Border removal: the dark bands a scanner leaves along the edges of a
// 1-bit page, measured line by line from each edge, smoothed, reported and
// whitened.
#include "docclean.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>

namespace yx::imgproc {
namespace {

// Which viewed side each stored side (left, right, top, bottom) is.
uint32_t ViewedOf(int vp, int nStored) {
    // The view perspective picks the row and the stored side the column, in the order kStoredBit
    // uses. A perspective outside 0 to 8 yields no viewed side, and neither does the all-zero row
    // 6, so ToStored then matches nothing and neither pass runs.
    static const uint32_t L = BORDER_LEFT, R = BORDER_RIGHT, T = BORDER_TOP, B = BORDER_BOTTOM;
    static const uint32_t kTable[9][4] = {{L, R, T, B}, {R, L, T, B}, {L, R, B, T}, {R, L, B, T}, {T, B, R, L},
                                          {T, B, L, R}, {0, 0, 0, 0}, {B, T, R, L}, {B, T, L, R}};
    if (vp < 0 || vp > 8) return 0;
    return kTable[vp][nStored];
}
const uint32_t kStoredBit[4] = {BORDER_LEFT, BORDER_RIGHT, BORDER_TOP, BORDER_BOTTOM};

// Inverts ViewedOf by trying the four stored sides and keeping those whose viewed side was asked
// for. In table row 2 top and bottom trade places, so asking for the viewed top returns the stored
// bottom.
uint32_t ToStored(int vp, uint32_t uViewed) {
    uint32_t u = 0;
    for (int s = 0; s < 4; ++s)
        if (ViewedOf(vp, s) & uViewed) u |= kStoredBit[s];
    return u;
}

// Lines across one pair of edges: rows (left and right edges) or columns
// (top and bottom edges) in the order a quarter turn would give them.
struct Lines {
    bool bColumns = false;
    bool bTopFirst = true;  // columns: the stored top is the near edge
    int W = 0, H = 0;
    int Count() const { return bColumns ? W : H; }
    int Length() const { return bColumns ? H : W; }
    // pixel i from the near (0) or far (1) edge of line k, as (row, column)
    void At(int k, int nEdge, int i, int &y, int &x) const {
        if (!bColumns) {
            y = k;
            x = nEdge == 0 ? i : W - 1 - i;
            return;
        }
        x = bTopFirst ? W - 1 - k : k;
        const bool bFromTop = (nEdge == 0) == bTopFirst;
        y = bFromTop ? i : H - 1 - i;
    }
};

// Turns the raw widths r into the widths w to remove. M is the widest band accepted at the ends of
// the list, V the jump tolerated between lines. A width of -1 marks a line without a band, which
// BorderPass skips.
void Smooth(std::vector<int> &r, std::vector<int> &w, int M, int V) {
    const int n = int(r.size());
    w = r;
    int first = 0, last = n - 1;
    while (first < n && r[size_t(first)] > M) w[size_t(first++)] = -1;
    if (first == n) return;
    while (last > first && r[size_t(last)] > M) w[size_t(last--)] = -1;
    // The average leaves out inner lines wider than M, so that a few very dark lines can't raise
    // the level the others are judged against.
    int64_t nSum = 0, nCount = 0;
    for (int k = first; k <= last; ++k)
        if (r[size_t(k)] <= M) nSum += r[size_t(k)], ++nCount;
    const int avg = nCount ? int(nSum / nCount) : 0;
    int prev = r[size_t(first)];
    for (int k = first; k <= last; ++k) {
        if (r[size_t(k)] - std::max(prev, avg) > V) w[size_t(k)] = prev;
        else prev = r[size_t(k)];
    }
    // A width is replaced just when it jumps in both directions; if the backward pass accepts it,
    // the raw value is put back. With widths 10, 10, 60, 12, 10, V = 3 and a large M, the average
    // is 20: the forward pass turns 60 into 10 and the backward pass raises that to 12, the larger
    // neighbour.
    int next = std::max(r[size_t(last)], avg);
    for (int k = last; k >= first; --k) {
        if (r[size_t(k)] - std::max(next, avg) > V) {
            w[size_t(k)] = std::max(w[size_t(k)], next);
        } else {
            next = r[size_t(k)];
            w[size_t(k)] = r[size_t(k)];
        }
    }
}

// Builds the region in one call from a rectangle list, instead of combining rectangles one at a
// time. The caller owns the result and has to expect null when the region can't be created.
HRGN RectsRegion(const std::vector<RECT> &rects) {
    if (rects.empty()) return CreateRectRgn(0, 0, 0, 0);
    std::vector<uint8_t> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto *d = reinterpret_cast<RGNDATA *>(buf.data());
    d->rdh.dwSize = sizeof(RGNDATAHEADER);
    d->rdh.iType = RDH_RECTANGLES;
    d->rdh.nCount = DWORD(rects.size());
    d->rdh.nRgnSize = 0;
    d->rdh.rcBound = RECT{0, 0, 0, 0};
    std::memcpy(d->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, DWORD(buf.size()), d);
}

// State shared by both passes. It owns nothing: the pointers and hSingle belong to the exported
// function, which has to outlive the passes.
struct BorderRun {
    struct_YORL_Bitmap *b;
    const tagBORDERREMOVE *pRec;
    BORDERREMOVECALLBACK pfnCallback;
    void *pUserData;
    PixelRoles *px;
    HRGN hSingle;
};

// One pass over a pair of edges; uWanted: bit 1 near edge, bit 2 far edge.
int BorderPass(BorderRun &run, const Lines &lines, uint32_t uWanted, const uint32_t uViewedSide[2],
               uint32_t uFirst, uint32_t uLast) {
    const tagBORDERREMOVE &r = *run.pRec;
    const int n = lines.Count(), len = lines.Length();
    std::vector<int> raw[2], width[2];
    for (int e = 0; e < 2; ++e) raw[e].assign(size_t(n), 0);
    Progress progress;
    int nStatus = progress.Start(uFirst, uLast, uint32_t(std::max(1, n)));
    const bool bClearIsBlack = run.px->ClearIsBlack();
    for (int k = 0; nStatus == YX_OK && k < n; ++k) {
        for (int e = 0; e < 2; ++e) {
            if (!(uWanted & (1u << e))) continue;
            // The counter is the run of clear pixels still allowed, and a black pixel refills it.
            // With a limit of 3, two black, three clear, one black and four clear pixels give a
            // width of 6: the gap counts as band, and the fourth clear pixel ends the line.
            int nCounter = r.iWhiteNoiseLength, nWidth = 0;
            for (int i = 0; i < len; ++i) {
                int y, x;
                lines.At(k, e, i, y, x);
                // the row's own bits: no region test when measuring
                const bool bBlack = run.px->Bit(y, x) != bClearIsBlack;
                if (bBlack) {
                    nCounter = r.iWhiteNoiseLength;
                    nWidth = i + 1;
                } else if (nCounter == 0) {
                    break;
                } else {
                    --nCounter;
                }
            }
            raw[e][size_t(k)] = nWidth;
        }
        nStatus = progress.Step();
    }
    if (nStatus != YX_OK) return nStatus;
    // The limit is a share of the line's length, so rows use the width and columns the height: 20
    // percent of 3000 pixels is 600. The 64-bit product keeps long lines from overflowing.
    const int M = int(int64_t{len} * r.iBorderPercent / 100);
    bool bAnyBand = false;
    uint32_t uRemove = 0;
    std::vector<HRGN> toAdd;
    for (int e = 0; e < 2; ++e) {
        if (!(uWanted & (1u << e))) continue;
        Smooth(raw[e], width[e], M, r.iVariance);
        std::vector<RECT> rects;
        for (int k = 0; k < n; ++k) {
            const int w = width[e][size_t(k)];
            if (w <= 0) continue;
            int y0, x0, y1, x1;
            lines.At(k, e, 0, y0, x0);
            lines.At(k, e, w - 1, y1, x1);
            // From the far edge the coordinates run downwards, hence the min and max. RECT leaves
            // out its right and bottom, hence the + 1.
            rects.push_back(RECT{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1});
        }
        if (rects.empty()) continue;
        bAnyBand = true;
        HRGN hBand = RectsRegion(rects);
        // Clipping comes before the box is taken, so the callback sees the part of the band inside
        // the bitmap's region. If nothing is left, the callback is skipped and the answer stays
        // DOCCLEAN_REMOVE.
        if (hBand && run.b->pRgn) {
            HRGN hClip = GdiRegionFromRgn(run.b, run.b->pRgn);
            if (hClip) {
                CombineRgn(hBand, hBand, hClip, RGN_AND);
                DeleteObject(reinterpret_cast<HGDIOBJ>(hClip));
            }
        }
        RECT box{};
        const bool bEmpty = !hBand || GetRgnBox(hBand, &box) == NULLREGION;
        int nAnswer = DOCCLEAN_REMOVE;
        bool bHanded = false;
        if (!bEmpty && run.pfnCallback) {
            // A region passed to the callback is no longer deleted here; otherwise the callback
            // gets null and this function frees the band itself.
            bHanded = (r.uFlags & BORDER_CALLBACK_REGION) != 0;
            nAnswer = run.pfnCallback(bHanded ? hBand : nullptr, uViewedSide[e], &box, run.pUserData);
        }
        // An answer of zero or less ends the pass and becomes its status. Whitening and merging
        // into hSingle wait until both edges are answered, so at this point neither has happened
        // for this pair.
        if (nAnswer <= 0) {
            if (hBand && !bHanded) DeleteObject(reinterpret_cast<HGDIOBJ>(hBand));
            for (HRGN h : toAdd) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
            return nAnswer;
        }
        if (nAnswer != DOCCLEAN_KEEP) uRemove |= 1u << e;
        if (nAnswer == DOCCLEAN_REMOVE && (r.uFlags & BORDER_SINGLE_REGION) && hBand && !bEmpty) {
            HRGN h = CreateRectRgn(0, 0, 0, 0);
            if (h) {
                CombineRgn(h, hBand, nullptr, RGN_COPY);
                toAdd.push_back(h);
            }
        }
        if (hBand && !bHanded) DeleteObject(reinterpret_cast<HGDIOBJ>(hBand));
    }
    for (HRGN h : toAdd) {
        CombineRgn(run.hSingle, run.hSingle, h, RGN_OR);
        DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    }
    if (!(r.uFlags & BORDER_IMAGE_UNCHANGED) && bAnyBand && uRemove) {
        for (int e = 0; e < 2; ++e) {
            // An edge that wasn't wanted has an empty width list, and widths of -1 or 0 make the
            // inner loop do nothing.
            if (!(uRemove & (1u << e)) || width[e].empty()) continue;
            for (int k = 0; k < n; ++k)
                for (int i = 0; i < width[e][size_t(k)]; ++i) {
                    int y, x;
                    lines.At(k, e, i, y, x);
                    run.px->Erase(y, x);
                }
        }
    }
    return YX_OK;
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_BorderRemoveBitmap(struct_YORL_Bitmap *pBitmap, tagBORDERREMOVE *pBorderRemove,
                                BORDERREMOVECALLBACK pfnCallback, void *pUserData) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    const int nPolarity = DocCleanPolarity(pBitmap);
    if (!nPolarity) return YX_ERR_BW_PALETTE;
    tagBORDERREMOVE r{32, BORDER_USE_VARIANCE, BORDER_ALL, 20, 3, 3, nullptr, nullptr};
    // The checks and passes work on a copy, so the one field written back to the caller's record
    // is hRgn, at the end.
    if (pBorderRemove) r = *pBorderRemove;
    if (r.uStructSize != 32 || (r.uFlags & ~BORDER_ALLFLAGS)) return YX_ERR_PARAMETER;
    if ((r.uFlags & BORDER_YORL_REGION) && (!(r.uFlags & BORDER_SINGLE_REGION) || !r.pBitmapRegion))
        return YX_ERR_PARAMETER;
    if (!(r.uBorderToRemove & 15) || r.iBorderPercent < 1 || r.iBorderPercent > 100 || r.iWhiteNoiseLength < 0 ||
        r.iVariance < 0)
        return YX_ERR_PARAMETER;

    PlainRows rows;
    int nStatus = rows.Open(pBitmap);
    if (nStatus != YX_OK) return nStatus;
    PixelRoles px(pBitmap, nPolarity);
    const int vp = pBitmap->nViewPerspective;
    const uint32_t uStored = ToStored(vp, r.uBorderToRemove & 15);
    // Left and right take the two low bits of the mask, top and bottom the next two. That lets uLR
    // serve directly as the near and far bits of BorderPass, while uTB has to be translated below.
    const uint32_t uLR = uStored & 3, uTB = uStored & 12;
    HRGN hSingle = CreateRectRgn(0, 0, 0, 0);
    if (!hSingle) return YX_ERR_NO_MEMORY;
    BorderRun run{pBitmap, &r, pfnCallback, pUserData, &px, hSingle};

    if (uLR) {
        Lines lines;
        lines.W = pBitmap->nWidth;
        lines.H = pBitmap->nHeight;
        const uint32_t side[2] = {ViewedOf(vp, 0), ViewedOf(vp, 1)};
        // Rows are finished, whitening included, before columns are measured. Progress runs to 39
        // if columns follow and to 100 if not; the column pass covers 50 to 89, or 10 to 89 on its
        // own, and then reports 100.
        nStatus = BorderPass(run, lines, uLR, side, 0, uTB ? 39 : 100);
    }
    if (nStatus == YX_OK && uTB) {
        // the stored top is the near edge under the view perspectives a
        // quarter turn brings it to the left in
        Lines lines;
        lines.bColumns = true;
        lines.bTopFirst = vp == TOP_LEFT || vp == BOTTOM_RIGHT || vp == RIGHT_TOP || vp == LEFT_BOTTOM;
        lines.W = pBitmap->nWidth;
        lines.H = pBitmap->nHeight;
        const int nNear = lines.bTopFirst ? 2 : 3, nFar = lines.bTopFirst ? 3 : 2;
        uint32_t uWanted = 0;
        // When the stored bottom is the near edge, its bit has to become bit 1 here, and the side
        // names given to the callback are swapped in the same way.
        if (uTB & kStoredBit[nNear]) uWanted |= 1;
        if (uTB & kStoredBit[nFar]) uWanted |= 2;
        const uint32_t side[2] = {ViewedOf(vp, nNear), ViewedOf(vp, nFar)};
        nStatus = BorderPass(run, lines, uWanted, side, uLR ? 50 : 10, 89);
        if (nStatus == YX_OK) {
            Progress done;
            nStatus = done.Start(100, 100, 1);
        }
    }
    HRGN hOut = HandOutSingleRegion(nStatus == YX_OK && (r.uFlags & BORDER_SINGLE_REGION),
                                    (r.uFlags & BORDER_YORL_REGION) != 0, hSingle, pBitmap, r.pBitmapRegion);
    // Without a record there is nowhere to return the region, so it is deleted here.
    if (pBorderRemove) pBorderRemove->hRgn = hOut;
    else if (hOut) DeleteObject(reinterpret_cast<HGDIOBJ>(hOut));
    return nStatus;
} YX_CATCH(-1)
