// Painting and repainting, the paint properties and palette, the control
// window with its scroll bars, scrolling, AutoSize and the pan-window callback.
#include "ocx.h"

#include <yx/yxannotate.h>
#include <yx/yxdisplay.h>

#include <algorithm>
#include <cmath>

namespace yxocx {
uint32_t CYorlCtrl::PanWinPaintFlags() const {
    return yxview::PanPaintFlags(st.PanWinPaintPalette, st.PanWinBitonalScaling, st.PanWinPaintScaling,
                                 st.PanWinPaintDither);
}

void CYorlCtrl::UpdatePanWindow(uint32_t extraFlags) {
    if (!m_panWnd) return;
    yxview::UpdatePanWindow(m_panWnd, m_bitmap, PanWinPaintFlags() | extraFlags,
                            static_cast<COLORREF>(st.PanWinRectColor), m_panWinTitle, m_core);
}

// ---- the refresh step and the repaint routine ---------------------------------------------
void CYorlCtrl::RefreshStep() {
    if (Window() && (m_core.request & 0x20)) {
        m_core.request &= ~0x20u;
        m_bitmapPath.Stop();
    }
    if (st.AutoRepaint && Window()) Repaint(false);
}

// ---- drawing ----------------------------------------------------------------------------------
void CYorlCtrl::OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) {
    CheckBitmapList();
    if (m_core.facts.allocated && !Allocated()) TakenAway();
    if (m_core.Paint(hdc, bounds, invalid) == yxview::ViewCore::kNotDisplay) {
        const bool was = m_forceInPlace;
        m_forceInPlace = true;
        OnDrawMetafile(hdc, bounds);
        m_forceInPlace = was;
    }
}

void CYorlCtrl::OnDrawMetafile(HDC hdc, const RECT &bounds) {
    COLORREF back = 0;
    OleTranslateColor(BackColor(), m_core.palette, &back);
    HBRUSH brush = CreateSolidBrush(back);
    ++m_core.paintNesting;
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
        rc = m_core.lastBounds;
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
        HPALETTE oldPal = m_core.palette ? SelectPalette(mem, m_core.palette, FALSE) : nullptr;
        if (m_core.palette) RealizePalette(mem);
        RECT all{0, 0, w, h};
        FillRect(mem, &all, brush);
        InflateRect(&rc, -f, -f);
        if (Allocated()) {
            RECT clip = m_core.rect[kDstClip], dst = m_core.rect[kDst];
            OffsetRect(&clip, f, f);
            OffsetRect(&dst, f, f);
            RECT src = m_core.rect[kSrc], srcClip = m_core.rect[kSrcClip];
            Y_RectToBitmap(m_bitmap, 0, &src);
            Y_RectToBitmap(m_bitmap, 0, &srcClip);
            ApplyPaintSettings();
            Y_SetDisplayMode(0x04, 0);
            Y_PaintDC(mem, m_bitmap, &src, &srcClip, &dst, &clip, SRCCOPY);
            if (m_annContainer)
                if (auto print = Ann<int (*)(HDC, const RECT *, ANNHANDLE)>("Y_AnnPrint")) print(mem, &rc, m_annContainer);
            RestorePaintSettings();
        }
        if (m_core.palette) {
            SelectPalette(hdc, m_core.palette, TRUE);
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
            RECT d = m_core.rect[kDst];
            const double sx = static_cast<double>(YxSatWidth(&bounds)) / w;
            const double sy = static_cast<double>(YxSatHeight(&bounds)) / h;
            RECT t{bounds.left + static_cast<LONG>(d.left * sx), bounds.top + static_cast<LONG>(d.top * sy),
                   bounds.left + static_cast<LONG>(d.right * sx), bounds.top + static_cast<LONG>(d.bottom * sy)};
            print(hdc, &t, m_annContainer);
        }
    if (bmp) DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    if (mem) DeleteDC(mem);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    --m_core.paintNesting;
}

// ---- ForceRepaint and RepaintRect ------------------------------------------------------------
HRESULT CYorlCtrl::ForceRepaint(SHORT *r) {
    CheckBitmapList();
    if (Allocated()) m_core.NoteChangedFacts();
    else if (m_core.facts.allocated) TakenAway();
    m_forced = true;
    Repaint(true);
    m_forced = false;
    return ReportStatus(1, false, false, r);
}

HRESULT CYorlCtrl::RepaintRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, VARIANT_BOOL erase, SHORT *r) {
    m_core.RepaintRect(m_core.ScaledRect(l, t, w, h), erase != VARIANT_FALSE);
    return ReportStatus(1, false, false, r);
}

// ---- paint properties -------------------------------------------------------------------------
HRESULT CYorlCtrl::PutPaintShort(SHORT *slot, SHORT v, SHORT lo, SHORT hi, uint32_t flags, bool change,
                                 bool sameNothing) {
    if (v < lo || v > hi) return InvalidValue();
    if (sameNothing && *slot == v) return S_OK;
    *slot = v;
    SetModified();
    m_core.request |= flags;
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
    if (Window() && (m_core.request & 0x20)) {
        m_core.request &= ~0x20u;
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
        for (int &m : m_core.mask) m = 0;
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
    m_core.request |= 0x01;
    RefreshStep();
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoScroll(VARIANT_BOOL v) {
    st.AutoScroll = v ? VARIANT_TRUE : VARIANT_FALSE;
    m_core.request |= 0x01;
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
    if (auto x = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetOffsetX")) x(m_annContainer, static_cast<double>(f) + m_core.rect[kDst].left, 16);
    if (auto y = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetOffsetY")) y(m_annContainer, static_cast<double>(f) + m_core.rect[kDst].top, 16);
}

void CYorlCtrl::ViewScrollBarsSet(LONG dw, LONG dh) {
    if (!m_annContainer) return;
    SetAnnOffsets();
    const SIZE b = BitmapViewSize(false);
    if (auto x = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetScalarX")) x(m_annContainer, static_cast<double>(dw) / b.cx, 16);
    if (auto y = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetScalarY")) y(m_annContainer, static_cast<double>(dh) / b.cy, 16);
}

int CYorlCtrl::ViewBorderPixels() const {
    SHORT border = 0;
    const_cast<CYorlCtrl *>(this)->GetBorderStyle(&border);
    return border ? GetSystemMetrics(SM_CXBORDER) : 0;
}

void CYorlCtrl::ViewApplyExtent(SIZE size) {
    RECT rc{};
    if (!GetRectInContainer(&rc)) rc = RECT{0, 0, 0, 0};
    rc.right = rc.left + size.cx;
    rc.bottom = rc.top + size.cy;
    SetRectInContainer(&rc);
}

void CYorlCtrl::SizeHandling() { m_core.SizeStep(); }

void CYorlCtrl::OnSizeChanged() { SizeHandling(); }

// The container's modal state: the window takes no input meanwhile.
HRESULT CYorlCtrl::EnableModeless(BOOL enable) {
    if (Window()) EnableWindow(Window(), enable);
    return S_OK;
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

// ---- the view core's host ------------------------------------------------------------------
yxview::ViewFields CYorlCtrl::CoreFields() {
    return yxview::ViewFields{st.ScaleMode, st.ScaleLeft, st.ScaleTop, st.ScaleWidth, st.ScaleHeight,
                              st.AutoScroll, st.AutoSetRects, st.AutoRepaint, st.AutoSize,
                              st.PaintSizeMode, st.PaintZoomFactor, st.PaintSizeUseDPI,
                              st.PaintPalette, st.BitonalScaling, st.PaintScaling, st.PaintDither, st.PaintContrast,
                              st.PaintIntensity, st.PaintGamma,
                              st.ForePalette, st.Transparent, st.BackErase, st.PaintRgnOnly, st.EnablePaint,
                              m_rop3,
                              st.FrameThickness, st.FrameInnerStyle, st.FrameInnerThickness, st.FrameOuterStyle,
                              st.FrameOuterThickness,
                              st.FrameColor, st.FrameInnerHiliteColor, st.FrameInnerShadowColor, st.FrameOuterHiliteColor,
                              st.FrameOuterShadowColor,
                              st.TransitionStyle, st.TransitionEffect, st.GradientStyle, st.GradientSteps, st.PatternStyle,
                              st.GradientStartColor, st.GradientEndColor, st.PatternForeColor, st.PatternBackColor,
                              st.PaintEffect, st.PaintPass, st.PaintMaxPasses, st.EffectGrain, st.EffectDelay, st.WandSize,
                              st.PaintNotificationDelay,
                              st.WandColor,
                              st.PaintPass, st.PaintMaxPasses, st.EffectDelay};
}

OLE_COLOR CYorlCtrl::ViewBackColor() const { return BackColor(); }

void CYorlCtrl::ViewPaintNotification(SHORT pass, SHORT kind) {
    if (!EventsFrozen()) _DYorlEventsFire::PaintNotification(Events(), pass, kind);
}
void CYorlCtrl::ViewPainted() {
    if (!EventsFrozen()) _DYorlEventsFire::Paint(Events());
}
void CYorlCtrl::ViewScrolled() {
    if (!EventsFrozen()) _DYorlEventsFire::Scroll(Events());
}
void CYorlCtrl::ViewResized() {
    if (!EventsFrozen()) _DYorlEventsFire::Resize(Events());
}

void CYorlCtrl::ViewAfterPaint(HDC hdc, const RECT &area) {
    if (m_annContainer)
        if (auto draw = Ann<int (*)(HDC, const RECT *, ANNHANDLE)>("Y_AnnDraw")) draw(hdc, &area, m_annContainer);
    PaintOverlaysOn(hdc, area);
}

void CYorlCtrl::ViewDimensionsChanged() {
    if (!m_annContainer || !Allocated()) return;
    if (auto f = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetBitmapDpiX")) f(m_annContainer, m_bitmap->nXResolution, 0);
    if (auto f = Ann<int (*)(ANNHANDLE, double, uint32_t)>("Y_AnnSetBitmapDpiY")) f(m_annContainer, m_bitmap->nYResolution, 0);
    const SIZE b = BitmapViewSize(false);
    const ANNRECT r{0, 0, static_cast<double>(b.cx), static_cast<double>(b.cy)};
    if (auto f = Ann<int (*)(ANNHANDLE, const ANNRECT *)>("Y_AnnSetRect")) f(m_annContainer, &r);
}

void CYorlCtrl::ViewDstSettled() {
    if (m_mag.running && Window()) Y_UpdateMagGlassRect(Window(), &m_core.rect[kDst]);
}

void CYorlCtrl::ViewRepainted() {
    if (m_mag.running) Y_UpdateMagGlassPaintFlags(Window(), PanWinPaintFlags());
}

void CYorlCtrl::ViewUpdated() {
    if (m_panWnd) UpdatePanWindow();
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
        LONG x = 0, y = 0;
        yxview::PanTo(self->m_core, *rc, self->st.PaintZoomFactor, &x, &y);
        const RECT &d = self->m_core.rect[kDst];
        self->SetAnnOffsets();
        self->m_panFirstUpdate = false;
        if (self->st.AutoRepaint && self->Window()) {
            SetScrollPos(self->Window(), SB_HORZ, x >> self->m_core.shift[0], TRUE);
            SetScrollPos(self->Window(), SB_VERT, y >> self->m_core.shift[1], TRUE);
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
