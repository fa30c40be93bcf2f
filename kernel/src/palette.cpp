// Palettes: conversions between Windows palette handles and RGBQUAD arrays,
// fixed and gray palette handles, and the palette of a bitmap.
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>

namespace yx::kernel {
namespace {

// A logical palette of up to 256 entries with the layout of LOGPALETTE.
struct LogPalette256 {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY entries[256];
};
static_assert(offsetof(LogPalette256, entries) == offsetof(LOGPALETTE, palPalEntry));

inline PALETTEENTRY ToEntry(const RGBQUAD &q) {
    return PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, q.rgbReserved};
}
inline RGBQUAD ToQuad(const PALETTEENTRY &e) {
    return RGBQUAD{e.peBlue, e.peGreen, e.peRed, e.peFlags};
}

inline void DeletePalette(HPALETTE h) {
    if (h)
        DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

HPALETTE MakePalette(const PALETTEENTRY *pEntries, int nCount) {
    if (nCount < 0 || nCount > 256 || (nCount > 0 && !pEntries))
        return nullptr;
    LogPalette256 lp;
    lp.palVersion = 0x300;
    lp.palNumEntries = static_cast<WORD>(nCount);
    if (nCount > 0)
        std::memcpy(lp.entries, pEntries, nCount * sizeof(PALETTEENTRY));
    return CreatePalette(reinterpret_cast<const LOGPALETTE *>(&lp));
}

// Entries of a bitmap whose count is a power of two from 2 to 256, else 0.
int FixedBitsOfCount(int nColors) {
    for (int bits = 1; bits <= 8; ++bits)
        if (nColors == 1 << bits)
            return bits;
    return 0;
}

} // namespace

int ReadBitmapPalette(const struct_YORL_Bitmap *pBitmap, RGBQUAD *pOut256) {
    if (!pBitmap || !pBitmap->hPalette || pBitmap->nColors < 1)
        return 0;
    const int n = pBitmap->nColors > 256 ? 256 : pBitmap->nColors;
    return Y_GetPaletteEntries(pBitmap->hPalette, 0, n, pOut256);
}

} // namespace yx::kernel

using namespace yx::kernel;

YX_API HPALETTE Y_CreatePalette(const RGBQUAD *pPalette, int nColors) try {
    if (nColors < 0 || nColors > 256 || (nColors > 0 && !pPalette))
        return nullptr;
    PALETTEENTRY e[256];
    for (int i = 0; i < nColors; ++i)
        e[i] = ToEntry(pPalette[i]);
    return MakePalette(e, nColors);
} YX_CATCH(0)

YX_API int Y_GetPaletteEntries(HPALETTE hPalette, int nFirst, int nCount, RGBQUAD *pPalette) try {
    if (!hPalette || !pPalette || nFirst < 0 || nCount < 1 || nCount > 256)
        return 0;
    PALETTEENTRY e[256];
    const UINT got = GetPaletteEntries(hPalette, static_cast<UINT>(nFirst), static_cast<UINT>(nCount), e);
    const int n = got > static_cast<UINT>(nCount) ? nCount : static_cast<int>(got);
    for (int i = 0; i < n; ++i)
        pPalette[i] = ToQuad(e[i]);
    return n;
} YX_CATCH(-1)

YX_API int Y_SetPaletteEntries(HPALETTE hPalette, int nFirst, int nCount, const RGBQUAD *pPalette) try {
    if (!hPalette || !pPalette || nFirst < 0 || nCount < 1 || nCount > 256)
        return 0;
    PALETTEENTRY e[256];
    for (int i = 0; i < nCount; ++i)
        e[i] = ToEntry(pPalette[i]);
    return static_cast<int>(SetPaletteEntries(hPalette, static_cast<UINT>(nFirst), static_cast<UINT>(nCount), e));
} YX_CATCH(-1)

YX_API int Y_GetPaletteSize(HPALETTE hPalette) try {
    if (!hPalette)
        return 0;
    WORD n = 0;
    if (GetObjectA(reinterpret_cast<HGDIOBJ>(hPalette), sizeof(n), &n) <= 0)
        return 0;
    return n;
} YX_CATCH(-1)

YX_API HPALETTE Y_DupPalette(HPALETTE hPalette) try {
    int n = Y_GetPaletteSize(hPalette);
    if (n < 1)
        return nullptr;
    if (n > 256)
        n = 256;
    PALETTEENTRY e[256];
    const UINT got = GetPaletteEntries(hPalette, 0, static_cast<UINT>(n), e);
    if (got == 0)
        return nullptr;
    return MakePalette(e, static_cast<int>(got) < n ? static_cast<int>(got) : n);
} YX_CATCH(0)

YX_API int Y_CompareHandleToPalette(HPALETTE hPalette, const RGBQUAD *pPalette, int nCount) try {
    if (nCount > 256)
        nCount = 256;
    RGBQUAD q[256];
    const int n = nCount > 0 ? Y_GetPaletteEntries(hPalette, 0, nCount, q) : 0;
    if (n > 0 && !pPalette)
        return 0;
    for (int i = 0; i < n; ++i)
        if (q[i].rgbRed != pPalette[i].rgbRed || q[i].rgbGreen != pPalette[i].rgbGreen ||
            q[i].rgbBlue != pPalette[i].rgbBlue)
            return 0;
    return 1;
} YX_CATCH(-1)

YX_API HPALETTE Y_CreateSystemPalette(void) try {
    HDC hdc = GetDC(nullptr);
    if (!hdc)
        return nullptr;
    HPALETTE h = nullptr;
    if (GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE) {
        int n = GetDeviceCaps(hdc, SIZEPALETTE);
        if (n > 256)
            n = 256;
        PALETTEENTRY e[256];
        if (n > 0) {
            const UINT got = GetSystemPaletteEntries(hdc, 0, static_cast<UINT>(n), e);
            if (got > 0)
                h = MakePalette(e, static_cast<int>(got) < n ? static_cast<int>(got) : n);
        }
    }
    ReleaseDC(nullptr, hdc);
    return h;
} YX_CATCH(0)

YX_API HPALETTE Y_CreateFixedPalette(int nBitsPerPixel) try {
    if (nBitsPerPixel == 0)
        nBitsPerPixel = 1;
    if (nBitsPerPixel < 1 || nBitsPerPixel > 8)
        return nullptr;
    return Y_CreatePalette(FixedPalette(nBitsPerPixel), 1 << nBitsPerPixel);
} YX_CATCH(0)

YX_API int Y_CreateBitmapFixedPalette(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap)
        return YX_ERR_BITMAP;
    const int bits = FixedBitsOfCount(pBitmap->nColors);
    if (bits == 0)
        return 0;
    HPALETTE h = Y_CreateFixedPalette(bits);
    if (!h)
        return YX_ERR_NO_MEMORY;
    // The record owns its palette: the one it held is replaced.
    DeletePalette(pBitmap->hPalette);
    pBitmap->hPalette = h;
    return YX_OK;
} YX_CATCH(-1)

YX_API HPALETTE Y_CreateGrayPalette(int nBitsPerPixel) try {
    if (nBitsPerPixel == 0)
        nBitsPerPixel = 8;
    if (nBitsPerPixel < 1 || nBitsPerPixel > 8)
        return nullptr;
    const int count = 1 << nBitsPerPixel;
    PALETTEENTRY e[256];
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<BYTE>(255 * i / (count - 1));
        e[i] = PALETTEENTRY{v, v, v, 0};
    }
    return MakePalette(e, count);
} YX_CATCH(0)

YX_API int Y_GetBitmapColors(const struct_YORL_Bitmap *pBitmap, int nFirst, int nCount, RGBQUAD *pPalette) try {
    if (!pBitmap)
        return YX_ERR_BITMAP;
    if (nCount < 1 || nCount > 256 || nFirst < 0 || !pPalette || pBitmap->nBitsPerPixel > 8)
        return YX_ERR_PARAMETER;
    if (Y_GetPaletteEntries(pBitmap->hPalette, nFirst, nCount, pPalette) < nCount)
        return YX_ERR_PARAMETER;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_PutBitmapColors(struct_YORL_Bitmap *pBitmap, int nFirst, int nCount, const RGBQUAD *pPalette) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    const int nColors = pBitmap->nColors;
    if (nFirst < 0 || nCount < 0 || pBitmap->nBitsPerPixel > 8 || nColors > 256 ||
        int64_t{nFirst} + nCount > nColors || (nCount > 0 && !pPalette))
        return YX_ERR_PARAMETER;
    RGBQUAD all[256] = {};
    if (nColors > 0)
        Y_GetPaletteEntries(pBitmap->hPalette, 0, nColors, all);
    if (nCount > 0)
        std::memcpy(all + nFirst, pPalette, nCount * sizeof(RGBQUAD));
    HPALETTE h = Y_CreatePalette(all, nColors);
    if (!h)
        return YX_ERR_NO_MEMORY;
    DeletePalette(pBitmap->hPalette);
    pBitmap->hPalette = h;
    return YX_OK;
} YX_CATCH(-1)
