// Memory device contexts: a DC that draws into the bitmap selected into it,
// clipped by its clip region. Display, annotation, vector and effects code
// draw through these; drawing operations join here as they are needed.
#include "../base/guard.h"
#include "gdi.h"
#include "metafile.h"
#include "../user/user.h"

#include <yxplat_testing.h>

#include <algorithm>

namespace yx::plat {
namespace {

// The 1 x 1 monochrome bitmap every memory DC starts with; shared, pinned
// (never deleted) and not counted as a caller's object.
uintptr_t StockBitmap() {
    static uintptr_t h = [] {
        auto bm = std::make_shared<Bitmap>();
        bm->width = bm->height = 1;
        bm->bits = 1;
        bm->topDown = true;
        bm->stride = 2;
        bm->owned.assign(2, 0);
        bm->pixels = bm->owned.data();
        bm->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        bm->stock = true;
        bm->selected = 1;
        uintptr_t v = InsertGdiObject(bm);
        if (v) LiveCounter(Live::GdiObjects)--;
        return v;
    }();
    return h;
}

// Caller holds dc.mu.
bool Visible(const Dc &dc, int x, int y) {
    const Bitmap *bm = dc.bitmap.get();
    if (!bm || x < 0 || y < 0 || x >= bm->width || y >= bm->height) return false;
    return !dc.clip || dc.clip->Contains(x, y);
}

std::shared_ptr<Region> CopyRegion(const Region &r) {
    auto c = std::make_shared<Region>();
    c->Assign(r);
    return c;
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HDC CreateCompatibleDC(HDC hDC) try {
    std::shared_ptr<Device> device = ScreenDevice();
    if (hDC) {
        std::shared_ptr<Dc> other = GetGdiObject<Dc>(hDC, GdiKind::Dc);
        if (!other) return nullptr;
        std::lock_guard<std::mutex> lock(other->mu);
        if (other->device && other->dcKind != DcKind::Screen && other->dcKind != DcKind::Window)
            device = other->device;
    }
    const uintptr_t stock = StockBitmap();
    std::shared_ptr<Bitmap> bm = GetGdiObject<Bitmap>(reinterpret_cast<void *>(stock), GdiKind::Bitmap);
    if (!bm) return nullptr;
    auto dc = std::make_shared<Dc>();
    dc->dcKind = DcKind::Memory;
    dc->bitmap = bm;
    dc->hBitmap = stock;
    dc->device = device;
    return reinterpret_cast<HDC>(InsertGdiObject(dc));
} YXPLAT_CATCH(nullptr)

// Memory DCs and virtual devices; the selected bitmap is released (it may be
// deleted afterwards).
YXPLAT_API BOOL DeleteDC(HDC hDC) {
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(hDC, GdiKind::Dc);
    if (dc && dc->dcKind != DcKind::Memory && dc->dcKind != DcKind::Device && !dc->created) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!dc || !RemoveGdiObject(FromHandle(hDC))) return FALSE;
    if (dc->dcKind == DcKind::Device) ForgetPrinterDc(FromHandle(hDC));
    std::lock_guard<std::mutex> lock(dc->mu);
    DropSavedStates(*dc);
    if (dc->bitmap && !dc->bitmap->stock && dc->dcKind == DcKind::Memory) dc->bitmap->selected--;
    dc->bitmap.reset();
    dc->clip.reset();
    return TRUE;
}

// Bitmaps (one DC at a time) and regions (as SelectClipRgn) into memory DCs;
// answers the previous bitmap, or the region type for a region.
YXPLAT_API HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hObject) try {
    if (IsMetaDc(hDC)) MetaSelectObject(hDC, hObject);
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(hDC, GdiKind::Dc);
    if (!dc) return nullptr;
    std::shared_ptr<GdiObject> obj = GdiTable().Get(FromHandle(hObject));
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (obj->kind == GdiKind::Font) return SelectFont(*dc, std::static_pointer_cast<Font>(obj), FromHandle(hObject));
    if (obj->kind == GdiKind::Brush) return SelectBrush(*dc, std::static_pointer_cast<Brush>(obj), FromHandle(hObject));
    if (obj->kind == GdiKind::Pen) return SelectPen(*dc, std::static_pointer_cast<Pen>(obj), FromHandle(hObject));
    if (obj->kind == GdiKind::Region) {
        int type = SelectClipRgn(hDC, reinterpret_cast<HRGN>(hObject));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(type));
    }
    if (obj->kind != GdiKind::Bitmap || dc->dcKind != DcKind::Memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bm = std::static_pointer_cast<Bitmap>(obj);
    std::lock_guard<std::mutex> lock(dc->mu);
    if (dc->bitmap == bm) return hObject;
    if (!bm->stock) {
        int expected = 0;
        if (!bm->selected.compare_exchange_strong(expected, 1)) {
            SetLastError(ERROR_INVALID_PARAMETER); // selected into another DC
            return nullptr;
        }
    }
    uintptr_t previous = dc->hBitmap;
    if (dc->bitmap && !dc->bitmap->stock) dc->bitmap->selected--;
    dc->bitmap = bm;
    dc->hBitmap = FromHandle(hObject);
    return reinterpret_cast<HGDIOBJ>(previous);
} YXPLAT_CATCH(nullptr)

namespace {
int SelectClipRgnImpl(HDC hDC, HRGN hRgn);
} // namespace

YXPLAT_API int SelectClipRgn(HDC hDC, HRGN hRgn) try {
    if (IsMetaDc(hDC)) return ExtSelectClipRgn(hDC, hRgn, RGN_COPY);
    const int type = SelectClipRgnImpl(hDC, hRgn);
    RECT box{};
    if (hRgn) GetRgnBox(hRgn, &box);
    // the log's sizes held to int: a region may span the whole coordinate range
    auto span = [](LONG a, LONG b) { return static_cast<int>(std::min<int64_t>(int64_t{b} - a, INT32_MAX)); };
    LogBlt(YX_GDILOG_SELECTCLIPRGN, hDC, box.left, box.top, span(box.left, box.right), span(box.top, box.bottom), nullptr,
           0, 0, 0, 0, 0, type);
    return type;
} YXPLAT_CATCH(0)

namespace {
// Whether r lies within (0, 0, w, h) and is stored as a combine stores its
// result: bands in order, none empty, spans ordered and not empty, no two
// touching bands with the same spans, the spans packed band after band.
bool InsideAsCut(const Region &r, int w, int h) {
    uint32_t at = 0;
    const Region::Band *prev = nullptr;
    for (const Region::Band &b : r.bands) {
        if (b.top >= b.bottom || b.count == 0 || b.first != at || b.top < 0 || b.bottom > h) return false;
        if (prev && prev->bottom > b.top) return false;
        const int *x = r.xs.data() + b.first;
        const uint32_t n = 2 * b.count;
        if (static_cast<size_t>(b.first) + n > r.xs.size() || x[0] < 0 || x[n - 1] > w) return false;
        for (uint32_t i = 0; i < n; i += 2)
            if (x[i] >= x[i + 1] || (i + 2 < n && x[i + 1] > x[i + 2])) return false;
        if (prev && prev->bottom == b.top && prev->count == b.count &&
            std::equal(x, x + n, r.xs.data() + prev->first))
            return false;
        at += n;
        prev = &b;
    }
    return at == r.xs.size();
}

int SelectClipRgnImpl(HDC hDC, HRGN hRgn) {
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc) return RGN_ERROR;
    std::shared_ptr<Region> copy;
    if (hRgn) {
        std::shared_ptr<Region> r = GetGdiObject<Region>(hRgn, GdiKind::Region);
        if (!r) return RGN_ERROR;
        std::lock_guard<std::mutex> lock(r->mu);
        copy = CopyRegion(*r);
    }
    std::lock_guard<std::mutex> lock(dc->mu);
    dc->clip = copy;
    if (!copy) return SIMPLEREGION;
    // The clip as the DC sees it: within the bitmap. A region already inside
    // it, in the form an intersection gives, is that intersection itself.
    if (dc->bitmap && !InsideAsCut(*copy, dc->bitmap->width, dc->bitmap->height)) {
        Region bitmapRect;
        SetRectRegion(bitmapRect, 0, 0, dc->bitmap->width, dc->bitmap->height);
        CombineRegion(*copy, *copy, bitmapRect, RGN_AND);
    }
    return copy->Type();
}
} // namespace

YXPLAT_API int GetClipBox(HDC hDC, RECT *pRect) {
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc || !pRect) return RGN_ERROR;
    std::lock_guard<std::mutex> lock(dc->mu);
    // the device box's corners in logical units, not reordered (as the
    // oracle answers under flipping transforms)
    const RECT d = dc->clip ? dc->clip->Bounds() : RECT{0, 0, dc->bitmap ? dc->bitmap->width : 0, dc->bitmap ? dc->bitmap->height : 0};
    const POINT a = dc->ToLogical(d.left, d.top), b = dc->ToLogical(d.right, d.bottom);
    *pRect = RECT{a.x, a.y, b.x, b.y};
    return dc->clip ? dc->clip->Type() : SIMPLEREGION;
}

// The colour set (the nearest one on palette bitmaps), or CLR_INVALID when
// the pixel is outside the bitmap or the clip region.
YXPLAT_API COLORREF SetPixel(HDC hDC, int x, int y, COLORREF crColor) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::SetPixel, {x, y, static_cast<int>(crColor)}) ? crColor : CLR_INVALID;
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc) return CLR_INVALID;
    std::lock_guard<std::mutex> lock(dc->mu);
    const POINT p = dc->ToDevice(x, y);
    if (!Visible(*dc, p.x, p.y)) return CLR_INVALID;
    dc->bitmap->WriteRaw(p.x, p.y, ColourToRaw(*dc, *dc->bitmap, crColor));
    return dc->bitmap->Read(p.x, p.y);
}

YXPLAT_API COLORREF GetPixel(HDC hDC, int x, int y) {
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc) return CLR_INVALID;
    std::lock_guard<std::mutex> lock(dc->mu);
    const POINT p = dc->ToDevice(x, y);
    if (!Visible(*dc, p.x, p.y)) return CLR_INVALID;
    // the screen as seen, with its windows
    if (dc->dcKind == DcKind::Screen)
        if (std::shared_ptr<Bitmap> shown = ShownScreen(*dc->bitmap, RECT{p.x, p.y, p.x + 1, p.y + 1}))
            return shown->Read(p.x, p.y);
    return dc->bitmap->Read(p.x, p.y);
}

YXPLAT_API BOOL YxTestDcSize(HDC hDC, int *pnWidth, int *pnHeight) {
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    if (!dc->bitmap) return FALSE;
    if (pnWidth) *pnWidth = dc->bitmap->width;
    if (pnHeight) *pnHeight = dc->bitmap->height;
    return TRUE;
}

YXPLAT_API BOOL YxTestReadDc(HDC hDC, int x, int y, int nWidth, int nHeight, BYTE *pRGB) {
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc || !pRGB) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    const Bitmap *bm = dc->bitmap.get();
    if (!bm || x < 0 || y < 0 || nWidth < 0 || nHeight < 0 || nWidth > bm->width - x || nHeight > bm->height - y)
        return FALSE;
    for (int j = 0; j < nHeight; ++j)
        for (int i = 0; i < nWidth; ++i) {
            const COLORREF c = bm->Read(x + i, y + j);
            *pRGB++ = GetRValue(c);
            *pRGB++ = GetGValue(c);
            *pRGB++ = GetBValue(c);
        }
    return TRUE;
}
