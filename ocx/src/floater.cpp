// The floater: a small bitmap with a region shown over the image like a
// sprite, rendered once into off-screen bitmaps and moved without flicker.
#include "interact.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yxocx {
namespace {

bool Turned(int vp) { return vp == 4 || vp == 5 || vp == 7 || vp == 8; }

SIZE DisplaySize(const struct_YORL_Bitmap *b) {
    if (!b || !(b->uFlags & 1)) return SIZE{0, 0};
    return Turned(b->nViewPerspective) ? SIZE{b->nHeight, b->nWidth} : SIZE{b->nWidth, b->nHeight};
}

HRGN RectRgn(const RECT &r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

void Del(HGDIOBJ o) {
    if (o) DeleteObject(o);
}

// A memory DC of the screen with the bitmap selected; DeleteDC after.
HDC MemWith(HBITMAP b) {
    HDC screen = GetDC(nullptr);
    HDC m = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (m && b) SelectObject(m, reinterpret_cast<HGDIOBJ>(b));
    return m;
}

} // namespace

void CYorlCtrl::FreeFloater() {
    Interact &x = Ix();
    for (HBITMAP *b : {&x.floaterImage, &x.floaterBack, &x.floaterWork}) {
        Del(reinterpret_cast<HGDIOBJ>(*b));
        *b = nullptr;
    }
    Del(reinterpret_cast<HGDIOBJ>(x.floaterShape));
    x.floaterShape = nullptr;
    x.floaterDrawn = false;
}

// The shape at the destination's place in client coordinates, clipped to the clip rectangle.
namespace {
HRGN ShapeAt(const Interact &x, int left, int top, int f) {
    if (!x.floaterShape) return nullptr;
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(r, x.floaterShape, nullptr, RGN_COPY);
    ::OffsetRgn(r, YxSatAdd(left, f), YxSatAdd(top, f));
    return r;
}
HRGN ClipRgn(const Interact &x, int f) {
    RECT c = x.floaterClip;
    YxSatOffsetRect(&c, f, f);
    return RectRgn(c);
}
} // namespace

void CYorlCtrl::DrawFloater(HDC hdcIn) {
    Interact &x = Ix();
    if (!x.floater || !(x.floater->uFlags & 1) || x.floaterDrawn || !x.floaterVisible || !x.floaterImage || !Window()) return;
    HDC hdc = hdcIn ? hdcIn : GetDC(Window());
    const int f = FrameWidth();
    const RECT &d = x.floaterDst;
    const int w = YxSatWidth(&d), h = YxSatHeight(&d);
    HDC mem = MemWith(x.floaterBack);
    BitBlt(mem, 0, 0, w, h, hdc, YxSatAdd(d.left, f), YxSatAdd(d.top, f), SRCCOPY);
    SelectObject(mem, reinterpret_cast<HGDIOBJ>(x.floaterImage));
    HRGN shape = ShapeAt(x, d.left, d.top, f), clip = ClipRgn(x, f);
    if (shape) CombineRgn(shape, shape, clip, RGN_AND);
    const int saved = SaveDC(hdc);
    SelectClipRgn(hdc, shape ? shape : clip);
    BitBlt(hdc, YxSatAdd(d.left, f), YxSatAdd(d.top, f), w, h, mem, 0, 0, SRCCOPY);
    RestoreDC(hdc, saved);
    Del(reinterpret_cast<HGDIOBJ>(shape));
    Del(reinterpret_cast<HGDIOBJ>(clip));
    DeleteDC(mem);
    if (!hdcIn) ReleaseDC(Window(), hdc);
    x.floaterDrawn = true;
}

void CYorlCtrl::EraseFloater(HDC hdcIn) {
    Interact &x = Ix();
    if (!x.floaterDrawn || !Window()) return;
    x.floaterDrawn = false;
    if (!x.floaterBack) return;
    HDC hdc = hdcIn ? hdcIn : GetDC(Window());
    const int f = FrameWidth();
    const RECT &d = x.floaterDst;
    HDC mem = MemWith(x.floaterBack);
    HRGN shape = ShapeAt(x, d.left, d.top, f), clip = ClipRgn(x, f);
    if (shape) CombineRgn(shape, shape, clip, RGN_AND);
    const int saved = SaveDC(hdc);
    SelectClipRgn(hdc, shape ? shape : clip);
    BitBlt(hdc, YxSatAdd(d.left, f), YxSatAdd(d.top, f), YxSatWidth(&d), YxSatHeight(&d), mem, 0, 0, SRCCOPY);
    RestoreDC(hdc, saved);
    Del(reinterpret_cast<HGDIOBJ>(shape));
    Del(reinterpret_cast<HGDIOBJ>(clip));
    DeleteDC(mem);
    if (!hdcIn) ReleaseDC(Window(), hdc);
}

void CYorlCtrl::RenderFloater(const RECT &at) {
    Interact &x = Ix();
    if (!x.floater || !(x.floater->uFlags & 1)) {
        x.floaterDst = at;
        return;
    }
    EraseFloater(nullptr);
    const int w = std::max<LONG>(1, YxSatWidth(&at)), h = std::max<LONG>(1, YxSatHeight(&at));
    HDC screen = GetDC(nullptr);
    HBITMAP img = CreateCompatibleBitmap(screen, w, h), back = CreateCompatibleBitmap(screen, w, h),
            work = CreateCompatibleBitmap(screen, w, h);
    HDC mem = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!img || !back || !work || !mem) {
        for (HBITMAP b : {img, back, work}) Del(reinterpret_cast<HGDIOBJ>(b));
        if (mem) DeleteDC(mem);
        return;
    }
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(img));
    ApplyPaintSettings();
    const uint32_t mode = Y_GetDisplayMode();
    Y_SetDisplayMode(0x04, 0);
    HPALETTE pal = Y_CreatePaintPalette(mem, x.floater);
    HPALETTE oldPal = nullptr;
    if (pal) {
        oldPal = SelectPalette(mem, pal, FALSE);
        RealizePalette(mem);
    }
    const RECT dst{0, 0, w, h};
    Y_PaintDC(mem, x.floater, nullptr, nullptr, &dst, nullptr, SRCCOPY);
    Y_SetDisplayMode(0xFFFFFFFFu, mode);
    RestorePaintSettings();
    if (pal) {
        SelectPalette(mem, oldPal, FALSE);
        DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    FreeFloater();
    x.floaterImage = img, x.floaterBack = back, x.floaterWork = work;
    // the shape at this size, at the origin
    const SIZE b = DisplaySize(x.floater);
    RGNXFORM xf{0, w, std::max<LONG>(1, b.cx), h, std::max<LONG>(1, b.cy), 0, 0};
    HRGN shape = nullptr;
    if (Y_GetBitmapRgnHandle(x.floater, &xf, &shape) != 1) shape = nullptr;
    x.floaterShape = shape ? shape : CreateRectRgn(0, 0, w, h);
    x.floaterDst = RECT{at.left, at.top, YxSatAdd(at.left, w), YxSatAdd(at.top, h)};
    DrawFloater(nullptr);
}

void CYorlCtrl::MoveFloater(int nx, int ny) {
    Interact &x = Ix();
    RECT &d = x.floaterDst;
    const int w = YxSatWidth(&d), h = YxSatHeight(&d);
    if (!x.floaterDrawn || !Window() || !x.floaterShape) {
        d = RECT{nx, ny, YxSatAdd(nx, w), YxSatAdd(ny, h)};
        return;
    }
    const int f = FrameWidth();
    const int ox = YxSatAdd(d.left, f), oy = YxSatAdd(d.top, f), px = YxSatAdd(nx, f), py = YxSatAdd(ny, f);
    HDC win = GetDC(Window());
    HDC back = MemWith(x.floaterBack), work = MemWith(x.floaterWork);
    HRGN O = ShapeAt(x, d.left, d.top, f), N = ShapeAt(x, nx, ny, f), clip = ClipRgn(x, f);
    HRGN t = CreateRectRgn(0, 0, 0, 0);
    // 1. the work image keeps the saved background
    BitBlt(work, 0, 0, w, h, back, 0, 0, SRCCOPY);
    // 2. background seen at both places, shifted into the new place
    CombineRgn(t, O, N, RGN_AND);
    ::OffsetRgn(t, YxSatNeg(px), YxSatNeg(py));
    SelectClipRgn(back, t);
    {
        // only where both images have pixels: the copy then stays a plain row copy
        const int sx = YxSatSub(px, ox), sy = YxSatSub(py, oy);
        const int x0 = std::max(0, YxSatNeg(sx)), x1 = std::min(w, YxSatSub(w, sx));
        const int y0 = std::max(0, YxSatNeg(sy)), y1 = std::min(h, YxSatSub(h, sy));
        if (x1 > x0 && y1 > y0) BitBlt(back, x0, y0, x1 - x0, y1 - y0, work, sx + x0, sy + y0, SRCCOPY);
    }
    // 3. what the floater newly covers comes from the screen
    CombineRgn(t, N, O, RGN_DIFF);
    ::OffsetRgn(t, YxSatNeg(px), YxSatNeg(py));
    SelectClipRgn(back, t);
    BitBlt(back, 0, 0, w, h, win, px, py, SRCCOPY);
    SelectClipRgn(back, nullptr);
    // 4. what it leaves gets its background back
    CombineRgn(t, O, N, RGN_DIFF);
    CombineRgn(t, t, clip, RGN_AND);
    SelectClipRgn(win, t);
    BitBlt(win, ox, oy, w, h, work, 0, 0, SRCCOPY);
    // 5. the floater at its new place
    SelectObject(work, reinterpret_cast<HGDIOBJ>(x.floaterImage));
    CombineRgn(t, N, clip, RGN_AND);
    SelectClipRgn(win, t);
    BitBlt(win, px, py, w, h, work, 0, 0, SRCCOPY);
    SelectClipRgn(win, nullptr);
    for (HRGN r : {O, N, clip, t}) Del(reinterpret_cast<HGDIOBJ>(r));
    DeleteDC(back);
    DeleteDC(work);
    ReleaseDC(Window(), win);
    d = RECT{nx, ny, YxSatAdd(nx, w), YxSatAdd(ny, h)};
}

// ---- members ------------------------------------------------------------------------------------
HRESULT CYorlCtrl::get_Floater(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    Interact &x = Ix();
    if (x.floater && (x.floater->uFlags & 1)) *p = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(x.floaterMem));
    return S_OK;
}

HRESULT CYorlCtrl::put_Floater(OLE_HANDLE v) {
    Interact &x = Ix();
    if (CheckBitmap(false) != 1) EraseFloater(nullptr);
    int status = 1;
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    auto *rec = mem ? static_cast<struct_YORL_Bitmap *>(GlobalLock(mem)) : nullptr;
    if (!rec) {
        if (mem) GlobalFree(mem);
        status = -1;
    } else if (v) {
        yxcom::HandOverView view;
        struct_YORL_Bitmap *src = yxcom::OpenHandOver(static_cast<LONG>(v), &view) == 1 ? view.Bitmap() : nullptr;
        if (!src || !(src->uFlags & 1)) {
            status = -13;
        } else {
            RECT b{};
            status = Y_GetBitmapRgnBounds(src, nullptr, &b);
            if (status == 1) status = Y_CopyBitmapRect(rec, src, b.left, b.top, YxSatWidth(&b), YxSatHeight(&b));
        }
    }
    if (status == 1) {
        EraseFloater(nullptr);
        FreeFloater();
        if (x.floater) Y_FreeBitmap(x.floater);
        if (x.floaterMem) {
            YxHandOverForget(x.floaterMem);
            GlobalUnlock(x.floaterMem);
            GlobalFree(x.floaterMem);
        }
        x.floaterMem = mem, x.floater = rec;
        YxHandOverRecord(mem, YXHANDOVER_RECORD);
        if (st.AutoSetRects) {
            const SIZE s = DisplaySize(rec);
            x.floaterDst = RECT{0, 0, s.cx, s.cy};
            RECT client{};
            if (Window()) GetClientRect(Window(), &client);
            else client = RECT{0, 0, ControlSize().cx, ControlSize().cy};
            const int f = FrameWidth();
            YxSatOffsetRect(&client, -f, -f);
            x.floaterClip = client;
        }
        RenderFloater(x.floaterDst);
    } else if (rec) {
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    SHORT code = 0;
    return ReportStatus(status, false, false, &code);
}

HRESULT CYorlCtrl::get_FloaterVisible(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = Ix().floaterVisible;
    return S_OK;
}
HRESULT CYorlCtrl::put_FloaterVisible(VARIANT_BOOL v) {
    EraseFloater(nullptr);
    Ix().floaterVisible = v ? VARIANT_TRUE : VARIANT_FALSE;
    DrawFloater(nullptr);
    return S_OK;
}

HRESULT CYorlCtrl::FloaterEdge(int edge, FLOAT v, bool clip) {
    Interact &x = Ix();
    if (clip) {
        EraseFloater(nullptr);
        RECT &c = x.floaterClip;
        switch (edge) {
        case 0: c.left = ScaleToPixels(v, false, false); break;
        case 1: c.top = ScaleToPixels(v, false, true); break;
        case 2: c.right = YxSatAdd(c.left, ScaleToPixels(v, true, false)); break;
        default: c.bottom = YxSatAdd(c.top, ScaleToPixels(v, true, true)); break;
        }
        DrawFloater(nullptr);
        return S_OK;
    }
    RECT d = x.floaterDst;
    switch (edge) {
    case 0: MoveFloater(ScaleToPixels(v, false, false), d.top); break;
    case 1: MoveFloater(d.left, ScaleToPixels(v, false, true)); break;
    case 2: d.right = YxSatAdd(d.left, ScaleToPixels(v, true, false)); RenderFloater(d); break;
    default: d.bottom = YxSatAdd(d.top, ScaleToPixels(v, true, true)); RenderFloater(d); break;
    }
    return S_OK;
}

#define YX_FLOATER_EDGE(N, E, CLIP, FIELD)                                                                      \
    HRESULT CYorlCtrl::get_Floater##N(FLOAT *p) {                                                              \
        if (!p) return E_POINTER;                                                                              \
        *p = 0;                                                                                                \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                                 \
        const RECT &r = Ix().FIELD;                                                                            \
        const double v = (E) == 0 ? r.left : (E) == 1 ? r.top : (E) == 2 ? static_cast<double>(r.right) - r.left : static_cast<double>(r.bottom) - r.top; \
        *p = static_cast<FLOAT>(PixelsToScale(v, (E) >= 2, (E) % 2 == 1));                                     \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlCtrl::put_Floater##N(FLOAT v) { return FloaterEdge(E, v, CLIP); }
YX_FLOATER_EDGE(DstLeft, 0, false, floaterDst)
YX_FLOATER_EDGE(DstTop, 1, false, floaterDst)
YX_FLOATER_EDGE(DstWidth, 2, false, floaterDst)
YX_FLOATER_EDGE(DstHeight, 3, false, floaterDst)
YX_FLOATER_EDGE(DstClipLeft, 0, true, floaterClip)
YX_FLOATER_EDGE(DstClipTop, 1, true, floaterClip)
YX_FLOATER_EDGE(DstClipWidth, 2, true, floaterClip)
YX_FLOATER_EDGE(DstClipHeight, 3, true, floaterClip)
#undef YX_FLOATER_EDGE

HRESULT CYorlCtrl::get_FloaterWidth(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (!Ix().floater || !(Ix().floater->uFlags & 1)) return ReportStatus(-2, true, false, &code);
    *p = static_cast<FLOAT>(PixelsToScale(DisplaySize(Ix().floater).cx, true, false));
    return S_OK;
}
HRESULT CYorlCtrl::get_FloaterHeight(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (!Ix().floater || !(Ix().floater->uFlags & 1)) return ReportStatus(-2, true, false, &code);
    *p = static_cast<FLOAT>(PixelsToScale(DisplaySize(Ix().floater).cy, true, true));
    return S_OK;
}

HRESULT CYorlCtrl::GetFloaterHandle(OLE_HANDLE *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    Interact &x = Ix();
    if (!x.floater || !(x.floater->uFlags & 1)) return ReportStatus(-2, true, false, &code);
    RGNXFORM xf{0, 1, 1, 1, 1, 0, 0};
    HRGN h = nullptr;
    const int status = Y_GetBitmapRgnHandle(x.floater, &xf, &h);
    if (status != 1 || !h) return ReportStatus(status != 1 ? status : -1, true, false, &code);
    *r = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(h));
    return S_OK;
}

HRESULT CYorlCtrl::IsPtInFloater(FLOAT fx, FLOAT fy, VARIANT_BOOL *r) {
    if (!r) return E_POINTER;
    *r = VARIANT_FALSE;
    SHORT code = 0;
    Interact &x = Ix();
    if (!x.floater || !(x.floater->uFlags & 1)) return ReportStatus(-2, true, false, &code);
    const int px = ScaleToPixels(fx, false, false), py = ScaleToPixels(fy, false, true);
    const RECT &d = x.floaterDst;
    const LONG dw = YxSatWidth(&d), dh = YxSatHeight(&d);
    if (dw <= 0 || dh <= 0) return S_OK;
    const SIZE s = DisplaySize(x.floater);
    int bx = YxSatLong(static_cast<int64_t>(s.cx) * (static_cast<int64_t>(px) - d.left) / dw);
    int by = YxSatLong(static_cast<int64_t>(s.cy) * (static_cast<int64_t>(py) - d.top) / dh);
    if (px < d.left || py < d.top || bx >= s.cx || by >= s.cy) return S_OK;
    Y_PointToBitmap(x.floater, 0, &bx, &by);
    *r = Y_IsPtInBitmapRgn(x.floater, by, bx) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlCtrl::SetFloaterDstRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) {
    const RECT rc = ScaledRect(l, t, w, h);
    const RECT &d = Ix().floaterDst;
    if (YxSatWidth(&rc) == YxSatWidth(&d) && YxSatHeight(&rc) == YxSatHeight(&d) && Ix().floaterImage)
        MoveFloater(rc.left, rc.top);
    else
        RenderFloater(rc);
    if (r) *r = 0;
    return S_OK;
}

HRESULT CYorlCtrl::SetFloaterDstClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) {
    EraseFloater(nullptr);
    Ix().floaterClip = ScaledRect(l, t, w, h);
    DrawFloater(nullptr);
    if (r) *r = 0;
    return S_OK;
}

} // namespace yxocx
