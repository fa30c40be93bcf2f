// Signed gray data made unsigned: every negative value becomes 0.
#include "kernel_internal.h"
#include "progress.h"
#include "export_guard.h"

namespace {

using namespace yx::kernel;

// One stored row of nBytes bytes and nWidth pixels of the given depth.
void ClearRow(uint8_t *p, int nDepth, int nWidth, int nBytes) {
    switch (nDepth) {
    // Samples are little-endian words, so the sign is bit 7 of the second byte: 0xFFFE, stored as
    // FE FF, becomes 00 00.
    case 16:
        for (int i = 0; i < nWidth; ++i)
            if (p[2 * i + 1] & 0x80) {
                p[2 * i] = 0;
                p[2 * i + 1] = 0;
            }
        break;
    case 12:
        for (int i = 0; i < nWidth; ++i) {
            // Two pixels share three bytes. The even one has its low 8 bits in q[0] and its sign
            // at bit 3 of q[1]; the odd one starts in the high nibble of q[1] and has its sign at
            // bit 7 of q[2]. The masks on q[1] keep the neighbour's nibble.
            uint8_t *q = p + (i >> 1) * 3;
            if (!(i & 1)) {
                if (q[1] & 0x08) {
                    q[0] = 0;
                    q[1] &= 0xF0;
                }
            } else if (q[2] & 0x80) {
                q[1] &= 0x0F;
                q[2] = 0;
            }
        }
        break;
    case 48:
    case 64:
        // Runs over channels, not pixels, so a negative channel is zeroed while the others of its
        // pixel stay.
        for (int i = 0; i + 1 < nBytes; i += 2)
            if (p[i + 1] & 0x80) {
                p[i] = 0;
                p[i + 1] = 0;
            }
        break;
    default: // 24, 32: every byte of the row
        for (int i = 0; i < nBytes; ++i)
            if (p[i] & 0x80)
                p[i] = 0;
        break;
    }
}

int ClearPalette(struct_YORL_Bitmap *pBitmap, Progress &progress) {
    int answer = progress.Start();
    if (answer != YX_OK)
        return answer;
    RGBQUAD q[256];
    const int n = ReadBitmapPalette(pBitmap, q);
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            if (q[i].rgbRed & 0x80)
                q[i].rgbRed = 0;
            if (q[i].rgbGreen & 0x80)
                q[i].rgbGreen = 0;
            if (q[i].rgbBlue & 0x80)
                q[i].rgbBlue = 0;
        }
        // The new palette is made before the old one is deleted, so when this fails the bitmap
        // keeps its old handle.
        HPALETTE h = Y_CreatePalette(q, n);
        if (!h)
            return YX_ERR_NO_MEMORY;
        DeleteObject(reinterpret_cast<HGDIOBJ>(pBitmap->hPalette));
        pBitmap->hPalette = h;
    }
    return progress.Report(100);
}

} // namespace

YX_API int Y_ClearNegativePixels(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    const int line = pBitmap->nBytesPerLine;
    auto *row = static_cast<uint8_t *>(line > 0 ? Y_OsAlloc(static_cast<uint32_t>(line)) : nullptr);
    if (!row)
        return YX_ERR_NO_MEMORY;
    const int depth = pBitmap->nBitsPerPixel;
    // Unsigned data and 16-bit colour, whose words hold packed 5-bit channels and no sign, are
    // left as they are; progress still runs to 100.
    if (!(pBitmap->uFlags & BITMAP_SIGNED) || (depth == 16 && pBitmap->nOrder != ORDER_GRAY)) {
        Progress progress(1);
        if (progress.Start() == YX_OK)
            progress.Report(100);
        Y_OsFree(row);
        return YX_OK;
    }
    pBitmap->uFlags &= ~BITMAP_SIGNED;
    const int lock = Y_LockBitmap(pBitmap);
    int result = YX_OK;
    // Up to 8 bits the pixels are palette indices, so the palette entries are changed and the rows
    // are not touched.
    if (depth <= 8) {
        Progress progress(1);
        result = ClearPalette(pBitmap, progress);
    } else {
        const int height = pBitmap->nHeight;
        Progress progress(height > 0 ? static_cast<uint32_t>(height) : 1u);
        result = progress.Start();
        for (int y = 0; result == YX_OK && y < height; ++y) {
            int got = Y_GetBitmapRow(pBitmap, row, y, static_cast<uint32_t>(line));
            if (got < 0) {
                result = got;
                break;
            }
            ClearRow(row, depth, pBitmap->nWidth, line);
            got = Y_PutBitmapRow(pBitmap, row, y, static_cast<uint32_t>(line));
            if (got < 0) {
                result = got;
                break;
            }
            result = progress.Step();
        }
    }
    // Both failed row calls break out to here, so the lock and the row buffer are released on
    // those paths too.
    Y_UnlockBitmap(pBitmap, lock);
    Y_OsFree(row);
    return result;
} YX_CATCH(-1)
