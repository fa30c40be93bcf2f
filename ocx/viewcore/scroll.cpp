// The size step, the scroll-bar step, scrolling and AutoSize.
#include "viewcore.h"

#include "fileio.h"

#include <algorithm>
#include <initializer_list>

namespace yxview {

void ViewCore::RecomputeScrollBars() {
    if (inScrollUpdate) return;
    request &= ~kDim;
    inScrollUpdate = true;
    CacheFacts();
    const LONG dw = YxSatWidth(&rect[kDst]), dh = YxSatHeight(&rect[kDst]);
    HWND wnd = m_host.ViewWindow();
    const int sw = GetSystemMetrics(SM_CXVSCROLL), sh = GetSystemMetrics(SM_CYHSCROLL);
    if (f.AutoScroll && Allocated()) {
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
        view[0] = W, view[1] = H;
        line[0] = std::max<LONG>(W / 10, 1), line[1] = std::max<LONG>(H / 10, 1);
        range[0] = std::max<LONG>(0, YxSatSub(dw, W)), range[1] = std::max<LONG>(0, YxSatSub(dh, H));
        const LONG px = std::clamp<LONG>(YxSatNeg(rect[kDst].left), 0, range[0]);
        const LONG py = std::clamp<LONG>(YxSatNeg(rect[kDst].top), 0, range[1]);
        const LONG mx = YxSatSub(-px, rect[kDst].left), my = YxSatSub(-py, rect[kDst].top);
        for (RECT *r : {&rect[kDst], &rect[kDstClip], &rubber}) YxSatOffsetRect(r, mx, my);
        if (wnd) {
            for (int bar = 0; bar < 2; ++bar) {
                LONG rg = range[bar];
                int sft = 0;
                while (rg > 32767) rg = static_cast<LONG>((static_cast<int64_t>(rg) + 1) / 2), ++sft;
                shift[bar] = sft;
                const LONG page = std::max<LONG>(line[bar], view[bar] - line[bar]);
                SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
                si.nPage = static_cast<UINT>(page);
                if (rg == 100) {
                    si.nMax = static_cast<int>(99 + page - 1);
                    SetScrollInfo(wnd, bar == 0 ? SB_HORZ : SB_VERT, &si, FALSE);
                }
                si.nMax = static_cast<int>(rg + page - 1);
                SetScrollInfo(wnd, bar == 0 ? SB_HORZ : SB_VERT, &si, TRUE);
            }
            SetScrollPos(wnd, SB_HORZ, YxSatNeg(rect[kDst].left) >> shift[0], TRUE);
            SetScrollPos(wnd, SB_VERT, YxSatNeg(rect[kDst].top) >> shift[1], TRUE);
        }
    } else if (wnd) {
        SetScrollRange(wnd, SB_HORZ, 0, 0, TRUE);
        SetScrollRange(wnd, SB_VERT, 0, 0, TRUE);
        const SIZE a = InnerClientSize();
        view[0] = a.cx, view[1] = a.cy;
        range[0] = std::max<LONG>(0, YxSatSub(dw, a.cx)), range[1] = std::max<LONG>(0, YxSatSub(dh, a.cy));
        shift[0] = shift[1] = 0;
    }
    if (Allocated()) m_host.ViewScrollBarsSet(dw, dh);
    inScrollUpdate = false;
}

bool ViewCore::AutoSizeExtent(SIZE *out) const {
    if (!f.AutoSize || !Allocated()) return false;
    const struct_YORL_Bitmap *b = Bitmap();
    const bool turned = yxcom::TurnedPerspective(b->nViewPerspective);
    LONG w = turned ? b->nHeight : b->nWidth, h = turned ? b->nWidth : b->nHeight;
    if (f.PaintSizeUseDPI) {
        w = MulDiv(w, ScreenPpi(false), std::max(1, b->nXResolution));
        h = MulDiv(h, ScreenPpi(true), std::max(1, b->nYResolution));
    }
    if (f.PaintSizeMode == 4) {
        w = static_cast<LONG>(w * (f.PaintZoomFactor / 100.0) + 0.5);
        h = static_cast<LONG>(h * (f.PaintZoomFactor / 100.0) + 0.5);
    }
    const int border = m_host.ViewBorderPixels();
    w += 2 * border + 2 * frameWidth;
    h += 2 * border + 2 * frameWidth;
    *out = SIZE{w, h};
    return true;
}

void ViewCore::ApplyAutoSize() {
    SIZE s{};
    if (AutoSizeExtent(&s)) m_host.ViewApplyExtent(s);
}

void ViewCore::SizeStep() {
    if (inSizing || inScrollUpdate) return;
    inSizing = true;
    AutoRects(true, nullptr, true);
    RecomputeScrollBars();
    RecomputeScale();
    m_host.ViewResized();
    inSizing = false;
    m_host.ViewDstSettled();
}

void ViewCore::ScrollBy(int dx, int dy, int code) {
    noErase = true;
    const RECT &d = rect[kDst];
    const LONG farX = YxSatAdd(d.left, range[0]), farY = YxSatAdd(d.top, range[1]);
    dx = std::clamp<int>(dx, std::min<LONG>(d.left, farX), std::max<LONG>(d.left, farX));
    dy = std::clamp<int>(dy, std::min<LONG>(d.top, farY), std::max<LONG>(d.top, farY));
    HWND wnd = m_host.ViewWindow();
    if (dx || dy) {
        for (RECT *r : {&rect[kDst], &rect[kDstClip], &rubber}) YxSatOffsetRect(r, YxSatNeg(dx), YxSatNeg(dy));
        m_host.ViewOffsetsMoved();
        if (dx) {
            if (wnd) SetScrollPos(wnd, SB_HORZ, YxSatNeg(rect[kDst].left) >> shift[0], TRUE);
            m_host.ViewScrolled();
        }
        if (dy) {
            if (wnd) SetScrollPos(wnd, SB_VERT, YxSatNeg(rect[kDst].top) >> shift[1], TRUE);
            m_host.ViewScrolled();
        }
        if (wnd && TransparentAbove(nullptr)) {
            // a transparent window above shows this one through: no pixels are moved
            RedrawRequest(wnd, 0x03, nullptr);
            UpdateWindow(wnd);
        } else if (wnd) {
            const int fw = frameWidth;
            if (fw) {
                const SIZE in = InnerClientSize();
                const RECT inner{fw, fw, fw + in.cx, fw + in.cy};
                ScrollWindowEx(wnd, -dx, -dy, &inner, &inner, nullptr, nullptr, SW_INVALIDATE);
                // the frame around it is drawn again, unerased
                RECT outer = inner;
                InflateRect(&outer, fw, fw);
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
        view[0] = std::min<LONG>(view[0], a.cx), view[1] = std::min<LONG>(view[1], a.cy);
    }
    noErase = false;
    if (wnd) m_host.ViewDstSettled();
}

void ViewCore::OnScrollMessage(bool vertical, int code, int pos) {
    HWND wnd = m_host.ViewWindow();
    if (wnd && GetFocus() != wnd) SetFocus(wnd);
    const int v = vertical;
    const LONG edge = vertical ? rect[kDst].top : rect[kDst].left;
    const LONG page = std::max<LONG>(line[v], view[v] - line[v]);
    LONG d = 0;
    switch (code) {
    case SB_LINELEFT: d = -line[v]; break;
    case SB_LINERIGHT: d = line[v]; break;
    case SB_PAGELEFT: d = -page; break;
    case SB_PAGERIGHT: d = page; break;
    case SB_LEFT: d = edge; break;
    case SB_RIGHT: d = edge + range[v]; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: d = (static_cast<LONG>(pos) << shift[v]) + edge; break;
    default: d = 0; break;
    }
    if (vertical) ScrollBy(0, d, code);
    else ScrollBy(d, 0, code);
}

} // namespace yxview
