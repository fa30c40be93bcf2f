// Brush objects: solid, hatched, null, pattern, and the stock brushes.
#include "gdi.h"

#include <yxplat_testing.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace yx::plat {
namespace {

// Builds brush objects and gives out handles to them. The creating calls fill a Brush with a style
// and a colour, or with a copy of a bitmap's pixels, and Insert turns it into a handle, or null if
// the table gives none. CreateBrushIndirect picks the creating call by style, while
// DibPatternBrush returns the object itself without a handle. GetStockObject answers from a table
// of six brushes that is built on first use and kept from then on.
HBRUSH Insert(std::shared_ptr<Brush> b) {
    const uintptr_t v = InsertGdiObject(std::move(b));
    return v ? reinterpret_cast<HBRUSH>(v) : nullptr;
}

// Stock brushes are made once, never deleted and not counted as a caller's.
const std::array<uintptr_t, 6> &StockBrushes() {
    // A function-local static is built once even when several threads arrive together, so each
    // caller sees the same six handles.
    static const std::array<uintptr_t, 6> handles = [] {
        // The order follows the stock numbers from WHITE_BRUSH (0) to BLACK_BRUSH (4), with
        // NULL_BRUSH (5) as the sixth entry, because GetStockObject uses its argument as the
        // index.
        static const COLORREF colours[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        std::array<uintptr_t, 6> h{};
        for (int i = 0; i < 6; ++i) {
            auto b = std::make_shared<Brush>();
            b->lb.lbStyle = i == 5 ? BS_NULL : BS_SOLID;
            b->lb.lbColor = i == 5 ? 0 : colours[i];
            b->stock = true;
            h[static_cast<size_t>(i)] = InsertGdiObject(b);
            // Takes back the count for an inserted brush; a failed insert leaves a zero handle and
            // the counter alone.
            if (h[static_cast<size_t>(i)]) LiveCounter(Live::GdiObjects)--;
        }
        return h;
    }();
    return handles;
}

} // namespace

// Lets SetDIBitsToDevice do the decoding: the DIB is drawn into a temporary 32-bit section, whose
// pixels are then read back as colours. Returns null for a missing bits pointer, a side of zero or
// above 4096, or a failed draw.
std::shared_ptr<Brush> DibPatternBrush(const BITMAPINFO *bmi, const void *bits) {
    const int w = bmi->bmiHeader.biWidth, h = std::abs(bmi->bmiHeader.biHeight);
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || !bits) return nullptr;
    // the DIB drawn on a 32-bit surface: its pixels in its own colours
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // The negative height makes the section top-down, so pattern entry y * w + x is the pixel x, y
    // counted from the top.
    bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
    void *pv = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pv, nullptr, 0);
    HDC dc = bm ? CreateCompatibleDC(nullptr) : nullptr;
    std::shared_ptr<Brush> b;
    if (dc && pv) {
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        if (SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h), bits,
                              bmi, DIB_RGB_COLORS) > 0) {
            b = std::make_shared<Brush>();
            b->lb.lbStyle = BS_PATTERN;
            b->patWidth = w, b->patHeight = h;
            const auto *px = static_cast<const uint8_t *>(pv);
            // Section pixels lie in memory as blue, green, red, unused, so the bytes are picked in
            // reverse: 10 20 30 00 (hex) becomes RGB(0x30, 0x20, 0x10). Four bytes a pixel leave
            // no row padding, so one running index covers the surface.
            for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i)
                b->pattern.push_back(RGB(px[4 * i + 2], px[4 * i + 1], px[4 * i]));
        }
        // The old bitmap goes back in before the DC and the section are deleted, since GDI does
        // not delete a bitmap that is still selected.
        SelectObject(dc, old);
    }
    if (dc) DeleteDC(dc);
    if (bm) DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    return b;
}

int GetBrushObject(const Brush &br, int cbBuffer, void *pvObject) {
    // A null buffer asks for the size needed; a larger buffer than that is accepted, and just the
    // LOGBRUSH part is written.
    if (!pvObject) return static_cast<int>(sizeof(LOGBRUSH));
    if (cbBuffer < static_cast<int>(sizeof(LOGBRUSH))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(pvObject, &br.lb, sizeof(LOGBRUSH));
    return static_cast<int>(sizeof(LOGBRUSH));
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HBRUSH CreateSolidBrush(COLORREF crColor) {
    auto b = std::make_shared<Brush>();
    b->lb.lbStyle = BS_SOLID;
    b->lb.lbColor = crColor & 0x03FFFFFF; // PALETTEINDEX and PALETTERGB kept
    return Insert(b);
}

YXPLAT_API HBRUSH CreateHatchBrush(int nHatch, COLORREF crColor) {
    if (nHatch < HS_HORIZONTAL || nHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->lb.lbStyle = BS_HATCHED;
    b->lb.lbColor = crColor & 0x03FFFFFF; // PALETTEINDEX and PALETTERGB kept
    b->lb.lbHatch = static_cast<uintptr_t>(nHatch);
    return Insert(b);
}

// Copies the pixels while holding the bitmap's lock, so later drawing on the bitmap does not
// change the brush. The handle is kept in lbHatch, where GetBrushObject reports it.
YXPLAT_API HBRUSH CreatePatternBrush(HBITMAP hBitmap) {
    std::shared_ptr<Bitmap> bm = GetGdiObject<Bitmap>(hBitmap, GdiKind::Bitmap);
    if (!bm) return nullptr;
    auto b = std::make_shared<Brush>();
    b->lb.lbStyle = BS_PATTERN;
    b->lb.lbHatch = FromHandle(hBitmap);
    {
        std::lock_guard<std::mutex> lock(bm->mu);
        b->patWidth = bm->width;
        b->patHeight = bm->height;
        b->patMono = bm->bits == 1;
        const size_t n = static_cast<size_t>(bm->width) * static_cast<size_t>(bm->height);
        // A one-bit bitmap is kept as bits, not colours, leaving the choice of the two colours to
        // whoever paints with the brush.
        if (b->patMono) {
            b->patBits.resize(n);
            for (int y = 0; y < bm->height; ++y)
                for (int x = 0; x < bm->width; ++x) {
                    // Finds the stored row for y counted from the top: in a bottom-up bitmap 8
                    // rows high, y = 0 is stored row 7. The leftmost pixel is the top bit of its
                    // byte, so x = 10 is byte 1, shifted right by 5.
                    const uint8_t *row = bm->pixels + static_cast<size_t>(bm->topDown ? y : bm->height - 1 - y) * bm->stride;
                    b->patBits[static_cast<size_t>(y) * bm->width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
                }
        } else {
            b->pattern.resize(n);
            for (int y = 0; y < bm->height; ++y)
                for (int x = 0; x < bm->width; ++x) b->pattern[static_cast<size_t>(y) * bm->width + x] = bm->Read(x, y);
        }
    }
    return Insert(b);
}

YXPLAT_API HBRUSH CreateBrushIndirect(const LOGBRUSH *pLogBrush) {
    if (!pLogBrush) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (pLogBrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(pLogBrush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(pLogBrush->lbHatch), pLogBrush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(pLogBrush->lbHatch));
    case BS_NULL: {
        auto b = std::make_shared<Brush>();
        b->lb.lbStyle = BS_NULL;
        return Insert(b);
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

YXPLAT_API HGDIOBJ GetStockObject(int nObject) {
    if (nObject == DEFAULT_PALETTE) return reinterpret_cast<HGDIOBJ>(DefaultPaletteHandle());
    if (nObject >= WHITE_PEN && nObject <= NULL_PEN) return reinterpret_cast<HGDIOBJ>(StockPenHandle(nObject));
    // Pens and the palette are answered above, so what passes here is 0 to 5 and a valid index;
    // other numbers give null.
    if (nObject < WHITE_BRUSH || nObject > NULL_BRUSH) return nullptr;
    return reinterpret_cast<HGDIOBJ>(StockBrushes()[static_cast<size_t>(nObject)]);
}
