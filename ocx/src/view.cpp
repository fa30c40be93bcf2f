// Painting and repainting, the paint properties and palette, the control
// window with its scroll bars, scrolling, AutoSize and the pan-window callback.
#include "ocx.h"

#include <yx/yxannotate.h>
#include <yx/yxdisplay.h>

#include <algorithm>
#include <cmath>

namespace yxocx {
namespace {

bool Turned(int vp) { return vp == 4 || vp == 5 || vp == 7 || vp == 8; }

// Fills rc less the hole (both device coordinates) with the brush.
void FillOutside(HDC hdc, const RECT &rc, const RECT &hole, HBRUSH brush) {
    HRGN all = CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom);
    HRGN cut = CreateRectRgn(hole.left, hole.top, hole.right, hole.bottom);
    CombineRgn(all, all, cut, RGN_DIFF);
    FillRgn(hdc, all, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(cut));
    DeleteObject(reinterpret_cast<HGDIOBJ>(all));
}

RECT ToScreen(HWND w, const RECT &rc) {
    POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom};
    ClientToScreen(w, &tl);
    ClientToScreen(w, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

RECT ToClient(HWND w, const RECT &rc) {
    POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom};
    ScreenToClient(w, &tl);
    ScreenToClient(w, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

} // namespace

// Redraw requests, kept transparent controls right: 0x01 the window, 0x02 the
// overlapping higher siblings, 0x04 the lower ones, 0x08 validate instead,
// 0x10 erase too, 0x20 the overlapping children with the same request, 0x40
// the parent with 0x01 added and 0x24 removed. rc is in the window's client
// coordinates; null stands for the whole window.
namespace {
void RedrawRequest(HWND w, uint32_t req, const RECT *rc, int depth = 0) {
    if (!IsWindow(w) || depth > 32) return;
    RECT area{};
    if (rc) area = ToScreen(w, *rc);
    else GetWindowRect(w, &area);
    if (IsRectEmpty(&area)) return;
    const UINT flags = ((req & 0x08) ? (RDW_VALIDATE | RDW_NOCHILDREN) : (RDW_INVALIDATE | RDW_ALLCHILDREN)) |
                       RDW_FRAME | ((req & 0x10) ? RDW_ERASE : 0);
    auto one = [&](HWND h, const RECT &screen) {
        const RECT r = ToClient(h, screen);
        RedrawWindow(h, &r, nullptr, flags);
    };
    auto overlap = [&](HWND h, RECT *out) {
        RECT wr{};
        return IsWindowVisible(h) && GetWindowRect(h, &wr) && IntersectRect(out, &wr, &area);
    };
    if (req & 0x01) one(w, area);
    RECT x{};
    if (req & 0x02)
        for (HWND s = GetWindow(w, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV))
            if (overlap(s, &x)) one(s, x);
    if (req & 0x04)
        for (HWND s = GetWindow(w, GW_HWNDNEXT); s; s = GetWindow(s, GW_HWNDNEXT))
            if (overlap(s, &x)) one(s, x);
    if (req & 0x20)
        for (HWND k = GetWindow(w, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
            if (overlap(k, &x)) {
                // the child itself, the same way, and what lies inside it
                const RECT r = ToClient(k, x);
                RedrawRequest(k, (req & 0x38u) | 0x01, &r, depth + 1);
            }
    if (req & 0x40)
        if ((GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD) && GetParent(w)) {
            const RECT r = ToClient(GetParent(w), area);
            RedrawRequest(GetParent(w), (req | 0x01) & ~0x24u, &r, depth + 1);
        }
}
} // namespace

bool CYorlCtrl::TransparentAbove(const RECT *screenArea) const {
    HWND w = Window();
    if (!w) return false;
    RECT area{}, x{}, wr{};
    if (screenArea) area = *screenArea;
    else GetWindowRect(w, &area);
    for (HWND s = ::GetWindow(w, GW_HWNDPREV); s; s = ::GetWindow(s, GW_HWNDPREV))
        if ((GetWindowLongPtrA(s, GWL_EXSTYLE) & WS_EX_TRANSPARENT) && IsWindowVisible(s) && GetWindowRect(s, &wr) &&
            IntersectRect(&x, &wr, &area))
            return true;
    return false;
}

// ---- cached facts and paint settings -----------------------------------------------------
void CYorlCtrl::CacheFacts() {
    Facts f;
    f.allocated = Allocated();
    if (f.allocated) {
        f.width = m_bitmap->nWidth, f.height = m_bitmap->nHeight;
        f.xres = m_bitmap->nXResolution, f.yres = m_bitmap->nYResolution;
        f.bits = m_bitmap->nBitsPerPixel, f.colors = m_bitmap->nColors, f.order = m_bitmap->nOrder;
        if (f.bits <= 8 && f.colors <= 256 && f.colors > 0) {
            f.hasPalette = Y_GetBitmapColors(m_bitmap, 0, f.colors, f.palette) > 0;
        }
    }
    m_facts = f;
}

void CYorlCtrl::ApplyPaintSettings() {
    m_savedMode = Y_GetDisplayMode();
    switch (st.PaintPalette) {
    case 1: Y_SetDisplayMode(0x80, 0x80); break;
    case 2: Y_SetDisplayMode(0x80, 0), Y_SetDisplayMode(0x100, 0x100); break;
    case 3: Y_SetDisplayMode(0x80, 0x80), Y_SetDisplayMode(0x100, 0x100); break;
    default: Y_SetDisplayMode(0x80, 0); break;
    }
    Y_SetDisplayMode(0x50, st.BitonalScaling == 1 ? 0x40 : st.BitonalScaling == 2 ? 0x10 : 0);
    Y_SetDisplayMode(0x600, st.PaintScaling == 1 ? 0x200 : st.PaintScaling == 2 ? 0x400 : 0);
    if (st.PaintDither == 1) Y_SetDisplayMode(0x01, 0);
    else Y_SetDisplayMode(0x21, 0x21);
    if (Allocated()) {
        // each set rebuilds the bitmap's paint table: only a changed value is set
        if (Y_GetPaintContrast(m_bitmap) != st.PaintContrast) Y_SetPaintContrast(m_bitmap, st.PaintContrast);
        if (Y_GetPaintIntensity(m_bitmap) != st.PaintIntensity) Y_SetPaintIntensity(m_bitmap, st.PaintIntensity);
        const int gamma = static_cast<USHORT>(st.PaintGamma);
        if (Y_GetPaintGamma(m_bitmap) != gamma) Y_SetPaintGamma(m_bitmap, gamma);
    }
}

void CYorlCtrl::RestorePaintSettings() { Y_SetDisplayMode(0xFFFFFFFFu, m_savedMode); }

uint32_t CYorlCtrl::PanWinPaintFlags() const {
    uint32_t f = Y_GetDisplayMode();
    switch (st.PanWinPaintPalette) {
    case 1: f |= 0x80; break;
    case 2: f = (f & ~0x80u) | 0x100; break;
    case 3: f |= 0x180; break;
    default: f &= ~0x80u; break;
    }
    f = (f & ~0x50u) | (st.PanWinBitonalScaling == 1 ? 0x40 : st.PanWinBitonalScaling == 2 ? 0x10 : 0);
    f = (f & ~0x600u) | (st.PanWinPaintScaling == 1 ? 0x200 : st.PanWinPaintScaling == 2 ? 0x400 : 0);
    if (st.PanWinPaintDither == 1) f &= ~0x01u;
    else f |= 0x21;
    return f;
}

void CYorlCtrl::RebuildPalette() {
    m_request &= ~0x04u;
    CacheFacts();
    if (m_palette) DeleteObject(reinterpret_cast<HGDIOBJ>(m_palette));
    m_palette = nullptr;
    if (Allocated()) {
        ApplyPaintSettings();
        HDC screen = GetDC(nullptr);
        m_palette = Y_CreatePaintPalette(screen, m_bitmap);
        ReleaseDC(nullptr, screen);
        RestorePaintSettings();
    }
    if (Window() && !st.ForePalette) {
        HWND top = Window();
        while (HWND p = GetParent(top)) top = p;
        SendMessageA(top, WM_QUERYNEWPALETTE, 0, 0);
    }
}

SIZE CYorlCtrl::InnerClientSize() const {
    SIZE s;
    if (Window()) {
        RECT rc{};
        GetClientRect(Window(), &rc);
        s = SIZE{rc.right, rc.bottom};
    } else {
        s = ControlSize();
        if (st.AutoScroll) {} // the size of a control without a window has no bars
    }
    const int f = FrameWidth();
    return SIZE{std::max<LONG>(0, s.cx - 2 * f), std::max<LONG>(0, s.cy - 2 * f)};
}

void CYorlCtrl::UpdatePanWindow(uint32_t extraFlags) {
    if (!m_panWnd) return;
    char title[256] = {};
    if (m_panWinTitle) {
        size_t i = 0;
        for (; m_panWinTitle[i] && i + 1 < sizeof title; ++i) title[i] = static_cast<char>(m_panWinTitle[i]);
    }
    Y_UpdatePanWindow(m_panWnd, m_bitmap, PanWinPaintFlags() | extraFlags, static_cast<COLORREF>(st.PanWinRectColor),
                      title, &m_rect[kDst]);
}

// ---- the refresh step and the repaint routine ---------------------------------------------
void CYorlCtrl::RefreshStep() {
    if (Window() && (m_request & 0x20)) {
        m_request &= ~0x20u;
        m_bitmapPath.Stop();
    }
    if (st.AutoRepaint && Window()) Repaint(false);
}

void CYorlCtrl::Repaint(bool force) {
    if (m_fx) ++m_fx->pictureStamp;
    if (m_request & 0x08) {
        m_request &= ~0x08u;
        if (m_lastTransparent) force = true;
    }
    if (m_request & 0x01) {
        if (st.PaintSizeUseDPI) AutoRects(false, nullptr, true);
        if (m_request & 0x12) ApplyAutoSize();
        RecomputeScrollBars();
        m_request &= ~0x01u;
        if (m_annContainer && Allocated()) {
            if (auto f = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetBitmapDpiX")) f(m_annContainer, m_bitmap->nXResolution, 0);
            if (auto f = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetBitmapDpiY")) f(m_annContainer, m_bitmap->nYResolution, 0);
            const SIZE b = BitmapViewSize(false);
            const ANNRECT r{0, 0, static_cast<double>(b.cx), static_cast<double>(b.cy)};
            if (auto f = Ann<int (*)(ANNHANDLE, const ANNRECT *)>("Y_AnnSetRect")) f(m_annContainer, &r);
        }
        force = true;
    }
    if (m_request & 0x04) {
        RebuildPalette();
        force = true;
    }
    if (m_request & 0x02) {
        m_request &= ~0x02u;
        force = true;
    }
    m_request &= ~0x10u;
    if (force && m_paintNesting == 0 && Window()) {
        if (st.Transparent) {
            // what shows through: the parent's and the lower siblings' area, then the control
            RedrawRequest(Window(), 0x55, nullptr);
        } else {
            InvalidateRect(Window(), nullptr, FALSE);
            UpdateWindow(Window());
        }
        if (TransparentAbove(nullptr)) RedrawRequest(Window(), 0x22, nullptr);
        if (m_mag.running) Y_UpdateMagGlassPaintFlags(Window(), PanWinPaintFlags());
    }
    if (m_panWnd) UpdatePanWindow();
}

// ---- drawing ----------------------------------------------------------------------------------
void CYorlCtrl::OnDraw(HDC hdc, const RECT &boundsIn, const RECT &invalid) {
    CheckBitmapList();
    if (m_facts.allocated && !Allocated()) TakenAway();
    // what must be drawn again after this paint: children over a transparent
    // control, and transparent windows above it
    HWND wnd = Window();
    RECT box{};
    GetClipBox(hdc, &box);
    const bool redrawChildren = wnd && st.Transparent && ::GetWindow(wnd, GW_CHILD);
    const bool redrawAbove = wnd && [&] {
        const RECT s = ToScreen(wnd, invalid);
        return TransparentAbove(&s);
    }();
    auto requests = [&] {
        if (!wnd) return;
        if (st.Transparent) RedrawRequest(wnd, 0x4C, &box);
        if (redrawChildren) RedrawRequest(wnd, 0x20, &box);
        if (redrawAbove) RedrawRequest(wnd, 0x02, &box);
    };
    if (!st.EnablePaint) {
        requests();
        return;
    }
    const int tech = GetDeviceCaps(hdc, TECHNOLOGY);
    if (tech != DT_RASDISPLAY) {
        const bool was = m_forceInPlace;
        m_forceInPlace = true;
        OnDrawMetafile(hdc, boundsIn);
        m_forceInPlace = was;
        return;
    }
    RECT bounds = boundsIn;
    if (!InPlaceActive()) {
        AutoRects(false, &bounds, false);
        m_lastBounds = bounds;
    }
    const int depth = GetDeviceCaps(hdc, BITSPIXEL) * GetDeviceCaps(hdc, PLANES);
    if (depth != ScreenDepth() || (m_request & 0x04)) {
        RebuildPalette();
        m_screenDepth = depth;
    }
    ++m_paintNesting;
    COLORREF back = 0;
    OleTranslateColor(BackColor(), m_palette, &back);
    HBRUSH brush = CreateSolidBrush(back);
    PaintOverlaysOff(hdc, invalid);
    const int saved = SaveDC(hdc);
    if (m_palette) {
        SelectPalette(hdc, m_palette, st.ForePalette ? FALSE : TRUE);
        RealizePalette(hdc);
    }
    const int f = FrameWidth();
    RECT area{};
    PaintFrame(hdc, bounds);
    if (f) InflateRect(&bounds, -f, -f);
    const bool empty = !IntersectRect(&area, &invalid, &bounds);
    if (empty || IsRectEmpty(&bounds)) {
        RestoreDC(hdc, saved);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        --m_paintNesting;
        requests();
        return;
    }
    RECT clip = m_rect[kDstClip];
    OffsetRect(&clip, f, f);
    IntersectRect(&clip, &clip, &area);
    RECT dst = m_rect[kDst];
    OffsetRect(&dst, f, f);
    const bool transparentBits = Allocated() && (m_bitmap->uFlags & 0x80);
    if (!st.Transparent && !st.BackErase && !m_noErase && Allocated()) FillOutside(hdc, area, dst, brush);
    if (Allocated()) {
        RECT src = m_rect[kSrc], srcClip = m_rect[kSrcClip];
        Y_RectToBitmap(m_bitmap, 0, &src);
        Y_RectToBitmap(m_bitmap, 0, &srcClip);
        if (!st.Transparent && (st.BackErase || transparentBits)) {
            if (m_noErase && !st.PaintRgnOnly && !transparentBits) FillOutside(hdc, area, dst, brush);
            else FillRect(hdc, &area, brush);
        }
        PaintBehindImage(hdc, area, clip, brush);
        ApplyPaintSettings();
        IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
        if (HRGN only = PaintRgnClip()) {
            ExtSelectClipRgn(hdc, only, RGN_AND);
            DeleteObject(reinterpret_cast<HGDIOBJ>(only));
        }
        if (!EventsFrozen()) _DYorlEventsFire::PaintNotification(Events(), 0, 1);
        if (m_panWnd) {
            if (m_panFirstUpdate) m_panFirstUpdate = false;
            else UpdatePanWindow();
        }
        PaintImage(hdc, src, srcClip, dst, clip);
        RestorePaintSettings();
        m_lastTransparent = transparentBits;
    } else {
        if (!st.Transparent) FillRect(hdc, &area, brush);
        PaintBehindImage(hdc, area, clip, brush);
    }
    RestoreDC(hdc, saved);
    if (m_annContainer)
        if (auto draw = Ann<int (*)(HDC, const RECT *, ANNHANDLE)>("Y_AnnDraw")) draw(hdc, &area, m_annContainer);
    PaintOverlaysOn(hdc, area);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    --m_paintNesting;
    if (!EventsFrozen()) _DYorlEventsFire::Paint(Events());
    requests();
}

void CYorlCtrl::OnDrawMetafile(HDC hdc, const RECT &bounds) {
    COLORREF back = 0;
    OleTranslateColor(BackColor(), m_palette, &back);
    HBRUSH brush = CreateSolidBrush(back);
    ++m_paintNesting;
    const int f = FrameWidth();
    RECT rc;
    if ((InPlaceActive() || m_forceInPlace) && Window()) {
        const SIZE in = InnerClientSize();
        rc = RECT{0, 0, in.cx, in.cy};
    } else if (InPlaceActive() || m_forceInPlace) {
        rc = RECT{0, 0, YxSatWidth(&bounds), YxSatHeight(&bounds)};
        InflateRect(&rc, -f, -f);
        OffsetRect(&rc, -rc.left, -rc.top);
    } else {
        rc = m_lastBounds;
        OffsetRect(&rc, -rc.left, -rc.top);
    }
    InflateRect(&rc, f, f);
    OffsetRect(&rc, -rc.left, -rc.top);
    const int w = std::max<LONG>(1, rc.right), h = std::max<LONG>(1, rc.bottom);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    if (mem && bmp) {
        HGDIOBJ oldBmp = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
        HPALETTE oldPal = m_palette ? SelectPalette(mem, m_palette, FALSE) : nullptr;
        if (m_palette) RealizePalette(mem);
        RECT all{0, 0, w, h};
        FillRect(mem, &all, brush);
        InflateRect(&rc, -f, -f);
        if (Allocated()) {
            RECT clip = m_rect[kDstClip], dst = m_rect[kDst];
            OffsetRect(&clip, f, f);
            OffsetRect(&dst, f, f);
            RECT src = m_rect[kSrc], srcClip = m_rect[kSrcClip];
            Y_RectToBitmap(m_bitmap, 0, &src);
            Y_RectToBitmap(m_bitmap, 0, &srcClip);
            ApplyPaintSettings();
            Y_SetDisplayMode(0x04, 0);
            Y_PaintDC(mem, m_bitmap, &src, &srcClip, &dst, &clip, SRCCOPY);
            if (m_annContainer)
                if (auto print = Ann<int (*)(HDC, const RECT *, ANNHANDLE)>("Y_AnnPrint")) print(mem, &rc, m_annContainer);
            RestorePaintSettings();
        }
        if (m_palette) {
            SelectPalette(hdc, m_palette, TRUE);
            RealizePalette(hdc);
        }
        const int mode = SetStretchBltMode(hdc, COLORONCOLOR);
        StretchBlt(hdc, bounds.left, bounds.top, YxSatWidth(&bounds), YxSatHeight(&bounds), mem, 0, 0, w,
                   h, static_cast<DWORD>(m_rop3));
        SetStretchBltMode(hdc, mode);
        if (oldPal) SelectPalette(mem, oldPal, FALSE);
        SelectObject(mem, oldBmp);
    }
    if (!Allocated() && m_annContainer)
        if (auto print = Ann<int (*)(HDC, const RECT *, ANNHANDLE)>("Y_AnnPrint")) {
            RECT d = m_rect[kDst];
            const double sx = static_cast<double>(YxSatWidth(&bounds)) / w;
            const double sy = static_cast<double>(YxSatHeight(&bounds)) / h;
            RECT t{bounds.left + static_cast<LONG>(d.left * sx), bounds.top + static_cast<LONG>(d.top * sy),
                   bounds.left + static_cast<LONG>(d.right * sx), bounds.top + static_cast<LONG>(d.bottom * sy)};
            print(hdc, &t, m_annContainer);
        }
    if (bmp) DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    if (mem) DeleteDC(mem);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    --m_paintNesting;
}

// ---- ForceRepaint and RepaintRect ------------------------------------------------------------
HRESULT CYorlCtrl::ForceRepaint(SHORT *r) {
    CheckBitmapList();
    if (Allocated()) {
        uint32_t flags = 0;
        const Facts &c = m_facts;
        const struct_YORL_Bitmap &b = *m_bitmap;
        if (b.nWidth != c.width || b.nHeight != c.height) flags |= 0x03;
        bool colours = b.nBitsPerPixel != c.bits || b.nColors != c.colors || b.nOrder != c.order;
        if (!colours && b.nBitsPerPixel <= 8 && b.nColors <= 256 && b.nColors > 0) {
            RGBQUAD now[256] = {};
            Y_GetBitmapColors(m_bitmap, 0, b.nColors, now);
            colours = std::memcmp(now, c.palette, sizeof(RGBQUAD) * static_cast<size_t>(b.nColors)) != 0;
        }
        if ((b.nBitsPerPixel == 12 || (b.nBitsPerPixel == 16 && b.nOrder == 2)) && b.pLUT) colours = true;
        if (colours) flags |= 0x06;
        if (b.nXResolution != c.xres || b.nYResolution != c.yres) flags |= 0x03;
        if (flags & 0x01) AutoRects(false, nullptr, true);
        m_request |= flags;
    } else if (m_facts.allocated) {
        TakenAway();
    }
    m_forced = true;
    Repaint(true);
    m_forced = false;
    return ReportStatus(1, false, false, r);
}

HRESULT CYorlCtrl::RepaintRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, VARIANT_BOOL erase, SHORT *r) {
    RECT rc;
    rc.left = ScaleToPixels(l, false, false);
    rc.top = ScaleToPixels(t, false, true);
    rc.right = ScaleToPixels(std::ceil(static_cast<float>(l + w)), false, false);
    rc.bottom = ScaleToPixels(std::ceil(static_cast<float>(t + h)), false, true);
    if (rc.left > rc.right) std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom) std::swap(rc.top, rc.bottom);
    if (m_request & 0x04) RebuildPalette();
    if (!erase) m_noErase = true;
    if (Window()) {
        OffsetRect(&rc, FrameWidth(), FrameWidth());
        InvalidateRect(Window(), &rc, FALSE);
        UpdateWindow(Window());
    }
    m_noErase = false;
    return ReportStatus(1, false, false, r);
}

// ---- paint properties -------------------------------------------------------------------------
HRESULT CYorlCtrl::PutPaintShort(SHORT *slot, SHORT v, SHORT lo, SHORT hi, uint32_t flags, bool change,
                                 bool sameNothing) {
    if (v < lo || v > hi) return InvalidValue();
    if (sameNothing && *slot == v) return S_OK;
    *slot = v;
    SetModified();
    m_request |= flags;
    if (change) {
        Sync();
        m_dataChanged = VARIANT_TRUE;
        if (!EventsFrozen()) _DYorlEventsFire::Change(Events());
    }
    RefreshStep();
    return S_OK;
}

YX_OCX_GET(VARIANT_BOOL, AutoRepaint, st.AutoRepaint)
YX_OCX_GET(VARIANT_BOOL, BackErase, st.BackErase)
YX_OCX_GET(SHORT, PaintDither, st.PaintDither)
YX_OCX_GET(SHORT, BitonalScaling, st.BitonalScaling)
YX_OCX_GET(SHORT, PaintScaling, st.PaintScaling)
YX_OCX_GET(SHORT, PaintGamma, st.PaintGamma)
YX_OCX_GET(LONG, PaintROP3, m_rop3)
YX_OCX_GET(VARIANT_BOOL, EnablePaint, st.EnablePaint)
YX_OCX_GET(SHORT, PaintSizeMode, st.PaintSizeMode)
YX_OCX_GET(VARIANT_BOOL, PaintSizeUseDPI, st.PaintSizeUseDPI)
YX_OCX_GET(VARIANT_BOOL, AutoScroll, st.AutoScroll)
YX_OCX_GET(VARIANT_BOOL, AutoSize, st.AutoSize)

HRESULT CYorlCtrl::put_AutoRepaint(VARIANT_BOOL v) {
    st.AutoRepaint = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    if (Window() && (m_request & 0x20)) {
        m_request &= ~0x20u;
        m_bitmapPath.Stop();
    }
    if (st.AutoRepaint) RefreshStep();
    return S_OK;
}
HRESULT CYorlCtrl::put_BackErase(VARIANT_BOOL v) {
    SHORT s = st.BackErase;
    const HRESULT hr = PutPaintShort(&s, v ? -1 : 0, -1, 0, 0x02, true, false);
    st.BackErase = s ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}
HRESULT CYorlCtrl::put_PaintDither(SHORT v) { return PutPaintShort(&st.PaintDither, v, 0, 1, 0x02, true, true); }
HRESULT CYorlCtrl::put_BitonalScaling(SHORT v) { return PutPaintShort(&st.BitonalScaling, v, 0, 2, 0x04, false, false); }
HRESULT CYorlCtrl::put_PaintScaling(SHORT v) { return PutPaintShort(&st.PaintScaling, v, 0, 2, 0x02, true, true); }
HRESULT CYorlCtrl::put_PaintGamma(SHORT v) {
    if (v == 0) return InvalidValue();
    return PutPaintShort(&st.PaintGamma, v, -32768, 32767, 0x04, false, true);
}
HRESULT CYorlCtrl::put_PaintROP3(LONG v) {
    m_rop3 = v;
    RefreshStep();
    return S_OK;
}
HRESULT CYorlCtrl::put_EnablePaint(VARIANT_BOOL v) {
    st.EnablePaint = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_PaintSizeMode(SHORT v) {
    if (v < 0 || v > 4) return InvalidValue();
    if (v == st.PaintSizeMode) return S_OK;
    st.PaintSizeMode = v;
    if (st.AutoSetRects)
        for (int &m : m_mask) m = 0;
    AutoRects(false, nullptr, true);
    SetModified();
    MarkChanged(0x11, false);
    return S_OK;
}
HRESULT CYorlCtrl::put_PaintSizeUseDPI(VARIANT_BOOL v) {
    const VARIANT_BOOL b = v ? VARIANT_TRUE : VARIANT_FALSE;
    if (b == st.PaintSizeUseDPI) return S_OK;
    st.PaintSizeUseDPI = b;
    AutoRects(false, nullptr, true);
    SetModified();
    m_request |= 0x01;
    RefreshStep();
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoScroll(VARIANT_BOOL v) {
    st.AutoScroll = v ? VARIANT_TRUE : VARIANT_FALSE;
    m_request |= 0x01;
    Sync();
    RefreshStep();
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoSize(VARIANT_BOOL v) {
    st.AutoSize = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

// ---- window: size, scroll bars, scrolling --------------------------------------------------
void CYorlCtrl::SetAnnOffsets() {
    if (!m_annContainer) return;
    const int f = FrameWidth();
    if (auto x = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetOffsetX")) x(m_annContainer, static_cast<double>(f) + m_rect[kDst].left, 16);
    if (auto y = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetOffsetY")) y(m_annContainer, static_cast<double>(f) + m_rect[kDst].top, 16);
}

void CYorlCtrl::RecomputeScrollBars() {
    if (m_inScrollUpdate) return;
    m_request &= ~0x01u;
    m_inScrollUpdate = true;
    CacheFacts();
    const LONG dw = YxSatWidth(&m_rect[kDst]), dh = YxSatHeight(&m_rect[kDst]);
    HWND wnd = Window();
    const int sw = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
    if (st.AutoScroll && Allocated()) {
        // the available size: the inner client area with every shown bar given back
        SIZE a = InnerClientSize();
        if (wnd) {
            const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
            if (style & WS_VSCROLL) a.cx += sw;
            if (style & WS_HSCROLL) a.cy += sh;
        }
        LONG W = a.cx, H = a.cy;
        if (a.cx < YxSatSub(dw, 1)) {
            H = a.cy - sh;
            if (H < YxSatSub(dh, 1)) W = a.cx - sw;
        } else if (a.cy < YxSatSub(dh, 1)) {
            W = a.cx - sw;
            if (W < YxSatSub(dw, 1)) H = a.cy - sh;
        }
        m_view[0] = W, m_view[1] = H;
        m_line[0] = std::max<LONG>(W / 10, 1), m_line[1] = std::max<LONG>(H / 10, 1);
        m_range[0] = std::max<LONG>(0, YxSatSub(dw, W)), m_range[1] = std::max<LONG>(0, YxSatSub(dh, H));
        const LONG px = std::clamp<LONG>(YxSatNeg(m_rect[kDst].left), 0, m_range[0]);
        const LONG py = std::clamp<LONG>(YxSatNeg(m_rect[kDst].top), 0, m_range[1]);
        const LONG mx = YxSatSub(-px, m_rect[kDst].left), my = YxSatSub(-py, m_rect[kDst].top);
        for (RECT *r : {&m_rect[kDst], &m_rect[kDstClip], &m_rubber}) YxSatOffsetRect(r, mx, my);
        if (wnd) {
            for (int bar = 0; bar < 2; ++bar) {
                LONG range = m_range[bar];
                int shift = 0;
                while (range > 32767) range = static_cast<LONG>((static_cast<int64_t>(range) + 1) / 2), ++shift;
                m_shift[bar] = shift;
                const LONG page = std::max<LONG>(m_line[bar], m_view[bar] - m_line[bar]);
                SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
                si.nPage = static_cast<UINT>(page);
                if (range == 100) {
                    si.nMax = static_cast<int>(99 + page - 1);
                    SetScrollInfo(wnd, bar == 0 ? SB_HORZ : SB_VERT, &si, FALSE);
                }
                si.nMax = static_cast<int>(range + page - 1);
                SetScrollInfo(wnd, bar == 0 ? SB_HORZ : SB_VERT, &si, TRUE);
            }
            SetScrollPos(wnd, SB_HORZ, YxSatNeg(m_rect[kDst].left) >> m_shift[0], TRUE);
            SetScrollPos(wnd, SB_VERT, YxSatNeg(m_rect[kDst].top) >> m_shift[1], TRUE);
        }
    } else if (wnd) {
        SetScrollRange(wnd, SB_HORZ, 0, 0, TRUE);
        SetScrollRange(wnd, SB_VERT, 0, 0, TRUE);
        const SIZE a = InnerClientSize();
        m_view[0] = a.cx, m_view[1] = a.cy;
        m_range[0] = std::max<LONG>(0, YxSatSub(dw, a.cx)), m_range[1] = std::max<LONG>(0, YxSatSub(dh, a.cy));
        m_shift[0] = m_shift[1] = 0;
    }
    if (m_annContainer && Allocated()) {
        SetAnnOffsets();
        const SIZE b = BitmapViewSize(false);
        if (auto x = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetScalarX")) x(m_annContainer, static_cast<double>(dw) / b.cx, 16);
        if (auto y = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetScalarY")) y(m_annContainer, static_cast<double>(dh) / b.cy, 16);
    }
    m_inScrollUpdate = false;
}

void CYorlCtrl::ApplyAutoSize() {
    if (!st.AutoSize || !Allocated()) return;
    const bool turned = Turned(m_bitmap->nViewPerspective);
    LONG w = turned ? m_bitmap->nHeight : m_bitmap->nWidth, h = turned ? m_bitmap->nWidth : m_bitmap->nHeight;
    if (st.PaintSizeUseDPI) {
        w = MulDiv(w, ScreenPpi(false), std::max(1, m_bitmap->nXResolution));
        h = MulDiv(h, ScreenPpi(true), std::max(1, m_bitmap->nYResolution));
    }
    if (st.PaintSizeMode == 4) {
        w = static_cast<LONG>(w * (st.PaintZoomFactor / 100.0) + 0.5);
        h = static_cast<LONG>(h * (st.PaintZoomFactor / 100.0) + 0.5);
    }
    SHORT border = 0;
    GetBorderStyle(&border);
    const int b = border ? GetSystemMetrics(SM_CXBORDER) : 0;
    w += 2 * b + 2 * FrameWidth();
    h += 2 * b + 2 * FrameWidth();
    RECT rc{};
    if (!GetRectInContainer(&rc)) rc = RECT{0, 0, 0, 0};
    rc.right = rc.left + w;
    rc.bottom = rc.top + h;
    SetRectInContainer(&rc);
}

void CYorlCtrl::SizeHandling() {
    if (m_inSizing || m_inScrollUpdate) return;
    m_inSizing = true;
    AutoRects(true, nullptr, true);
    RecomputeScrollBars();
    RecomputeScale();
    if (!EventsFrozen()) _DYorlEventsFire::Resize(Events());
    m_inSizing = false;
    if (m_mag.running && Window()) Y_UpdateMagGlassRect(Window(), &m_rect[kDst]);
}

void CYorlCtrl::OnSizeChanged() { SizeHandling(); }

// The container's modal state: the window takes no input meanwhile.
HRESULT CYorlCtrl::EnableModeless(BOOL enable) {
    if (Window()) EnableWindow(Window(), enable);
    return S_OK;
}

void CYorlCtrl::ScrollBy(int dx, int dy, int code) {
    m_noErase = true;
    const RECT &d = m_rect[kDst];
    const LONG farX = YxSatAdd(d.left, m_range[0]), farY = YxSatAdd(d.top, m_range[1]);
    dx = std::clamp<int>(dx, std::min<LONG>(d.left, farX), std::max<LONG>(d.left, farX));
    dy = std::clamp<int>(dy, std::min<LONG>(d.top, farY), std::max<LONG>(d.top, farY));
    HWND wnd = Window();
    if (dx || dy) {
        for (RECT *r : {&m_rect[kDst], &m_rect[kDstClip], &m_rubber}) YxSatOffsetRect(r, YxSatNeg(dx), YxSatNeg(dy));
        SetAnnOffsets();
        if (dx) {
            if (wnd) SetScrollPos(wnd, SB_HORZ, YxSatNeg(m_rect[kDst].left) >> m_shift[0], TRUE);
            if (!EventsFrozen()) _DYorlEventsFire::Scroll(Events());
        }
        if (dy) {
            if (wnd) SetScrollPos(wnd, SB_VERT, YxSatNeg(m_rect[kDst].top) >> m_shift[1], TRUE);
            if (!EventsFrozen()) _DYorlEventsFire::Scroll(Events());
        }
        if (wnd && TransparentAbove(nullptr)) {
            // a transparent window above shows this one through: no pixels are moved
            RedrawRequest(wnd, 0x03, nullptr);
            UpdateWindow(wnd);
        } else if (wnd) {
            const int f = FrameWidth();
            if (f) {
                const SIZE in = InnerClientSize();
                const RECT inner{f, f, f + in.cx, f + in.cy};
                ScrollWindowEx(wnd, -dx, -dy, &inner, &inner, nullptr, nullptr, SW_INVALIDATE);
                // the frame around it is drawn again, unerased
                RECT outer = inner;
                InflateRect(&outer, f, f);
                HRGN band = CreateRectRgn(outer.left, outer.top, outer.right, outer.bottom);
                HRGN hole = CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
                CombineRgn(band, band, hole, RGN_DIFF);
                InvalidateRgn(wnd, band, FALSE);
                DeleteObject(reinterpret_cast<HGDIOBJ>(hole));
                DeleteObject(reinterpret_cast<HGDIOBJ>(band));
            } else {
                ScrollWindowEx(wnd, -dx, -dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
            }
            UpdateWindow(wnd);
        }
    } else if (code == SB_THUMBPOSITION || code == SB_ENDSCROLL) {
        const SIZE a = InnerClientSize();
        m_view[0] = std::min<LONG>(m_view[0], a.cx), m_view[1] = std::min<LONG>(m_view[1], a.cy);
    }
    m_noErase = false;
    if (m_mag.running && wnd) Y_UpdateMagGlassRect(wnd, &m_rect[kDst]);
}

void CYorlCtrl::OnScrollMessage(bool vertical, int code, int pos) {
    HWND wnd = Window();
    if (wnd && GetFocus() != wnd) SetFocus(wnd);
    const int v = vertical;
    const LONG edge = vertical ? m_rect[kDst].top : m_rect[kDst].left;
    const LONG page = std::max<LONG>(m_line[v], m_view[v] - m_line[v]);
    LONG d = 0;
    switch (code) {
    case SB_LINELEFT: d = -m_line[v]; break;
    case SB_LINERIGHT: d = m_line[v]; break;
    case SB_PAGELEFT: d = -page; break;
    case SB_PAGERIGHT: d = page; break;
    case SB_LEFT: d = edge; break;
    case SB_RIGHT: d = edge + m_range[v]; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: d = (static_cast<LONG>(pos) << m_shift[v]) + edge; break;
    default: d = 0; break;
    }
    if (vertical) ScrollBy(0, d, code);
    else ScrollBy(d, 0, code);
}

bool CYorlCtrl::OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) {
    if (MapMessage(msg, wp, lp, result)) return true;
    switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        OnScrollMessage(msg == WM_VSCROLL, static_cast<int>(wp & 0xFFFF), static_cast<int>((wp >> 16) & 0xFFFF));
        *result = 0;
        return true;
    case WM_TIMER:
        if (wp != 1) return false;
        AnimationTimerStep();
        *result = 0;
        return true;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wp) == Window() && SetCursorForHit(static_cast<int>(lp & 0xFFFF))) {
            *result = TRUE;
            return true;
        }
        return false;
    default: return false;
    }
}

// ---- the pan window's reports -------------------------------------------------------------
LRESULT CYorlCtrl::PanWinCallback(HWND pan, HWND, uint32_t code, RECT *rc, void *user) {
    auto *self = static_cast<CYorlCtrl *>(user);
    if (!self) return 0;
    switch (code) {
    case 0:
        self->m_panWnd = pan;
        self->m_panFirstUpdate = true;
        if (!self->EventsFrozen()) _DYorlEventsFire::PanWin(self->Events(), static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(pan)), 0);
        break;
    case 1: {
        if (!rc) break;
        RECT &d = self->m_rect[kDst];
        const LONG dw = YxSatWidth(&d), dh = YxSatHeight(&d);
        LONG x = YxSatFromDouble(rc->left * self->st.PaintZoomFactor * 0.01, nullptr);
        LONG y = YxSatFromDouble(rc->top * self->st.PaintZoomFactor * 0.01, nullptr);
        x = std::clamp<LONG>(x, 0, std::max<LONG>(0, YxSatSub(YxSatSub(dw, self->m_view[0]), 1)));
        y = std::clamp<LONG>(y, 0, std::max<LONG>(0, YxSatSub(YxSatSub(dh, self->m_view[1]), 1)));
        d = RECT{-x, -y, -x + dw, -y + dh};
        self->m_rect[kDstClip] = d;
        self->SetAnnOffsets();
        self->m_panFirstUpdate = false;
        if (self->st.AutoRepaint && self->Window()) {
            SetScrollPos(self->Window(), SB_HORZ, x >> self->m_shift[0], TRUE);
            SetScrollPos(self->Window(), SB_VERT, y >> self->m_shift[1], TRUE);
            InvalidateRect(self->Window(), nullptr, FALSE);
            UpdateWindow(self->Window());
        }
        if (!self->EventsFrozen()) _DYorlEventsFire::PanWin(self->Events(), static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(pan)), 1);
        if (self->m_mag.running) Y_UpdateMagGlassRect(self->Window(), &d);
        break;
    }
    case 2:
        self->m_panWnd = nullptr;
        if (!self->EventsFrozen()) _DYorlEventsFire::PanWin(self->Events(), 0, 2);
        break;
    case 3: {
        if (!self->EventsFrozen())
            _DYorlEventsFire::PanWin(self->Events(), static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(self->m_panWnd)), 3);
        RECT r{};
        if (self->m_panWnd && GetWindowRect(self->m_panWnd, &r)) {
            self->st.PanWinX = static_cast<FLOAT>(self->PixelsToScale(r.left, false, false));
            self->st.PanWinY = static_cast<FLOAT>(self->PixelsToScale(r.top, false, true));
        }
        break;
    }
    case 4:
        self->m_panWnd = pan;
        if (!self->EventsFrozen()) _DYorlEventsFire::PanWin(self->Events(), static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(pan)), 4);
        break;
    default: break;
    }
    return 0;
}

} // namespace yxocx
