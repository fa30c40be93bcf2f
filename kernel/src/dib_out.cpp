// Bitmaps out to packed DIBs in moveable, shareable global memory: a copy
// (the bitmap stays) or a change (the bitmap's image goes into the DIB).
#include "dib_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace yx::kernel::dib {
namespace {

// Turns a bitmap into one global memory block that holds a header, a colour table and bottom-up
// rows. TargetOf picks a depth that a DIB can hold, the total is worked out in 64 bits, and
// WriteHeader and the row copies fill the block. Y_ConvertToDIB2 works on a private record, so the
// caller's bitmap stays as it was. Y_ChangeToDIB2 consumes the bitmap: it reuses the pixel block
// where the layout allows, otherwise copies or converts row by row, and frees the bitmap last.
struct Target {
    int nBits;      // DIB depth
    bool bConvert;  // through colour resolution
    uint32_t uFlags;
};

// Depths of 2 to 7 bits go up to the next DIB depth and 16-bit channels go down to 8: a 3-bit
// bitmap becomes 4 bits, a 6-bit one 8, a 48-bit one 24.
Target TargetOf(const struct_YORL_Bitmap *b) {
    const int bits = b->nBitsPerPixel;
    switch (bits) {
    case 1: case 4: case 8: return {bits, false, 0};
    case 2: case 3: return {4, true, CRP_OPTIMIZEDPALETTE};
    case 5: case 6: case 7: return {8, true, CRP_OPTIMIZEDPALETTE};
    case 48: return {24, true, CRP_BYTEORDERBGR};
    case 64: return {32, true, CRP_BYTEORDERBGR};
    default:
        // Gray of 12 or 16 bits shares its depth with colour pixels, so the order has to tell them
        // apart: 16-bit gray becomes 24-bit BGR, while 16-bit BGR keeps its depth.
        if ((bits == 12 || bits == 16) && b->nOrder == ORDER_GRAY) return {24, true, CRP_BYTEORDERBGR};
        return {bits, b->nOrder != ORDER_BGR, CRP_BYTEORDERBGR};
    }
}

// Kind 0 and any unknown kind fall back to the 40-byte header.
uint32_t HeaderSize(int nKind) { return nKind == 1 ? 108 : nKind == 2 ? 124 : 40; }

bool Swaps(int vp) { return vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM; }

// Header and colour table at p, field by field.
void WriteHeader(uint8_t *p, int nKind, int nWidth, int nHeight, int nBits, uint32_t uSizeImage,
                 const struct_YORL_Bitmap *pResolution, int nColors, const RGBQUAD *pPalette) {
    // p needs room for the header plus 4 bytes a colour. The memset leaves zeros in the fields
    // that are not written below, most of them in the longer headers.
    const uint32_t size = HeaderSize(nKind);
    std::memset(p, 0, size);
    Wr32(p, size);
    Wr32(p + 4, static_cast<uint32_t>(nWidth));
    // A positive height marks the rows as bottom-up, the order in which both callers lay them out.
    Wr32(p + 8, static_cast<uint32_t>(nHeight));
    Wr16(p + 12, 1);
    Wr16(p + 14, static_cast<uint32_t>(nBits));
    Wr32(p + 16, BI_RGB);
    Wr32(p + 20, uSizeImage);
    // Dots per inch become pixels per metre, rounded: 96 gives (960000 + 127) / 254 = 3780.
    Wr32(p + 24, static_cast<uint32_t>(DpiToPpm(pResolution->nXResolution)));
    Wr32(p + 28, static_cast<uint32_t>(DpiToPpm(pResolution->nYResolution)));
    Wr32(p + 32, static_cast<uint32_t>(nColors));
    if (nKind == 2) Wr32(p + 56, LCS_sRGB);
    uint8_t *t = p + size;
    for (int i = 0; i < nColors; ++i, t += 4) {
        t[0] = pPalette[i].rgbBlue;
        t[1] = pPalette[i].rgbGreen;
        t[2] = pPalette[i].rgbRed;
        t[3] = 0;
    }
}

HGLOBAL AllocDib(uint64_t uBytes) {
    // The header's image size field has 32 bits, and a 32-bit size_t would cut a larger total, so
    // such a DIB is refused before allocation.
    if (uBytes > UINT32_MAX) return nullptr;
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<size_t>(uBytes));
}

// DIB row i (from the bottom) of a bitmap in TOP_LEFT or BOTTOM_LEFT.
inline int StoredRow(const struct_YORL_Bitmap *b, int i) {
    // With 10 rows, DIB row 0 is stored row 0 in BOTTOM_LEFT and stored row 9 in TOP_LEFT. Any
    // other view must be changed before this is called.
    return b->nViewPerspective == BOTTOM_LEFT ? i : b->nHeight - 1 - i;
}

void CopyRows(struct_YORL_Bitmap *b, uint8_t *pRows, uint32_t uStride) {
    const int lock = Y_LockBitmap(b);
    for (int i = 0; i < b->nHeight; ++i)
        Y_GetBitmapRow(b, pRows + static_cast<size_t>(i) * uStride, StoredRow(b, i), uStride);
    Y_UnlockBitmap(b, lock);
}

// The two views that StoredRow handles are kept, which spares turning the pixels; the others
// become BOTTOM_LEFT in the bitmap itself.
int FixViewInPlace(struct_YORL_Bitmap *b) {
    if (b->nViewPerspective == TOP_LEFT || b->nViewPerspective == BOTTOM_LEFT) return YX_OK;
    return Y_IntChangeBitmapViewPerspective(nullptr, b, BOTTOM_LEFT, 0);
}

} // namespace
} // namespace yx::kernel::dib

using namespace yx::kernel;
using namespace yx::kernel::dib;

YX_API HGLOBAL Y_ConvertToDIB2(struct_YORL_Bitmap *pBitmap, int nHeaderKind) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) return nullptr;
    // This copies the record, not the pixels: until owned is set, freeing its data would destroy
    // the caller's bitmap.
    auto *rec = new (std::nothrow) struct_YORL_Bitmap(*pBitmap);
    if (!rec) return nullptr;
    // How the record came to own data: 0 shares the caller's, 1 colour
    // resolution made it, 2 a duplicate of flags 7 made it.
    int owned = 0;
    auto release = [&] {
        if (owned == 1) Y_FreeBitmap(rec);
        if (owned == 2) Y_FreeDuplicateBitmap(rec, 7);
        delete rec;
    };
    const Target t = TargetOf(pBitmap);
    if (t.bConvert) {
        if (Y_ColorResBitmap(pBitmap, rec, t.nBits, t.uFlags, nullptr, nullptr, 0, nullptr, nullptr) != YX_OK) {
            delete rec;
            return nullptr;
        }
        owned = 1;
    }
    if (rec->nViewPerspective != TOP_LEFT && rec->nViewPerspective != BOTTOM_LEFT) {
        int status;
        if (owned) {
            status = Y_IntChangeBitmapViewPerspective(nullptr, rec, BOTTOM_LEFT, 0);
        } else {
            // The pixels still belong to the caller here, so the turned image goes into rec as a
            // duplicate, whereas the branch above can turn its own pixels in place.
            status = Y_IntChangeBitmapViewPerspective(rec, pBitmap, BOTTOM_LEFT, 7);
            if (status == YX_OK) owned = 2;
        }
        if (status != YX_OK) {
            release();
            return nullptr;
        }
    }
    const int colors = rec->nBitsPerPixel <= 8 ? rec->nColors : 0;
    const uint32_t hsize = HeaderSize(nHeaderKind);
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 gives 8, so a
    // row takes 32 bytes.
    const uint64_t stride = DibStride(static_cast<uint32_t>(rec->nWidth), static_cast<uint32_t>(rec->nBitsPerPixel));
    const uint64_t image = stride * static_cast<uint32_t>(rec->nHeight);
    HGLOBAL hDib = AllocDib(image + uint64_t(colors) * 4 + hsize);
    auto *p = hDib ? static_cast<uint8_t *>(GlobalLock(hDib)) : nullptr;
    if (!p) {
        if (hDib) GlobalFree(hDib);
        release();
        return nullptr;
    }
    RGBQUAD pal[256] = {}; // at most 8 bits a pixel carry a table
    if (colors > 0) Y_GetBitmapColors(rec, 0, colors, pal);
    // Width, height and depth come from rec, which may be turned or converted, but the resolution
    // comes from the caller's bitmap.
    WriteHeader(p, nHeaderKind, rec->nWidth, rec->nHeight, rec->nBitsPerPixel, static_cast<uint32_t>(image), pBitmap,
                colors, pal);
    CopyRows(rec, p + hsize + colors * 4, static_cast<uint32_t>(stride));
    GlobalUnlock(hDib);
    release();
    return hDib;
} YX_CATCH(0)

YX_API HGLOBAL Y_ConvertToDIB(struct_YORL_Bitmap *pBitmap) try { return Y_ConvertToDIB2(pBitmap, 0); } YX_CATCH(0)

YX_API HGLOBAL Y_ChangeToDIB2(struct_YORL_Bitmap *pBitmap, int nHeaderKind) try {
    // A locked bitmap is refused because its pixel block may be moved or freed below while a
    // pointer into it is in use.
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED) || (pBitmap->uFlags & BITMAP_LOCKED)) return nullptr;
    const int bits = pBitmap->nBitsPerPixel;
    const Target t = TargetOf(pBitmap);
    int width = pBitmap->nWidth, height = pBitmap->nHeight;
    // The sizes are those after FixViewInPlace, though nothing is turned yet: 100 by 50 in
    // RIGHT_TOP gives a DIB 50 wide and 100 high.
    if (Swaps(pBitmap->nViewPerspective)) std::swap(width, height);
    const uint64_t stride = DibStride(static_cast<uint32_t>(width), static_cast<uint32_t>(t.nBits));
    const uint32_t hsize = HeaderSize(nHeaderKind);
    const int colors = t.nBits <= 8 ? pBitmap->nColors : 0;
    const uint64_t table = uint64_t(colors > 0 ? colors : 0) * 4;
    const uint64_t image = stride * static_cast<uint32_t>(height);
    const uint64_t total = hsize + table + image;
    // 256 entries, so that a conversion may read a whole palette of its depth.
    std::vector<RGBQUAD> pal(256, RGBQUAD{0, 0, 0, 0});
    if (colors > 0) Y_GetBitmapColors(pBitmap, 0, std::min(colors, 256), pal.data());

    HGLOBAL hDib = nullptr;
    uint8_t *p = nullptr;
    const bool convert = t.nBits != bits || (bits > 8 && pBitmap->nOrder != ORDER_BGR);
    // A mirrored DIB's block stays its owner's: it is copied, never taken.
    const bool takeBlock = !convert && (pBitmap->uFlags & BITMAP_GLOBALMEMORY) &&
                           !(pBitmap->uFlags & BITMAP_CALLERMEMORY) && pBitmap->nViewPerspective == BOTTOM_LEFT &&
                           !(pBitmap->uFlags & (BITMAP_TILED | BITMAP_COMPRESSED)) && pBitmap->hData;
    if (takeBlock) {
        HGLOBAL h = pBitmap->hData;
        const size_t oldOffset = static_cast<size_t>(pBitmap->nDataOffset);
        const size_t newOffset = static_cast<size_t>(hsize + table);
        const size_t have = GlobalSize(h);
        // Nothing has changed yet, so the bitmap is still whole on this return. The block must
        // hold the full image from the old offset, since the memmove reads all of it.
        if (total > UINT32_MAX || oldOffset + image > have) return nullptr;
        // The block grows before the move so that the shifted rows have room. A failed
        // GlobalReAlloc leaves the old block valid and still held by the bitmap.
        if (total > have) {
            HGLOBAL grown = GlobalReAlloc(h, static_cast<size_t>(total), GMEM_MOVEABLE);
            if (!grown) return nullptr;
            h = grown;
        }
        p = static_cast<uint8_t *>(GlobalLock(h));
        if (!p) return nullptr;
        // The ranges can overlap, which memmove allows: 24-bit rows at offset 0 shift up by 40
        // bytes for a 40-byte header.
        std::memmove(p + newOffset, p + oldOffset, static_cast<size_t>(image));
        GlobalUnlock(h);
        // Shrinking waits until the rows have moved, or their tail could be cut off. If it fails,
        // the larger block is used as it is.
        if (total < have) {
            HGLOBAL shrunk = GlobalReAlloc(h, static_cast<size_t>(total), GMEM_MOVEABLE);
            if (shrunk) h = shrunk;
        }
        hDib = h;
        // The bitmap no longer owns the block; its look-up tables still go.
        pBitmap->hData = nullptr;
        pBitmap->pData = nullptr;
        pBitmap->uFlags &= ~(BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_GLOBALMEMORY);
        if (pBitmap->pLUT) Y_OsFree(pBitmap->pLUT);
        if (pBitmap->pPaintLUT) Y_OsFree(pBitmap->pPaintLUT);
        pBitmap->pLUT = nullptr;
        pBitmap->pPaintLUT = nullptr;
        p = static_cast<uint8_t *>(GlobalLock(hDib));
        if (!p) return nullptr;
    } else {
        hDib = AllocDib(total);
        p = hDib ? static_cast<uint8_t *>(GlobalLock(hDib)) : nullptr;
        // The allocation is tested first, so running out of memory leaves the bitmap's view
        // untouched.
        if (!p || FixViewInPlace(pBitmap) != YX_OK) {
            if (hDib) {
                if (p) GlobalUnlock(hDib);
                GlobalFree(hDib);
            }
            return nullptr;
        }
        uint8_t *rows = p + hsize + table;
        if (!convert) {
            CopyRows(pBitmap, rows, static_cast<uint32_t>(stride));
        } else {
            // Each row is converted in place, so the one buffer must hold the source row, the
            // conversion's own need and the finished DIB row, whichever is largest.
            const int need = Y_CalcConvertSize(pBitmap->nWidth, bits, pBitmap->nWidth, t.nBits);
            const size_t bufBytes = std::max<size_t>(need > 0 ? static_cast<size_t>(need) : 0,
                                                     std::max<size_t>(static_cast<size_t>(stride),
                                                                      static_cast<uint32_t>(pBitmap->nBytesPerLine)));
            std::vector<uint8_t> buf;
            try {
                buf.resize(bufBytes);
            } catch (...) {
                // The handler at the end of the function cannot reach hDib, so the block is
                // released here.
                GlobalUnlock(hDib);
                GlobalFree(hDib);
                return nullptr;
            }
            const bool gray = pBitmap->nOrder == ORDER_GRAY;
            // Gray uses the look-up table only under BITMAP_USELUT. Indexed colour uses the
            // bitmap's palette, which also serves as the target palette, and deeper colour needs
            // none.
            const RGBQUAD *srcPal = gray ? ((pBitmap->uFlags & BITMAP_USELUT) ? pBitmap->pLUT : nullptr)
                                         : (bits <= 8 ? pal.data() : nullptr);
            const RGBQUAD *dstPal = t.nBits <= 8 ? pal.data() : nullptr;
            const uint32_t flags = gray ? CONVERT_SRC_LOWHIGH : 0;
            const int lock = Y_LockBitmap(pBitmap);
            for (int i = 0; i < pBitmap->nHeight; ++i) {
                Y_GetBitmapRow(pBitmap, buf.data(), StoredRow(pBitmap, i), static_cast<uint32_t>(pBitmap->nBytesPerLine));
                Y_ConvertBufferExt(buf.data(), pBitmap->nWidth, bits, t.nBits, pBitmap->nOrder, ORDER_BGR,
                                   srcPal, dstPal, flags,
                                   pBitmap->nLowBit, pBitmap->nHighBit);
                std::memcpy(rows + static_cast<size_t>(i) * stride, buf.data(), static_cast<size_t>(stride));
            }
            Y_UnlockBitmap(pBitmap, lock);
        }
    }
    // Header and table follow the rows, because in a reused block they may cover the place where
    // the rows used to lie.
    WriteHeader(p, nHeaderKind, width, height, t.nBits, static_cast<uint32_t>(image), pBitmap, colors, pal.data());
    GlobalUnlock(hDib);
    // WriteHeader still reads the resolution from the bitmap, so the bitmap can be freed only
    // after it.
    Y_FreeBitmap(pBitmap);
    return hDib;
} YX_CATCH(0)

YX_API HGLOBAL Y_ChangeToDIB(struct_YORL_Bitmap *pBitmap) try { return Y_ChangeToDIB2(pBitmap, 0); } YX_CATCH(0)
