// Underlay: a second bitmap, taken as gray, textures a bitmap inside its
// region: every channel moves by the underlay's distance from middle gray.
#include "paint_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace yx::disp {
namespace {

bool HasData(const struct_YORL_Bitmap *b) { return b && (b->uFlags & BITMAP_ALLOCATED); }

// Frees the work bitmaps however the call ends.
struct Work {
    struct_YORL_Bitmap copy{};
    // Each flag is set only after its call has succeeded, so the destructor never releases
    // something that was not set up.
    bool haveCopy = false;
    struct_YORL_Bitmap dither{};
    bool dithering = false;
    ~Work() {
        if (dithering) Y_StopDithering(&dither);
        if (haveCopy) Y_FreeBitmap(&copy);
    }
};

// Prepares a gray copy of the underlay, then takes the target row by row: widen to 24-bit BGR,
// shift the channels, return to the stored format and write back the parts inside the region. The
// caller's underlay is never modified. The target is changed in place, so rows written before an
// error keep their new content.
int Underlay(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pUnderlay, uint32_t uFlags) {
    if (!HasData(pBitmap) || !HasData(pUnderlay)) return YX_ERR_BITMAP;
    // 0 repeats the underlay as tiles, 1 stretches it to the size of the target.
    if (uFlags > 1) return YX_ERR_PARAMETER;
    const int w = pBitmap->nWidth, h = pBitmap->nHeight, bpp = pBitmap->nBitsPerPixel;
    if (w <= 0 || h <= 0) return YX_OK;

    int maxSeg = 0;
    Y_GetBitmapClipSegmentsMax(pBitmap, &maxSeg);
    // Keeps segs from being empty even when the query leaves the maximum at 0.
    maxSeg = std::max(maxSeg, 2);

    Work work;
    int rc = Y_CopyBitmap(&work.copy, pUnderlay);
    if (rc != YX_OK) return rc;
    work.haveCopy = true;
    // The texture is the underlay's picture only: its region plays no part.
    if (work.copy.pRgn) Y_FreeBitmapRgn(&work.copy);
    if ((rc = Y_GrayScaleBitmap(&work.copy, 8)) != YX_OK) return rc;
    // Stored rows of both bitmaps are paired directly, so the copy has to share the target's view
    // perspective, or the texture would lie turned or mirrored. This comes before the size test,
    // since a change of view can swap width and height.
    if (work.copy.nViewPerspective != pBitmap->nViewPerspective &&
        (rc = Y_IntChangeBitmapViewPerspective(nullptr, &work.copy, pBitmap->nViewPerspective, 0)) != YX_OK)
        return rc;
    if (uFlags == 1 && (work.copy.nWidth != w || work.copy.nHeight != h) &&
        (rc = Y_SizeBitmap(&work.copy, w, h, RESIZE_NORMAL)) != YX_OK)
        return rc;
    const int uw = work.copy.nWidth, uh = work.copy.nHeight;
    // The tile counters below wrap only on meeting uw and uh exactly, so both must be at least 1.
    if (uw <= 0 || uh <= 0) return YX_ERR_BITMAP;

    // Gray of each underlay byte: through its palette when it has one.
    uint8_t level[256];
    // Starts as the identity, which stands for gray-ordered copies and for a palette that yields
    // no entries.
    for (int i = 0; i < 256; ++i) level[i] = static_cast<uint8_t>(i);
    if (work.copy.hPalette && work.copy.nOrder != ORDER_GRAY) {
        RGBQUAD pal[256] = {};
        const int n = Y_GetPaletteEntries(work.copy.hPalette, 0, 256, pal);
        for (int i = 0; i < n && i < 256; ++i)
            level[i] = static_cast<uint8_t>((5 * pal[i].rgbGreen + 2 * pal[i].rgbRed + pal[i].rgbBlue + 4) >> 3);
    }

    std::vector<uint8_t> row, under, out;
    std::vector<int> segs;
    // The row is widened in place, so the buffer must hold the larger of the stored and the 24-bit
    // form, each rounded up to 4 bytes. For w = 10 at 8 bits this is (240 + 31) / 32 * 4 = 32
    // bytes.
    const size_t wide = (static_cast<size_t>(w) * static_cast<size_t>(std::max(bpp, 24)) + 31) / 32 * 4;
    try {
        row.resize(std::max(wide, static_cast<size_t>(pBitmap->nBytesPerLine)) + 8);
        out.resize(static_cast<size_t>(pBitmap->nBytesPerLine) + 8);
        under.resize(static_cast<size_t>(work.copy.nBytesPerLine));
        segs.resize(static_cast<size_t>(maxSeg));
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }

    RGBQUAD pal[256] = {};
    const bool gray = pBitmap->nOrder == ORDER_GRAY;
    if (bpp <= 8) {
        if (!pBitmap->hPalette) return YX_ERR_BITMAP;
        // A count that is missing or over 256 becomes the full table of the depth, 16 entries at 4
        // bits.
        const int colors = pBitmap->nColors > 0 && pBitmap->nColors <= 256 ? pBitmap->nColors : 1 << bpp;
        Y_GetPaletteEntries(pBitmap->hPalette, 0, colors, pal);
        // This bitmap only describes the rows handed to the ditherer: 24-bit BGR, the form the
        // loop produces. The palette limits the result to colours the target already has.
        Y_InitBitmap(&work.dither, w, h, 24);
        work.dither.nOrder = ORDER_BGR;
        work.dither.nDitheringMethod = 1;
        if (Y_StartDitheringExt(&work.dither, pal, static_cast<uint32_t>(colors), bpp, nullptr) != YX_OK)
            return YX_ERR_NO_MEMORY;
        work.dithering = true;
    }

    // From here on errors leave the loop with break, not return, so that both locks are released
    // below.
    const int lock = Y_LockBitmap(pBitmap);
    const int lockU = Y_LockBitmap(&work.copy);
    int u = 0;
    for (int y = 0; y < h; ++y) {
        const int got = Y_GetBitmapRow(pBitmap, row.data(), y, static_cast<uint32_t>(pBitmap->nBytesPerLine));
        // Less than a full row counts as a read error, since the conversion would otherwise work
        // on stale bytes from the row before.
        if (got != pBitmap->nBytesPerLine) {
            rc = got <= 0 ? (got < 0 ? got : YX_ERR_READ) : YX_ERR_READ;
            break;
        }
        rc = gray ? Y_ConvertBufferExt(row.data(), w, bpp, 24, ORDER_GRAY, ORDER_BGR, nullptr, nullptr,
                                       CONVERT_SRC_GRAY | CONVERT_SRC_LOWHIGH, pBitmap->nLowBit, pBitmap->nHighBit)
                  : Y_ConvertBufferExt(row.data(), w, bpp, 24, pBitmap->nOrder, ORDER_BGR, bpp <= 8 ? pal : nullptr,
                                       nullptr, 0, 0, 0);
        if (rc != YX_OK) break;
        const int gotU = Y_GetBitmapRow(&work.copy, under.data(), u, static_cast<uint32_t>(under.size()));
        if (gotU != static_cast<int>(under.size())) {
            rc = gotU < 0 ? gotU : YX_ERR_READ;
            break;
        }
        uint8_t *p = row.data();
        for (int x = 0, ux = 0; x < w; ++x, p += 3) {
            // d lies in -128..127. A level of 128 changes nothing; a level of 200 adds 72, so a
            // channel at 230 reaches 302 and is held at 255.
            const int d = level[under[static_cast<size_t>(ux)]] - 128;
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(p[k] + d, 0, 255));
            // Tiles start afresh at the left edge of each row; a stretched copy has uw == w, so it
            // never wraps inside the row.
            if (++ux == uw) ux = 0;
        }
        const uint8_t *put = row.data();
        if (bpp <= 8) {
            std::memset(out.data(), 0, out.size());
            // The ditherer gets whole rows, region or not; clipping comes only when the row is
            // written.
            if ((rc = Y_DitherLine(&work.dither, row.data(), out.data())) != YX_OK) break;
            put = out.data();
        } else {
            rc = gray ? Y_ConvertBufferExt(row.data(), w, 24, bpp, ORDER_BGR, ORDER_GRAY, nullptr, nullptr,
                                           CONVERT_DST_GRAY | CONVERT_DST_LOWHIGH, pBitmap->nLowBit, pBitmap->nHighBit)
                      : Y_ConvertBufferExt(row.data(), w, 24, bpp, ORDER_BGR, pBitmap->nOrder, nullptr, nullptr, 0, 0,
                                           0);
            if (rc != YX_OK) break;
        }
        int n = 0;
        Y_GetBitmapClipSegments(pBitmap, y, segs.data(), &n);
        // A row with no segment lies outside the region and is left untouched.
        if (n > 0 && (rc = Y_PutBitmapRowSegments(pBitmap, put, y, 0, segs.data(), static_cast<uint32_t>(n), 1)) !=
                         YX_OK)
            break;
        rc = YX_OK;
        // The underlay row advances with y and wraps: with 64 rows, target row 64 uses row 0
        // again.
        if (++u == uh) u = 0;
    }
    // The copy must be unlocked before work goes out of scope and frees it.
    Y_UnlockBitmap(&work.copy, lockU);
    Y_UnlockBitmap(pBitmap, lock);
    return rc;
}

} // namespace
} // namespace yx::disp

YX_API int Y_UnderlayBitmap(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pUnderlay, uint32_t uFlags) try {
    return yx::disp::Underlay(pBitmap, pUnderlay, uFlags);
} YX_CATCH(-1)
