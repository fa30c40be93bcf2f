// Grayscale conversion of a whole bitmap, in place, to 8, 12 or 16 bits.
#include "kernel_internal.h"
#include "progress.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace yx::kernel {

// Each pixel is windowed to v, from 0 to uMask, then stretched to the target's range; with pLut, v
// is an index and the entry's gray level is scaled instead.
void ConvertGrayRow(const uint8_t *pSrc, int nSrcBits, uint8_t *pDst, int nDstBits, int nWidth, uint32_t uMask,
                    int nShift, const RGBQUAD *pLut, int nLutLength) {
    auto raw = [&](int x) -> uint32_t {
        if (nSrcBits == 12) {
            const uint8_t *q = pSrc + (x >> 1) * 3;
            return (x & 1) ? static_cast<uint32_t>((q[1] | q[2] << 8) >> 4)
                           : static_cast<uint32_t>((q[0] | q[1] << 8) & 0xFFF);
        }
        return static_cast<uint32_t>(pSrc[2 * x] | pSrc[2 * x + 1] << 8);
    };
    for (int x = 0; x < nWidth; ++x) {
        const uint32_t v = (raw(x) >> nShift) & uMask;
        uint32_t out;
        if (pLut) {
            uint32_t g = 0;
            // An index beyond the table leaves g at 0, so the pixel turns black and nothing past
            // nLutLength is read.
            if (static_cast<int64_t>(v) < nLutLength)
                g = GrayLevel(pLut[v].rgbRed, pLut[v].rgbGreen, pLut[v].rgbBlue);
            // Level 255 must reach the top of each target: 255 * 257 = 65535 and 255 * 16 + 255 /
            // 17 = 4095.
            if (nDstBits == 8)
                out = g;
            else if (nDstBits == 16)
                out = g * 257;
            else
                out = nSrcBits == 12 ? g * 16 + g / 17 : g * 4095 / 255;
        } else if (uMask == 0) {
            // Without a table, the caller passes mask 0 for an unusable window; this case also
            // keeps the divisions below from dividing by zero.
            out = 0;
        } else if (nDstBits == 8) {
            // A 6-bit window has mask 63, so v = 32 gives 32 * 255 / 63 = 129 and v = 63 gives
            // 255.
            out = uMask >= 255 ? v : v * 255 / uMask;
        } else if (nDstBits == 16) {
            out = static_cast<uint32_t>(static_cast<uint64_t>(v) * 65535 / uMask);
        } else if (nSrcBits == 16 && uMask >= 4095) {
            out = v;
        } else {
            out = v * 4095 / uMask;
        }
        PutGrayPixel(pDst, nDstBits, x, out);
    }
}

} // namespace yx::kernel

using namespace yx::kernel;

namespace {

// First stage of a non-gray source: 8-bit levels (1 to 8 bits, 5-5-5, 24, 32)
// or 16-bit levels (48, 64); the second stage scales them to the target.
void ColourRowToGray(const struct_YORL_Bitmap *pSrc, const uint8_t *pIn, const uint8_t *pTable, uint8_t *pOut,
                     int nDstBits) {
    const int w = pSrc->nWidth;
    const int bits = pSrc->nBitsPerPixel;
    const bool bgr = pSrc->nOrder == ORDER_BGR;
    auto put8 = [&](int x, uint32_t g) {
        const uint32_t v = nDstBits == 8 ? g : (nDstBits == 16 ? g * 257 : g * 16 + g / 17);
        PutGrayPixel(pOut, nDstBits, x, v);
    };
    auto put16 = [&](int x, uint32_t h) {
        PutGrayPixel(pOut, nDstBits, x, nDstBits == 8 ? h >> 8 : (nDstBits == 12 ? h >> 4 : h));
    };
    if (bits <= 8) {
        const uint32_t mask = (1u << bits) - 1;
        for (int x = 0; x < w; ++x) {
            const uint64_t pos = static_cast<uint64_t>(x) * bits;
            // Pixels are packed from the high bit down. The byte at pos goes into the upper half
            // of a 16-bit word, and the next one is read only when the pixel crosses into it, so
            // the last pixel needs no byte after its own. With 4 bits and x = 1, pos is 4 and the
            // shift 16 - 4 - 4 = 8 brings down the low nibble.
            uint32_t word = static_cast<uint32_t>(pIn[pos >> 3]) << 8;
            if ((pos & 7) + bits > 8)
                word |= pIn[(pos >> 3) + 1];
            put8(x, pTable[(word >> (16 - (pos & 7) - bits)) & mask]);
        }
    } else if (bits == 16) {
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pIn[2 * x] | pIn[2 * x + 1] << 8;
            uint32_t hi = (v >> 10) & 31, mid = (v >> 5) & 31, lo = v & 31;
            // Repeating the top bits below spreads 5 bits over the full byte: 31 becomes 248 | 7 =
            // 255, 16 becomes 128 | 4 = 132.
            hi = hi << 3 | hi >> 2;
            mid = mid << 3 | mid >> 2;
            lo = lo << 3 | lo >> 2;
            put8(x, bgr ? GrayLevel(hi, mid, lo) : GrayLevel(lo, mid, hi));
        }
    } else if (bits == 24 || bits == 32) {
        const int step = bits / 8;
        for (int x = 0; x < w; ++x, pIn += step)
            put8(x, bgr ? GrayLevel(pIn[2], pIn[1], pIn[0]) : GrayLevel(pIn[0], pIn[1], pIn[2]));
    } else {
        const int step = bits / 8;
        for (int x = 0; x < w; ++x, pIn += step) {
            const uint32_t c0 = pIn[0] | pIn[1] << 8, c1 = pIn[2] | pIn[3] << 8, c2 = pIn[4] | pIn[5] << 8;
            put16(x, bgr ? GrayLevel(c2, c1, c0) : GrayLevel(c0, c1, c2));
        }
    }
}

} // namespace

YX_API int Y_GrayScaleBitmap(struct_YORL_Bitmap *pBitmap, int nBitsPerPixel) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    if (nBitsPerPixel != 8 && nBitsPerPixel != 12 && nBitsPerPixel != 16)
        return YX_ERR_PARAMETER;
    const int srcBits = pBitmap->nBitsPerPixel;
    const bool lutInUse = pBitmap->pLUT && (pBitmap->uFlags & BITMAP_USELUT);
    // 12-bit data counts as gray whatever its order; 16-bit data without ORDER_GRAY is treated as
    // 5-5-5 colour.
    const bool graySrc = (srcBits == 12 || srcBits == 16) && (pBitmap->nOrder == ORDER_GRAY || srcBits == 12);

    // Nothing needs converting when depth and order match, no table applies and the window spans
    // the whole pixel, such as bits 0 to 11 of 12; negative bounds count as the full range.
    if (pBitmap->nOrder == ORDER_GRAY && srcBits == nBitsPerPixel && !lutInUse && pBitmap->nLowBit <= 0 &&
        (pBitmap->nHighBit < 0 || pBitmap->nHighBit == srcBits - 1)) {
        Progress progress(1);
        if (progress.Start() == YX_OK)
            progress.Report(100);
        return YX_OK;
    }

    std::unique_ptr<struct_YORL_Bitmap> result(new (std::nothrow) struct_YORL_Bitmap);
    if (!result)
        return YX_ERR_NO_MEMORY;

    uint8_t table[256] = {};
    if (srcBits <= 8) {
        // The count is checked before pal is filled, since that has 256 entries. Entries beyond
        // nColors stay 0, so their indices give black.
        if (!pBitmap->hPalette || pBitmap->nColors > 256)
            return YX_ERR_BITMAP;
        RGBQUAD pal[256] = {};
        const uint32_t n = pBitmap->nColors > 0 ? static_cast<uint32_t>(pBitmap->nColors) : 0u;
        if (n && static_cast<uint32_t>(Y_GetPaletteEntries(pBitmap->hPalette, 0, n, pal)) < n)
            return YX_ERR_BITMAP;
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<uint8_t>(GrayLevel(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue));
    }

    struct_YORL_Bitmap &r = *result;
    int status = Y_InitBitmap(&r, pBitmap->nWidth, pBitmap->nHeight, nBitsPerPixel);
    if (status != YX_OK)
        return status;
    const size_t rowBytes = static_cast<size_t>(std::max(std::max(pBitmap->nBytesPerLine, r.nBytesPerLine), 1));
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    if (!row)
        return YX_ERR_NO_MEMORY;
    status = Y_AllocateBitmap(&r, ALLOC_MAPPED);
    if (status != YX_OK)
        return status;
    if (nBitsPerPixel == 8)
        r.hPalette = Y_CreateGrayPalette(8);
    r.nViewPerspective = pBitmap->nViewPerspective;
    r.nXResolution = pBitmap->nXResolution;
    r.nYResolution = pBitmap->nYResolution;
    Y_CopyPlaybackParms(&r, pBitmap);
    if (nBitsPerPixel != 8) {
        r.nOrder = ORDER_GRAY;
        Y_InitGrayParams(&r);
    }

    int shift = 0;
    uint32_t mask = 0;
    // With a lookup table the window may be as wide as the source, because its value is an index;
    // otherwise the target depth limits it.
    if (graySrc) {
        // A window that keeps no bit of the pixel gives black.
        const GrayWindow g = GetGrayWindow(srcBits, lutInUse ? srcBits : nBitsPerPixel, pBitmap->nLowBit,
                                           pBitmap->nHighBit);
        if (g.Valid()) {
            mask = g.uMask;
            shift = g.nShift;
        }
    }

    // Two bytes a pixel cover the widest target, and the 4 spare bytes leave room for row padding.
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[2 * static_cast<size_t>(pBitmap->nWidth) + 4]);
    if (!out) {
        Y_FreeBitmap(&r);
        return YX_ERR_NO_MEMORY;
    }

    const int lockSrc = Y_LockBitmap(pBitmap);
    const int lockDst = Y_LockBitmap(&r);
    Progress progress(static_cast<uint32_t>(std::max(pBitmap->nHeight, 1)));
    status = progress.Start();
    const uint32_t outBytes = static_cast<uint32_t>(std::min<size_t>(r.nBytesPerLine, 2 * static_cast<size_t>(pBitmap->nWidth) + 4));
    for (int y = 0; status == YX_OK && y < pBitmap->nHeight; ++y) {
        Y_GetBitmapRow(pBitmap, row.get(), y, static_cast<uint32_t>(pBitmap->nBytesPerLine));
        // PutGrayPixel keeps the other half of a 12-bit pair, so with an odd width the last nibble
        // would otherwise carry over from old contents; padding is zeroed too.
        std::memset(out.get(), 0, 2 * static_cast<size_t>(pBitmap->nWidth) + 4);
        if (graySrc)
            ConvertGrayRow(row.get(), srcBits, out.get(), nBitsPerPixel, pBitmap->nWidth, mask, shift,
                           lutInUse ? pBitmap->pLUT : nullptr, pBitmap->nLUTLength);
        else
            ColourRowToGray(pBitmap, row.get(), table, out.get(), nBitsPerPixel);
        Y_PutBitmapRow(&r, out.get(), y, outBytes);
        status = progress.Step();
    }
    Y_UnlockBitmap(&r, lockDst);
    Y_UnlockBitmap(pBitmap, lockSrc);

    // The source pixels have only been read so far, so dropping the copy leaves them as they were.
    if (status != YX_OK) {
        Y_FreeBitmap(&r);
        return status;
    }
    // The region is moved, and the source's pointer cleared, so that Y_FreeBitmap cannot release
    // it with the old pixels.
    r.pRgn = pBitmap->pRgn;
    pBitmap->pRgn = nullptr;
    Y_FreeBitmap(pBitmap);
    // The header copy hands the new storage and palette to pBitmap. r must not go through
    // Y_FreeBitmap after this; result gives back just the memory of the temporary header.
    std::memcpy(pBitmap, &r, sizeof(r));
    return YX_OK;
} YX_CATCH(-1)
