// The alpha channel of 16-, 32- and 64-bit bitmaps to and from a gray
// bitmap, on stored rows and columns.
#include "kernel_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

using namespace yx::kernel;

// Moves the alpha samples of a bitmap into a separate gray bitmap, or writes such samples back,
// one row at a time. Both directions read rows with Y_GetBitmapRow into heap buffers, let AlphaOut
// or AlphaIn pick or merge the samples, and store the result with Y_PutBitmapRow. Y_SetBitmapAlpha
// first brings the target to a depth that has alpha, then the mask to a matching gray depth and
// view perspective, so that row y and column x mean the same place in both.
inline bool IsAllocated(const struct_YORL_Bitmap *p) { return p && (p->uFlags & BITMAP_ALLOCATED); }

// A 16-bit gray bitmap has no alpha bit: only 5-5-5 colour carries one.
inline bool HasAlpha(const struct_YORL_Bitmap *p) {
    return p->nBitsPerPixel == 32 || p->nBitsPerPixel == 64 || (p->nBitsPerPixel == 16 && p->nOrder != ORDER_GRAY);
}

void AlphaOut(const uint8_t *pIn, uint8_t *pOut, int nWidth, int nBits) {
    // nBits is 0 for a source without alpha, which lands in the default branch. Only a 64-bit
    // source gets a 16-bit mask, so nWidth bytes cover all mask pixels there.
    switch (nBits) {
    case 64:
        for (int x = 0; x < nWidth; ++x) {
            // A 64-bit pixel holds four 16-bit samples with alpha last; its two bytes are copied
            // in stored order, so no precision is lost.
            pOut[2 * x] = pIn[8 * x + 6];
            pOut[2 * x + 1] = pIn[8 * x + 7];
        }
        break;
    case 32:
        for (int x = 0; x < nWidth; ++x)
            pOut[x] = pIn[4 * x + 3];
        break;
    case 16:
        // The alpha bit is bit 15, the top bit of the pixel's second byte. It widens to full gray
        // range: 0x80 set gives 255, clear gives 0.
        for (int x = 0; x < nWidth; ++x)
            pOut[x] = (pIn[2 * x + 1] & 0x80) ? 255 : 0;
        break;
    default: std::memset(pOut, 0, static_cast<size_t>(nWidth)); break;
    }
}

void AlphaIn(uint8_t *pRow, const uint8_t *pAlpha, int nWidth, int nBits, int nAlphaBits) {
    switch (nBits) {
    case 64:
        for (int x = 0; x < nWidth; ++x) {
            pRow[8 * x + 6] = pAlpha[2 * x];
            pRow[8 * x + 7] = pAlpha[2 * x + 1];
        }
        break;
    case 32:
        for (int x = 0; x < nWidth; ++x)
            pRow[4 * x + 3] = pAlpha[x];
        break;
    default:
        for (int x = 0; x < nWidth; ++x) {
            // One-bit masks keep the leftmost pixel in the top bit: x = 10 reads byte 1 shifted
            // right by 5. Gray masks are cut at the middle, so 127 is off and 128 is on.
            const bool on = nAlphaBits == 1 ? (pAlpha[x >> 3] >> (7 - (x & 7))) & 1 : pAlpha[x] >= 128;
            // The low seven bits of this byte belong to the colour and must survive the merge.
            pRow[2 * x + 1] = static_cast<uint8_t>((pRow[2 * x + 1] & 0x7F) | (on ? 0x80 : 0));
        }
        break;
    }
}

} // namespace

YX_API int Y_GetBitmapAlpha(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pAlpha) try {
    if (!IsAllocated(pBitmap) || !pAlpha)
        return YX_ERR_PARAMETER;
    const int bits = pBitmap->nBitsPerPixel;
    const bool deep = bits == 64;
    // Y_InitBitmap clears the record without releasing anything, so pAlpha must not own data on
    // entry.
    int status = Y_InitBitmap(pAlpha, pBitmap->nWidth, pBitmap->nHeight, deep ? 16 : 8);
    if (status != YX_OK)
        return status;
    // Y_InitBitmap gives 16-bit records ORDER_BGR, so gray has to be set by hand; the 8-bit mask
    // is gray through its palette.
    if (deep)
        pAlpha->nOrder = ORDER_GRAY;
    pAlpha->nViewPerspective = pBitmap->nViewPerspective;
    pAlpha->nXResolution = pBitmap->nXResolution;
    pAlpha->nYResolution = pBitmap->nYResolution;
    status = Y_AllocateBitmap(pAlpha, ALLOC_MAPPED);
    if (status != YX_OK)
        return status;
    if (DisTable().pfnCopyRgnOffset) {
        status = DisTable().pfnCopyRgnOffset(pAlpha, pBitmap, 0, 0);
        if (status != YX_OK) {
            Y_FreeBitmap(pAlpha);
            return status;
        }
    }
    pAlpha->hPalette = Y_CreateGrayPalette(8);
    const uint32_t line = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    const uint32_t outLine = static_cast<uint32_t>(pAlpha->nBytesPerLine);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[std::max(line, 1u)]);
    // Zeroed at creation because AlphaOut writes pixels only: the padding at the end of each row
    // goes out as zeros.
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[outLine]());
    if (!pAlpha->hPalette || !row || !out) {
        Y_FreeBitmap(pAlpha);
        return YX_ERR_NO_MEMORY;
    }
    // Without alpha the source rows are never read and the whole mask becomes 0.
    const int effective = HasAlpha(pBitmap) ? bits : 0;
    const int lockSrc = Y_LockBitmap(pBitmap);
    const int lockDst = Y_LockBitmap(pAlpha);
    for (int y = 0; y < pBitmap->nHeight; ++y) {
        if (effective) {
            const int got = Y_GetBitmapRow(pBitmap, row.get(), y, line);
            if (got < 0) {
                status = got;
                break;
            }
        }
        AlphaOut(row.get(), out.get(), pBitmap->nWidth, effective);
        Y_PutBitmapRow(pAlpha, out.get(), y, outLine);
    }
    // Passing back the earlier lock state keeps a bitmap locked if the caller had already locked
    // it.
    Y_UnlockBitmap(pAlpha, lockDst);
    Y_UnlockBitmap(pBitmap, lockSrc);
    if (status != YX_OK)
        Y_FreeBitmap(pAlpha);
    return status;
} YX_CATCH(-1)

YX_API int Y_SetBitmapAlpha(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pAlpha) try {
    if (!IsAllocated(pBitmap) || !IsAllocated(pAlpha))
        return YX_ERR_PARAMETER;
    int status = YX_OK;
    // The target is converted in place, for example 24 to 32 bits or 48 to 64. Its depth is read
    // again afterwards because everything below depends on the new one.
    if (!HasAlpha(pBitmap)) {
        const int bits = pBitmap->nBitsPerPixel;
        const uint32_t order =
            pBitmap->nOrder == ORDER_RGB && bits >= 16 ? CRP_BYTEORDERRGB : CRP_BYTEORDERBGR;
        status = Y_ColorResBitmap(pBitmap, pBitmap, bits == 48 ? 64 : 32, order, nullptr, nullptr, 0, nullptr,
                                  nullptr);
        if (status != YX_OK)
            return status;
    }
    const int bits = pBitmap->nBitsPerPixel;
    const int aBits = pAlpha->nBitsPerPixel;
    const bool usable = ((aBits == 1 || aBits == 8) && bits == 16) || (aBits == 8 && bits == 32) ||
                        (aBits == 16 && bits == 64);
    struct_YORL_Bitmap copy{};
    struct_YORL_Bitmap *pUse = pAlpha;
    // A mask that does not fit as it stands is converted in a copy, so the caller's mask is left
    // unchanged. For a 16-bit target the copy is 8-bit gray, and AlphaIn reduces it to one bit.
    if (!usable || Y_IsGrayScaleBitmap(pAlpha) != GRAY_ORDEREDNORMAL ||
        pAlpha->nViewPerspective != pBitmap->nViewPerspective) {
        status = Y_CopyBitmap(&copy, pAlpha);
        if (status != YX_OK)
            return status;
        status = Y_GrayScaleBitmap(&copy, bits == 64 ? 16 : 8);
        if (status == YX_OK)
            status = Y_IntChangeBitmapViewPerspective(nullptr, &copy, pBitmap->nViewPerspective, 0);
        if (status != YX_OK) {
            Y_FreeBitmap(&copy);
            return status;
        }
        pUse = &copy;
    }

    const uint32_t line = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    const uint32_t aLine = static_cast<uint32_t>(pUse->nBytesPerLine);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[line]);
    std::unique_ptr<uint8_t[]> arow(new (std::nothrow) uint8_t[aLine]);
    if (!row || !arow) {
        if (pUse == &copy)
            Y_FreeBitmap(&copy);
        return YX_ERR_NO_MEMORY;
    }
    // Only the common area is written; pixels outside it keep the alpha they had.
    const int width = std::min(pBitmap->nWidth, pUse->nWidth);
    const int height = std::min(pBitmap->nHeight, pUse->nHeight);
    const int lockDst = Y_LockBitmap(pBitmap);
    const int lockSrc = Y_LockBitmap(pUse);
    for (int y = 0; y < height; ++y) {
        // The target row is read first because the whole row is written back while only its alpha
        // may change. A failed read ends the loop with the earlier rows already updated.
        int got = Y_GetBitmapRow(pBitmap, row.get(), y, line);
        if (got >= 0)
            got = Y_GetBitmapRow(pUse, arow.get(), y, aLine);
        if (got < 0) {
            status = got;
            break;
        }
        AlphaIn(row.get(), arow.get(), width, bits, pUse->nBitsPerPixel);
        Y_PutBitmapRow(pBitmap, row.get(), y, line);
    }
    Y_UnlockBitmap(pUse, lockSrc);
    Y_UnlockBitmap(pBitmap, lockDst);
    if (pUse == &copy)
        Y_FreeBitmap(&copy);
    return status;
} YX_CATCH(-1)
