// Skew measurement by correlating rows with rows shifted up and down, and the
// deskew operations that turn the page straight with the kernel's rotation.
#include "imgproc_internal.h"
#include "rowloops.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <vector>

namespace yx::imgproc {
namespace {

constexpr int kMaxOffset = 23;
constexpr int kSpan = 2 * kMaxOffset + 1;
constexpr int kDistance = 128;
// atan(i / 128) in hundredths of a degree, rounded.
constexpr int kAngles[kMaxOffset + 1] = {0,   45,  90,  134, 179, 224, 268, 313, 358, 402, 447, 491,
                                         536, 580, 624, 668, 713, 757, 800, 844, 888, 932, 975, 1019};

// A blank page (flat, all dark, or plain paper with grain) gives a profile
// without a peak: its greatest score lies within a few steps of the profile's
// own noise, measured as the median difference of neighbouring offsets, above
// its median; turning such a page by the edge of the range would be a guess.
bool StandsAboveNoise(const uint64_t (&score)[kSpan], uint64_t peak) {
    uint64_t sorted[kSpan], steps[kSpan - 1];
    std::copy(std::begin(score), std::end(score), sorted);
    for (int k = 0; k + 1 < kSpan; ++k)
        steps[k] = score[k + 1] > score[k] ? score[k + 1] - score[k] : score[k] - score[k + 1];
    std::nth_element(sorted, sorted + kSpan / 2, sorted + kSpan);
    std::nth_element(steps, steps + (kSpan - 1) / 2, steps + kSpan - 1);
    const uint64_t median = sorted[kSpan / 2], noise = steps[(kSpan - 1) / 2];
    return peak > median && peak - median > 8 * noise;
}

// Measures the skew; *pnAngle receives the angle that straightens the page.
int MeasureSkew(struct_YORL_Bitmap *b, int *pnAngle) {
    if (!IsValid(b)) return YX_ERR_BITMAP;
    const int bpp = b->nBitsPerPixel;
    const int W = b->nWidth, H = b->nHeight;
    bool bDarkIsZero = false;
    BinPlan plan;
    if (bpp <= 8) {
        RGBQUAD pal[256];
        if (!ReadPalette(b, pal)) return YX_ERR_BITMAP;
        if (bpp == 1)
            bDarkIsZero = !(Intensity(pal[1].rgbRed, pal[1].rgbGreen, pal[1].rgbBlue) <
                            Intensity(pal[0].rgbRed, pal[0].rgbGreen, pal[0].rgbBlue));
    }
    if (bpp != 1) {
        const int nStatus = MakeBinPlan(b, CHANNEL_MASTER, plan);
        if (nStatus != YX_OK) return nStatus;
    }
    *pnAngle = 0;
    const int nPairs = W - kDistance;
    const int nFirst = kMaxOffset, nEnd = H - kMaxOffset;  // rows y of the pairs
    if (nPairs <= 0 || nEnd <= nFirst) {
        // nothing to correlate: the offset is 0, the progress still runs
        Progress p;
        const int nStatus = p.Start(0, 33, 1);
        return nStatus == YX_OK ? p.Step() : nStatus;
    }
    // A ring of the 47 rows around y, each read once: raw 1-bit rows, or levels.
    const size_t rowBytes =
        bpp == 1 ? (size_t(W) + 7) / 8 + 24 : size_t(W) + 8;
    const size_t rawBytes = size_t(b->nBytesPerLine) + 8;
    std::vector<uint8_t> ring, raw;
    try {
        ring.assign(rowBytes * kSpan, 0);
        raw.assign(rawBytes, 0);
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    auto slot = [&](int y) { return ring.data() + size_t(y % kSpan) * rowBytes; };
    auto load = [&](int y) {
        uint8_t *p = slot(y);
        if (bpp == 1) {
            Y_GetBitmapRow(b, p, y, static_cast<uint32_t>(b->nBytesPerLine));
        } else {
            Y_GetBitmapRow(b, raw.data(), y, static_cast<uint32_t>(b->nBytesPerLine));
            PlanRowToLevels(plan, raw.data(), W, bpp, p);
        }
    };
    const int nLock = Y_LockBitmap(b);
    uint64_t score[kSpan] = {};
    Progress progress;
    int nStatus = progress.Start(0, 33, static_cast<uint32_t>(nEnd - nFirst) * kSpan);
    for (int y = 0; y < kSpan - 1 && y < H; ++y) load(y);
    for (int y = nFirst; nStatus == YX_OK && y < nEnd; ++y) {
        load(y + kMaxOffset);
        const uint8_t *a = slot(y);
        for (int i = -kMaxOffset; i <= kMaxOffset && nStatus == YX_OK; ++i) {
            const uint8_t *o = slot(y + i);
            score[i + kMaxOffset] += bpp == 1 ? loops::DarkPairs(a, o, nPairs, bDarkIsZero)
                                              : loops::GrayProducts(a, o, nPairs) / 65025u;
            nStatus = progress.Step();
        }
    }
    Y_UnlockBitmap(b, nLock);
    if (nStatus != YX_OK) return nStatus;
    int best = 0;
    uint64_t bestScore = 0;
    for (int k = 0; k < kSpan; ++k) {
        if (score[k] > bestScore) {
            bestScore = score[k];
            best = k - kMaxOffset;
        }
    }
    if (!StandsAboveNoise(score, bestScore)) best = 0;
    int angle = best < 0 ? -kAngles[-best] : kAngles[best];
    const int vp = b->nViewPerspective;
    if (vp == TOP_LEFT || vp == TOP_RIGHT || vp == RIGHT_TOP || vp == LEFT_BOTTOM) angle = -angle;
    *pnAngle = angle;
    return YX_OK;
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_DeskewBitmap(struct_YORL_Bitmap *pBitmap, int32_t *pnAngle) try {
    auto *pHistogram = static_cast<uint32_t *>(std::malloc(256 * sizeof(uint32_t)));
    if (!pHistogram) return YX_ERR_NO_MEMORY;
    int angle = 0;
    int nStatus = MeasureSkew(pBitmap, &angle);
    if (nStatus != YX_OK) {
        std::free(pHistogram);
        return nStatus;
    }
    if (pnAngle) *pnAngle = angle;
    COLORREF crFill = RGB(0, 0, 0);
    if (angle != 0) {
        // The fill is the most frequent level of the whole page; the region
        // goes back on every path, a failing histogram included.
        YorlRgn *pRgn = pBitmap->pRgn;
        pBitmap->pRgn = nullptr;
        nStatus = GatherHistogram(pBitmap, pHistogram, CHANNEL_MASTER, 34, 66);
        pBitmap->pRgn = pRgn;
        if (nStatus != YX_OK) {
            std::free(pHistogram);
            return nStatus;
        }
        int g = 0;
        for (int i = 1; i < 256; ++i)
            if (pHistogram[i] > pHistogram[g]) g = i;
        crFill = RGB(g, g, g);
    }
    std::free(pHistogram);
    return Y_IntRotateBitmap(pBitmap, angle, 0, crFill, 67, 100);
} YX_CATCH(-1)

YX_API int Y_DeskewBitmap2(struct_YORL_Bitmap *pBitmap, int32_t *pnAngle, COLORREF crBack) try {
    int angle = 0;
    const int nStatus = MeasureSkew(pBitmap, &angle);
    if (nStatus != YX_OK) return nStatus;
    if (pnAngle) *pnAngle = angle;
    return Y_IntRotateBitmap(pBitmap, angle, 0, crBack, 67, 100);
} YX_CATCH(-1)
