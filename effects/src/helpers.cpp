// GDI helpers shared by the engine and the drawing effects.
#include "effects.h"

namespace yx::efx {
namespace {
// Each value from 0 to 63 stands here once, so a range of N thresholds picks N pixels out of the 8
// x 8 tile.
const uint32_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21}};

HPALETTE TempPalette(int entries) {
    struct {
        WORD version, count;
        PALETTEENTRY e[2];
    } lp{0x300, static_cast<WORD>(entries), {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    return CreatePalette(reinterpret_cast<const LOGPALETTE *>(&lp));
}
} // namespace

HBRUSH EfxCreateDitherBrush(uint32_t k, uint32_t n) {
    // 64-bit, so that no level count wraps the slice bounds
    const uint64_t lo = static_cast<uint64_t>(k) * 64 / (static_cast<uint64_t>(n) + 1);
    // The upper bound of slice k is the lower bound of slice k + 1, so the slices for k = 0 to n
    // share no pixel and together fill the tile. With n = 3, k = 1 takes thresholds 16 to 31, a
    // quarter of the pixels.
    const uint64_t hi = (static_cast<uint64_t>(k) + 1) * 64 / (static_cast<uint64_t>(n) + 1);
    BYTE rows[16] = {};
    // CreateBitmap wants rows padded to 16 bits, hence two bytes per row of eight pixels; bit 0x80
    // is the leftmost pixel.
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col)
            if (lo <= kBayer[r][col] && kBayer[r][col] < hi) rows[r * 2] |= static_cast<BYTE>(0x80 >> col);
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    if (!bm) return nullptr;
    HBRUSH br = CreatePatternBrush(bm);
    DeleteObject(bm);
    return br;
}

int EfxMaskedBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, HDC mask, int mx, int my, DWORD rop) {
    if (!dst || !src || !mask) return -13;
    // the same pixels in one pass where the platform can make them
    if (YxMaskedBlt(dst, x, y, w, h, src, sx, sy, mask, mx, my, rop)) return 1;
    return EfxMaskedBltCopies(dst, x, y, w, h, src, sx, sy, mask, mx, my, rop);
}

int EfxMaskedBltCopies(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, HDC mask, int mx, int my,
                       DWORD rop) {
    if (!dst || !src || !mask) return -13;
    HDC a = CreateCompatibleDC(dst), b = CreateCompatibleDC(dst);
    HBITMAP ba = CreateCompatibleBitmap(dst, w, h), bb = CreateCompatibleBitmap(dst, w, h);
    if (!a || !b || !ba || !bb) {
        if (a) DeleteDC(a);
        if (b) DeleteDC(b);
        if (ba) DeleteObject(ba);
        if (bb) DeleteObject(bb);
        return -1;
    }
    HBITMAP oa = SelectObject(a, ba), ob = SelectObject(b, bb);
    BitBlt(a, 0, 0, w, h, dst, x, y, kSrcCopy);
    // White mask pixels keep the destination in a, black ones clear it to zero, so that the OR
    // below takes b's pixel there unchanged.
    BitBlt(a, 0, 0, w, h, mask, mx, my, SRCAND);
    // Such a raster operation may combine with the destination, so b starts as a copy of it; a
    // plain copy would overwrite that anyway.
    if (rop != kSrcCopy) BitBlt(b, 0, 0, w, h, dst, x, y, kSrcCopy);
    BitBlt(b, 0, 0, w, h, src, sx, sy, rop);
    BitBlt(b, 0, 0, w, h, mask, mx, my, 0x00220326);
    BitBlt(a, 0, 0, w, h, b, 0, 0, SRCPAINT);
    BitBlt(dst, x, y, w, h, a, 0, 0, kSrcCopy);
    // The old bitmaps go back first, because GDI does not delete a bitmap that is still selected.
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteObject(ba);
    DeleteObject(bb);
    DeleteDC(a);
    DeleteDC(b);
    return 1;
}

// SelectPalette returns the palette it replaces, so a temporary one is swapped in and straight out
// again. The result is still selected in hdc and is not the caller's to delete.
HPALETTE EfxGetDcPalette(HDC hdc) {
    HPALETTE tmp = TempPalette(2);
    HPALETTE prev = SelectPalette(hdc, tmp, FALSE);
    SelectPalette(hdc, prev, FALSE);
    if (tmp) DeleteObject(tmp);
    return prev;
}

HPALETTE EfxPeekDcPalette(HDC hdc) {
    HPALETTE tmp = TempPalette(1);
    if (!tmp) return nullptr;
    HPALETTE prev = SelectPalette(hdc, tmp, TRUE);
    if (!prev) {
        DeleteObject(tmp);
        return nullptr;
    }
    SelectPalette(hdc, prev, TRUE);
    DeleteObject(tmp);
    return prev;
}

int EfxMapDisplayColor(HDC hdc, COLORREF *pColour) {
    if (*pColour >> 24) return 0;
    // Pixel (0, 0) is the scratch pad: the colour is painted there and read back as the device
    // shows it, then the kept pixel is restored.
    const COLORREF kept = GetPixel(hdc, 0, 0);
    struct_YORL_Bitmap bm{};
    Y_CreateBitmap(&bm, 1, 1, 1, 24, 1, nullptr, 0, nullptr, 0);
    Y_PutPixelColor(&bm, 0, 0, *pColour);
    HPALETTE pal = EfxGetDcPalette(hdc), old = nullptr;
    if (pal) {
        old = SelectPalette(hdc, pal, TRUE);
        RealizePalette(hdc);
    }
    const uint32_t flags = Y_SetDisplayMode(4, 0);
    const RECT r{0, 0, 1, 1};
    Y_PaintDC(hdc, &bm, nullptr, nullptr, &r, nullptr, kSrcCopy);
    Y_SetDisplayMode(4, flags);
    Y_FreeBitmap(&bm);
    *pColour = GetPixel(hdc, 0, 0);
    SetPixel(hdc, 0, 0, kept);
    if (pal) SelectPalette(hdc, old, FALSE);
    return 1;
}

} // namespace yx::efx
