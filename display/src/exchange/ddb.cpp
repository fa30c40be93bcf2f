// Device-dependent bitmaps: a bitmap painted into a new DDB, a DDB read back
// through a packed DIB, and a rectangle of a device context captured.
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <cstdlib>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// Carries pictures between the library's bitmap structure and GDI device-dependent bitmaps.
// Outward, ToDdb paints through Y_PaintDC into a bitmap selected in a memory DC. Inward, FromDdb
// has GetDIBits fill a global block laid out as header, colour table and pixels, and passes that
// block to Y_ChangeFromDIB. The exported Convert calls leave their source alone, while the Change
// calls dispose of it once the result exists. A capture is a blit into a fresh DDB followed by
// Y_ChangeFromDDB.
bool Turned(int vp) { return vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM; }

void Delete(HGDIOBJ h) {
    if (h) DeleteObject(h);
}

HBITMAP ToDdb(HDC hDC, struct_YORL_Bitmap *pBitmap) {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) return nullptr;
    HDC screen = hDC ? nullptr : GetDC(nullptr);
    HDC dc = hDC ? hDC : screen;
    if (!dc) return nullptr;
    HBITMAP ddb = nullptr;
    HDC mem = CreateCompatibleDC(dc);
    if (mem) {
        int w = pBitmap->nWidth, h = pBitmap->nHeight;
        // The DDB has the size of the picture as displayed: a stored 640 x 480 bitmap with a
        // turned view gets a 480 x 640 DDB.
        if (Turned(pBitmap->nViewPerspective)) std::swap(w, h);
        const int gray = pBitmap->nBitsPerPixel == 1 ? Y_IsGrayScaleBitmap(pBitmap) : 0;
        // The compatible bitmap is made from dc, not mem: a new memory DC holds a monochrome
        // bitmap, so one compatible with it would be monochrome too.
        ddb = gray == 1 || gray == 2 ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(dc, w, h);
        if (ddb) {
            HGDIOBJ oldBm = SelectObject(mem, reinterpret_cast<HGDIOBJ>(ddb));
            // Indexed painting is switched off and device dithering on for this one paint; the
            // returned old mode is written back below under a full mask.
            const uint32_t mode = Y_SetDisplayMode(DISPLAYMODE_INDEXEDPAINT | DISPLAYMODE_DEVICEDITHER,
                                                   DISPLAYMODE_DEVICEDITHER);
            HPALETTE pal = Y_CreatePaintPalette(dc, pBitmap);
            HPALETTE oldPal = nullptr;
            if (pal) {
                oldPal = SelectPalette(mem, pal, FALSE);
                RealizePalette(mem);
            }
            const RECT dst{0, 0, w, h};
            const int st = Y_PaintDC(mem, pBitmap, nullptr, nullptr, &dst, nullptr, SRCCOPY);
            Y_SetDisplayMode(0xFFFFFFFFu, mode);
            if (pal) {
                // GDI does not delete an object still selected in a DC, so the old palette goes
                // back before the paint palette is deleted, and likewise the old bitmap below.
                SelectPalette(mem, oldPal, FALSE);
                DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
            }
            SelectObject(mem, oldBm);
            // a DDB whose paint failed holds no picture: not handed out
            if (st != YX_OK) {
                DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));
                ddb = nullptr;
            }
        }
        DeleteDC(mem);
    }
    if (screen) ReleaseDC(nullptr, screen);
    return ddb;
}

int FromDdb(HDC hDC, struct_YORL_Bitmap *pBitmap, HBITMAP hDDB, HPALETTE hPalette) {
    BITMAP bm;
    // GetObjectA returns the bytes it wrote, so a handle of another kind, such as a palette, is
    // refused here.
    if (!hDDB || GetObjectA(reinterpret_cast<HGDIOBJ>(hDDB), sizeof bm, &bm) != static_cast<int>(sizeof bm))
        return YX_ERR_PARAMETER;
    if (!pBitmap || bm.bmWidth <= 0 || bm.bmHeight <= 0) return YX_ERR_PARAMETER;
    const int depth = bm.bmPlanes * bm.bmBitsPixel;
    // Depths without a palette are read as 24 bits: a 16- or 32-bit DDB becomes 24-bit, and one of
    // 2 or 3 bits becomes 4-bit.
    const int bits = depth < 2 ? 1 : depth <= 4 ? 4 : depth < 9 ? 8 : 24;
    const int colours = bits <= 8 ? 1 << bits : 0;
    // DIB rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
    // words, 32 bytes.
    const uint64_t stride = (static_cast<uint64_t>(bm.bmWidth) * bits + 31) / 32 * 4;
    const uint64_t image = stride * static_cast<uint64_t>(bm.bmHeight);
    const uint64_t total = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + image;
    if (image > 0x7FFFFFFFu) return YX_ERR_NO_MEMORY;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, static_cast<size_t>(total));
    if (!block) return YX_ERR_NO_MEMORY;
    auto *p = static_cast<uint8_t *>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return YX_ERR_NO_MEMORY;
    }
    auto *info = reinterpret_cast<BITMAPINFO *>(p);
    std::memset(info, 0, sizeof(BITMAPINFOHEADER));
    info->bmiHeader.biSize = 40;
    info->bmiHeader.biWidth = bm.bmWidth;
    info->bmiHeader.biHeight = bm.bmHeight;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bits);
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biSizeImage = static_cast<DWORD>(image);
    HDC screen = hDC ? nullptr : GetDC(nullptr);
    HDC dc = hDC ? hDC : screen;
    HPALETTE oldPal = nullptr;
    // For 8 bits and less GetDIBits takes the colour table from the palette selected in the DC, so
    // this must come before the read.
    if (hPalette && dc) {
        oldPal = SelectPalette(dc, hPalette, FALSE);
        RealizePalette(dc);
    }
    // The pixels follow the colour table, at 40 + 256 * 4 = 1064 bytes for an 8-bit DIB.
    const int lines = dc ? GetDIBits(dc, hDDB, 0, static_cast<UINT>(bm.bmHeight),
                                     p + sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD), info, DIB_RGB_COLORS)
                         : 0;
    if (hPalette && dc) SelectPalette(dc, oldPal, FALSE);
    if (screen) ReleaseDC(nullptr, screen);
    GlobalUnlock(block);
    if (lines <= 0) {
        // the block is gone: the kernel must not see it
        GlobalFree(block);
        return YX_ERR_PARAMETER;
    }
    const int st = Y_ChangeFromDIB(pBitmap, block);
    // Only a failed conversion leaves the block to be freed here.
    if (st != YX_OK) GlobalFree(block);
    return st;
}

} // namespace

YX_API HBITMAP Y_ConvertToDDB(HDC hDC, struct_YORL_Bitmap *pBitmap) try { return ToDdb(hDC, pBitmap); } YX_CATCH(0)

YX_API HBITMAP Y_ChangeToDDB(HDC hDC, struct_YORL_Bitmap *pBitmap) try {
    HBITMAP ddb = ToDdb(hDC, pBitmap);
    if (ddb) Y_FreeBitmap(pBitmap);
    return ddb;
} YX_CATCH(0)

YX_API int Y_ConvertFromDDB(HDC hDC, struct_YORL_Bitmap *pBitmap, HBITMAP hDDB, HPALETTE hPalette) try {
    return FromDdb(hDC, pBitmap, hDDB, hPalette);
} YX_CATCH(-1)

YX_API int Y_ChangeFromDDB(HDC hDC, struct_YORL_Bitmap *pBitmap, HBITMAP hDDB, HPALETTE hPalette) try {
    const int st = FromDdb(hDC, pBitmap, hDDB, hPalette);
    // On failure the DDB and the palette stay the caller's; Y_ScreenCaptureBitmap counts on this
    // for its cleanup.
    if (st == YX_OK) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(hDDB));
        Delete(reinterpret_cast<HGDIOBJ>(hPalette));
    }
    return st;
} YX_CATCH(-1)

YX_API int Y_ScreenCaptureBitmap(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prc) try {
    if (!pBitmap || !prc) return YX_ERR_PARAMETER;
    // edges from a script: the sizes are taken wide and must fit
    const int64_t ww = int64_t(prc->right) - prc->left, hh = std::abs(int64_t(prc->bottom) - prc->top);
    if (ww <= 0 || hh == 0 || ww > INT_MAX || hh > INT_MAX) return YX_ERR_PARAMETER;
    const int w = static_cast<int>(ww), h = static_cast<int>(hh);
    HDC mem = CreateCompatibleDC(hDC);
    if (!mem) return YX_ERR_PARAMETER;
    HBITMAP ddb = CreateCompatibleBitmap(hDC, w, h);
    if (!ddb) {
        DeleteDC(mem);
        return YX_ERR_NO_MEMORY;
    }
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(ddb));
    BitBlt(mem, 0, 0, w, h, hDC, prc->left, prc->top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected in a DC, so it is taken out before the
    // conversion.
    SelectObject(mem, old);
    DeleteDC(mem);
    HPALETTE pal = Y_CreateSystemPalette();
    const int st = Y_ChangeFromDDB(hDC, pBitmap, ddb, pal);
    if (st != YX_OK) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));
        Delete(reinterpret_cast<HGDIOBJ>(pal));
    }
    return st;
} YX_CATCH(-1)
