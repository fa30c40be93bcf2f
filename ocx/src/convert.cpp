// Conversions several member families share: units, pictures, packed DIBs,
// the visible destination, the default printer, file calls over a stream and
// byte arrays in VARIANTs.
#include "ocx.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace yxocx {

int HimetricToPixelsX(HDC hdc, int himetric) {
    HDC dc = hdc ? hdc : GetDC(nullptr);
    const int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (!hdc && dc) ReleaseDC(nullptr, dc);
    return MulDiv(ppi, himetric, 2540);
}

int HimetricToPixelsY(HDC hdc, int himetric) {
    HDC dc = hdc ? hdc : GetDC(nullptr);
    const int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (!hdc && dc) ReleaseDC(nullptr, dc);
    return MulDiv(ppi, himetric, 2540);
}

HPALETTE PicturePalette(IPicture *pic) {
    OLE_HANDLE h = 0;
    return pic && SUCCEEDED(pic->get_hPal(&h)) ? reinterpret_cast<HPALETTE>(static_cast<intptr_t>(h)) : nullptr;
}
LONG PictureWidth(IPicture *pic) {
    LONG v = 0;
    if (pic) pic->get_Width(&v);
    return v;
}
LONG PictureHeight(IPicture *pic) {
    LONG v = 0;
    if (pic) pic->get_Height(&v);
    return v;
}

namespace {
uint32_t U32(const BYTE *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const BYTE *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Header size, colour-table bytes and image bytes of a packed DIB, all in
// 64-bit arithmetic; false for a header this code does not know.
bool DibSizes(const BYTE *h, size_t avail, uint64_t *headerBytes, uint64_t *tableBytes, uint64_t *imageBytes) {
    if (avail < 4) return false;
    const uint32_t size = U32(h);
    int64_t width, height;
    unsigned bits, planes;
    uint64_t colours = 0;
    uint32_t compression = 0;
    int entry;
    if (size == 12) {
        if (avail < 12) return false;
        width = U16(h + 4), height = U16(h + 6), planes = U16(h + 8), bits = U16(h + 10);
        entry = 3;
    } else if (size >= 40 && size <= 124) {
        if (avail < 40) return false;
        width = static_cast<int32_t>(U32(h + 4)), height = static_cast<int32_t>(U32(h + 8));
        planes = U16(h + 12), bits = U16(h + 14), compression = U32(h + 16), colours = U32(h + 32);
        entry = 4;
    } else {
        return false;
    }
    if (planes != 1 || width <= 0 || height == 0) return false;
    if (!colours && bits <= 8) colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    if (size == 12) colours = bits <= 8 ? (1u << bits) : 0;
    // the three masks of a 40-byte header with bit fields
    const uint64_t masks = (size == 40 && compression == 3) ? 12 : 0;
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    *headerBytes = size;
    *tableBytes = colours * entry + masks;
    *imageBytes = compression == 0 || compression == 3 ? stride * static_cast<uint64_t>(height < 0 ? -height : height)
                                                        : 0;
    return true;
}
} // namespace

size_t DibBitsOffset(const BYTE *header) {
    uint64_t hb, tb, ib;
    if (!header || !DibSizes(header, 124, &hb, &tb, &ib)) return 0;
    return static_cast<size_t>(hb + tb);
}

HGLOBAL DeviceBitmapToDib(HDC hdc, HBITMAP bitmap, HPALETTE palette) {
    BITMAP bm{};
    if (!bitmap || !GetObjectA(reinterpret_cast<HGDIOBJ>(bitmap), sizeof bm, &bm)) return nullptr;
    const int depth = bm.bmPlanes * bm.bmBitsPixel;
    const int bits = depth < 2 ? 1 : depth <= 4 ? 4 : depth < 9 ? 8 : 24;
    const uint64_t stride = ((static_cast<uint64_t>(bm.bmWidth) * bits + 31) / 32) * 4;
    const uint64_t image = stride * static_cast<uint64_t>(bm.bmHeight);
    const uint64_t colours = bits <= 8 ? (1u << bits) : 0;
    const uint64_t total = sizeof(BITMAPINFOHEADER) + colours * 4 + image;
    if (total > 0x7FFFFFFF) return nullptr;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(total));
    if (!mem) return nullptr;
    auto *bi = static_cast<BITMAPINFO *>(GlobalLock(mem));
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = bm.bmWidth;
    bi->bmiHeader.biHeight = bm.bmHeight;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = static_cast<WORD>(bits);
    bi->bmiHeader.biCompression = BI_RGB;
    bi->bmiHeader.biSizeImage = static_cast<DWORD>(image);
    HDC dc = hdc ? hdc : GetDC(nullptr);
    HPALETTE old = palette ? SelectPalette(dc, palette, TRUE) : nullptr;
    if (palette) RealizePalette(dc);
    BYTE *bitsPtr = reinterpret_cast<BYTE *>(bi) + sizeof(BITMAPINFOHEADER) + colours * 4;
    const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), bitsPtr, bi, DIB_RGB_COLORS);
    if (palette) SelectPalette(dc, old, TRUE);
    if (!hdc) ReleaseDC(nullptr, dc);
    if (rows <= 0) {
        GlobalUnlock(mem);
        GlobalFree(mem);
        return nullptr;
    }
    return mem; // stays locked, as the callers expect
}

int DibToBitmap(struct_YORL_Bitmap *bitmap, HGLOBAL dib) {
    if (!dib) return -2;
    const size_t have = GlobalSize(dib);
    const BYTE *p = static_cast<const BYTE *>(GlobalLock(dib));
    if (!p) return -2;
    uint64_t hb, tb, ib;
    // the header, its colour table and the bits must lie inside the block
    if (!DibSizes(p, have, &hb, &tb, &ib) || hb > have || hb + tb > have || hb + tb + ib > have) {
        GlobalUnlock(dib);
        return -2;
    }
    const int st = Y_ConvertFromDIB(bitmap, p, p + hb + tb);
    GlobalUnlock(dib);
    return st;
}

RECT VisibleDestination(struct_YORL_Bitmap *bitmap, const RECT *source, const RECT *sourceClip, const RECT &dest,
                        const RECT *destClip) {
    RECT S{0, 0, 0, 0};
    if (source) {
        S = *source;
    } else if (bitmap) {
        const bool turned = bitmap->nViewPerspective == 4 || bitmap->nViewPerspective == 5 ||
                            bitmap->nViewPerspective == 7 || bitmap->nViewPerspective == 8;
        S.right = turned ? bitmap->nHeight : bitmap->nWidth;
        S.bottom = turned ? bitmap->nWidth : bitmap->nHeight;
    }
    const RECT SC = sourceClip ? *sourceClip : S;
    const RECT D = dest, DC = destClip ? *destClip : dest;
    RECT s1, d1;
    IntersectRect(&s1, &SC, &S);
    IntersectRect(&d1, &DC, &D);
    if (bitmap) {
        Y_RectToBitmap(bitmap, 0, &s1);
        Y_RectToBitmap(bitmap, 0, &S);
    }
    // edges from a script span the whole 32-bit range: the sizes take 33 bits
    // and their products 66, so the arithmetic is 128-bit, clamped at the end
    using Wide = __int128;
    auto abs = [](Wide v) { return v < 0 ? -v : v; };
    auto clamp = [](Wide v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<LONG>(v); };
    const Wide h = Wide(S.right) - S.left, r = abs(Wide(S.bottom) - S.top), dw = Wide(D.right) - D.left,
               g = abs(Wide(D.bottom) - D.top);
    if (!h || !r || !dw || !g) return RECT{0, 0, 0, 0};
    RECT out;
    out.left = clamp(std::max(h * d1.left, h * D.left + dw * (Wide(s1.left) - S.left)) / h);
    out.top = clamp(std::max(r * d1.top, r * D.top + g * (Wide(s1.top) - S.top)) / r);
    out.right = clamp(std::min(h * D.left + dw * (Wide(s1.right) - S.left), h * d1.right) / h);
    out.bottom = clamp(std::min(r * D.top + g * (Wide(s1.bottom) - S.top), r * d1.bottom) / r);
    return out;
}

// ---- byte arrays in VARIANTs -----------------------------------------------------------
int VariantToGlobal(const VARIANT &v, LONG *count, HGLOBAL *out) {
    *out = nullptr;
    if (*count <= 0) return -13;
    VariantBytes b = ReadVariantBytes(v);
    if (!b.data || b.count <= 0) {
        ReleaseVariantBytes(b);
        return -13;
    }
    *count = std::min(*count, b.count);
    if (b.copy) {
        // the string's copy is handed over as it is
        GlobalUnlock(b.copy);
        *out = b.copy;
        b.copy = nullptr;
        ReleaseVariantBytes(b);
        return 1;
    }
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(b.count));
    if (!mem) {
        ReleaseVariantBytes(b);
        return -1;
    }
    std::memcpy(GlobalLock(mem), b.data, static_cast<size_t>(b.count));
    GlobalUnlock(mem);
    ReleaseVariantBytes(b);
    *out = mem;
    return 1;
}

int GlobalToVariant(VARIANT *out, HGLOBAL mem, LONG length) {
    VariantInit(out);
    if (!mem || length <= 0) {
        if (mem) GlobalFree(mem);
        return -13;
    }
    SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
    if (!sa) {
        GlobalFree(mem);
        return -1;
    }
    void *dst = nullptr;
    SafeArrayAccessData(sa, &dst);
    const size_t have = GlobalSize(mem);
    std::memcpy(dst, GlobalLock(mem), std::min<size_t>(have, static_cast<size_t>(length)));
    GlobalUnlock(mem);
    SafeArrayUnaccessData(sa);
    GlobalFree(mem);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = sa;
    return 1;
}

} // namespace yxocx
