// Automatic trimming: the rectangle of a page that holds content, each edge
// judged against the average colour of that edge.
#include "imgproc_internal.h"
#include "export_guard.h"

#include <cstdlib>

namespace yx::imgproc {
namespace {

// A pixel of a working row as up to three channel values.
struct Px {
    int64_t c[3];
};

// Channels that a format lacks are zero, so Average can add up three for every format. 16-bit
// samples are put together low byte first.
inline Px PixelAt(const uint8_t *pRow, int x, int nFormat) {
    switch (nFormat) {
    case 0: return Px{{pRow[x], 0, 0}};
    case 16: return Px{{int64_t(pRow[2 * x]) | int64_t(pRow[2 * x + 1]) << 8, 0, 0}};
    default: {
        const uint8_t *p = pRow + 3 * x;
        return Px{{p[0], p[1], p[2]}};
    }
    }
}

struct Average {
    int64_t sum[3] = {0, 0, 0};
    int64_t n = 0;
    void Add(const Px &p) {
        for (int k = 0; k < 3; ++k) sum[k] += p.c[k];
        ++n;
    }
    // An edge that gave no pixels averages to zero instead of dividing by zero.
    Px Value() const {
        Px v{{0, 0, 0}};
        if (n)
            for (int k = 0; k < 3; ++k) v.c[k] = sum[k] / n;
        return v;
    }
};

struct Judge {
    int nFormat;
    int64_t limit;
    // Three channels are compared by squared distance, which saves the root: with a limit of 300,
    // a difference of 10 in each channel is exactly 300 and still counts as background, while 18
    // in one channel gives 324 and differs.
    bool Differs(const Px &a, const Px &ref) const {
        if (nFormat == 24) {
            int64_t d = 0;
            for (int k = 0; k < 3; ++k) d += (a.c[k] - ref.c[k]) * (a.c[k] - ref.c[k]);
            return d > limit;
        }
        const int64_t d = a.c[0] - ref.c[0];
        return (d < 0 ? -d : d) > limit;
    }
};

// Reads the bitmap twice: the first pass averages the four edges, the second widens a rectangle
// around the pixels that differ from them. pRect is written on success and when the result is
// empty, but not after other failures of the passes.
int FindTrimRect(struct_YORL_Bitmap *pBitmap, uint32_t uThreshold, RECT *pRect) {
    YorlRowEngineState *s = nullptr;
    int nStatus = RowEngineBegin(pBitmap, &s, ROWENGINE_NO48);
    if (nStatus == ENGINE_NOTHING_TO_DO) {
        RowEngineEnd(s);
        *pRect = RECT{0, 0, 0, 0};
        nStatus = ReportProgressOnce();
        return nStatus == YX_OK ? YX_ERR_IMAGE_EMPTY : nStatus;
    }
    if (nStatus != YX_OK) return nStatus;
    const RECT work = s->rc;
    // Starts inside out, left at the right end and top at the bottom, so the first differing pixel
    // can set an edge and a page without any stays empty.
    RECT rc{work.right, work.bottom, work.left, work.top};
    uint8_t *pRow = RowEngineAllocRow(s);
    int32_t *pSeg = RowEngineAllocSegments(s);
    const int fmt = s->nFormat;
    const int base = s->nAlignedLeft;
    Average top, bottom, left, right;
    if (!pRow || !pSeg) nStatus = YX_ERR_NO_MEMORY;
    else nStatus = RowEngineStartProgress(s, 0, 50);
    for (int y = work.top; nStatus == YX_OK && y < work.bottom; ++y) {
        uint32_t n = 0;
        RowEngineReadRow(s, pRow, y, pSeg, &n);
        // Rows without a segment are passed over, as pSeg[1] and pSeg[n - 2] would not exist.
        if (n >= 2) {
            if (y == work.top || y == work.bottom - 1) {
                for (uint32_t i = 0; i + 1 < n; i += 2)
                    for (int x = pSeg[i]; x < pSeg[i + 1]; ++x) {
                        const Px p = PixelAt(pRow, x, fmt);
                        // Two separate tests, because in a work area one row high the same row is
                        // both top and bottom.
                        if (y == work.top) top.Add(p);
                        if (y == work.bottom - 1) bottom.Add(p);
                    }
            }
            // Left and right take one pixel a row, the first and last inside the segments, so they
            // follow the outline of a region and not a fixed column.
            if (pSeg[1] > pSeg[0]) left.Add(PixelAt(pRow, pSeg[0], fmt));
            if (pSeg[n - 1] > pSeg[n - 2]) right.Add(PixelAt(pRow, pSeg[n - 1] - 1, fmt));
        }
        nStatus = RowEngineStepProgress(s);
    }
    const Px rt = top.Value(), rb = bottom.Value(), rl = left.Value(), rr = right.Value();
    const int64_t t = uThreshold;
    // The threshold is on the 8-bit scale. Times 257 it spans 16 bits, 255 becoming 65535; for
    // colour, 3 * t * t is the squared distance of a difference of t in all three channels.
    const Judge judge{fmt, fmt == 24 ? 3 * t * t : fmt == 16 ? t * 257 : t};
    if (nStatus == YX_OK) nStatus = RowEngineStartProgress(s, 51, 100);
    for (int y = work.top; nStatus == YX_OK && y < work.bottom; ++y) {
        uint32_t n = 0;
        RowEngineReadRow(s, pRow, y, pSeg, &n);
        for (uint32_t i = 0; i + 1 < n; i += 2)
            for (int xr = pSeg[i]; xr < pSeg[i + 1]; ++xr) {
                // Segments count from the start of the working row, while the rectangle needs
                // bitmap columns.
                const int x = xr + base;
                // only pixels that could still move an edge are judged
                if (y >= rc.top && y < rc.bottom && x >= rc.left && x < rc.right) continue;
                const Px p = PixelAt(pRow, xr, fmt);
                // A pixel is held only against the edges it lies beyond, each with its own
                // average. Rows come in rising order, so top is final once set, while bottom moves
                // down with each later find.
                if (y < rc.top && judge.Differs(p, rt)) rc.top = y;
                if (y >= rc.bottom && judge.Differs(p, rb)) rc.bottom = y + 1;
                if (x < rc.left && judge.Differs(p, rl)) rc.left = x;
                if (x >= rc.right && judge.Differs(p, rr)) rc.right = x + 1;
            }
        nStatus = RowEngineStepProgress(s);
    }
    RowEngineEnd(s);
    std::free(pRow);
    std::free(pSeg);
    if (nStatus != YX_OK) return nStatus;
    // Every empty rectangle is "empty": the rule that made some of them
    // "unchanged" compared unrelated edges.
    if (rc.left >= rc.right || rc.top >= rc.bottom) {
        *pRect = RECT{0, 0, 0, 0};
        return YX_ERR_IMAGE_EMPTY;
    }
    *pRect = rc;
    return YX_OK;
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_GetAutoTrimRect(struct_YORL_Bitmap *pBitmap, uint32_t uThreshold, RECT *pRect) try {
    // The bound of 255 also keeps the scaled 16-bit limit within the range of a sample.
    if (!IsValid(pBitmap) || !pRect || uThreshold > 255) return YX_ERR_PARAMETER;
    return FindTrimRect(pBitmap, uThreshold, pRect);
} YX_CATCH(-1)

YX_API int Y_AutoTrimBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uThreshold) try {
    RECT rc;
    const int nStatus = Y_GetAutoTrimRect(pBitmap, uThreshold, &rc);
    // An empty result comes back as an error here, so the bitmap is not trimmed and rc is not read
    // unset.
    if (nStatus != YX_OK) return nStatus;
    const int h = rc.bottom - rc.top;
    return Y_TrimBitmap(pBitmap, rc.left, rc.top, rc.right - rc.left, h < 0 ? -h : h);
} YX_CATCH(-1)
