// YBitmapWindow: zoom modes and percents, the destination rectangle kept in
// place, scroll bars and scrolling, coordinate conversions and window sizing.
#include "window_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace yx::classlib;

namespace {

// No side of a zoomed picture grows beyond this, so that the destination
// rectangle, grown about its centre and moved into the client area, keeps
// every coordinate inside 32 bits.
constexpr int64_t kMaxSide = int64_t(1) << 30;

int Width(const RECT &r) { return r.right - r.left; }
// Height ignores the sign because top may lie below bottom, a case VisibleRect also allows for;
// Width keeps its sign.
int Height(const RECT &r) { return std::abs(r.bottom - r.top); }

// The larger side clamped to the limit and the other following the aspect.
void ClampLarge(int64_t W, int64_t H, int64_t *nw, int64_t *nh) {
    if (*nw <= kMaxSide && *nh <= kMaxSide) return;
    // The other side is worked out from W and H, not from the scaled pair, so the aspect carries
    // no earlier rounding. For W 3000 and H 2000 the width becomes 2^30 and the height two thirds
    // of that. The products fit 64 bits because W and H come from int values.
    if (*nh >= *nw) {
        *nh = kMaxSide;
        *nw = std::max<int64_t>(1, W * kMaxSide / H);
    } else {
        *nw = kMaxSide;
        *nh = std::max<int64_t>(1, H * kMaxSide / W);
    }
}

// The smaller side raised to 1 and the other following the aspect.
void ClampSmall(int64_t W, int64_t H, int64_t *nw, int64_t *nh) {
    if (*nw >= 1 && *nh >= 1) return;
    // A side may have been truncated to 0. For W 100 and H 1000 at half a percent the pair arrives
    // as 0 and 5 and leaves as 1 and 10.
    if (*nh > *nw) {
        *nw = 1;
        *nh = std::max<int64_t>(1, H / W);
    } else {
        *nh = 1;
        *nw = std::max<int64_t>(1, W / H);
    }
}

// Rounded up for a positive quotient, so that a bitmap position maps to the
// first client position that converts back to it.
int64_t CeilDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // C++ division truncates towards zero, so a negative quotient is already rounded up: 7 / 2
    // gives 3 and needs the extra one, while -7 / 2 gives -3 and must stay.
    return (a % b != 0 && (a > 0) == (b > 0)) ? q + 1 : q;
}

LONG Clamp32(int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A rectangle of sides within kMaxSide moved left or up until its right and
// bottom fit 32 bits.
RECT Fitted(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    if (right > INT32_MAX) {
        // The overshoot is taken off the near side before the far side is overwritten; in the
        // other order the difference would be 0 and the size would change.
        left -= right - INT32_MAX;
        right = INT32_MAX;
    }
    if (bottom > INT32_MAX) {
        top -= bottom - INT32_MAX;
        bottom = INT32_MAX;
    }
    return RECT{Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
}

} // namespace

// ---- sizes ---------------------------------------------------------------------------

int YBitmapWindow::GetDPIWidth() {
    const int w = GetWidth();
    if (!m_bPaintSizeUseDPI) return w;
    HDC screen = GetDC(nullptr);
    const int ppi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // The result is the size on screen at the picture's own resolution: 3000 pixels at a
    // resolution of 300 on a 96 ppi screen give 960. The lower bound of 1 keeps the divisor from
    // being zero.
    return MulDiv(w, ppi, std::max(1, GetXResolution()));
}

int YBitmapWindow::GetDPIHeight() {
    const int h = GetHeight();
    if (!m_bPaintSizeUseDPI) return h;
    HDC screen = GetDC(nullptr);
    const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return MulDiv(h, ppi, std::max(1, GetYResolution()));
}

// Gives the client area as it would be with no scroll bars. SetZoomMode fits to this size, so the
// outcome does not depend on which bars happen to be showing.
SIZE YBitmapWindow::AvailableSize() {
    SIZE s{m_rcClient.right, m_rcClient.bottom};
    const LONG_PTR style = m_hWnd ? GetWindowLongPtrA(m_hWnd, GWL_STYLE) : 0;
    if (style & WS_HSCROLL) s.cy += GetSystemMetrics(SM_CYHSCROLL);
    if (style & WS_VSCROLL) s.cx += GetSystemMetrics(SM_CXVSCROLL);
    return s;
}

double YBitmapWindow::ViewScaleX() { return double(m_rcDst.right - m_rcDst.left) / std::max(1, GetWidth()); }
double YBitmapWindow::ViewScaleY() { return double(m_rcDst.bottom - m_rcDst.top) / std::max(1, GetHeight()); }

RECT YBitmapWindow::VisibleRect() {
    RECT r{0, 0, 0, 0};
    RECT dst = m_rcDst;
    // IntersectRect treats a rectangle with top below bottom as empty, so a copy is put in order
    // first and m_rcDst keeps its orientation.
    if (dst.top > dst.bottom) std::swap(dst.top, dst.bottom);
    IntersectRect(&r, &m_rcClient, &dst);
    return r;
}

int YBitmapWindow::GetBitmapVisibleRect(RECT *pRect) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    if (!IsAllocated()) return Recorded(kNotAllocated);
    if (!pRect) return Recorded(kInvalidParameters);
    *pRect = VisibleRect();
    return Recorded(1);
}

// ---- zoom modes -------------------------------------------------------------------------

void YBitmapWindow::ReapplyZoom(UINT uRepaint) { SetZoomMode(m_uZoomMode, uRepaint); }

// Works out a target size for the mode, then places the rectangle, sets the scroll bars and
// reports the new percent. ReapplyZoom runs the same path with the stored mode, so callers of it
// also trigger the zoom notifications.
int YBitmapWindow::SetZoomMode(UINT uMode, UINT uRepaint) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    if (!IsAllocated()) return Recorded(kNotAllocated);
    if (m_bDragActive) return Recorded(kNotAllowed);
    if (uMode > 5) return 0;
    const int W = std::max(1, GetDPIWidth()), H = std::max(1, GetDPIHeight());
    const SIZE avail = AvailableSize();
    const int AW = avail.cx, AH = avail.cy;
    int w = 0, h = 0;
    switch (uMode) {
    case 0:
        // Height is tried first and width takes over if the result is too wide. A 2000 by 1000
        // picture in an 800 by 600 area first gives 1200 by 600, then 800 by 400.
        h = AH;
        w = MulDiv(AH, W, H);
        if (w > AW) {
            w = AW;
            h = MulDiv(AW, H, W);
        }
        break;
    case 1:
        w = AW;
        h = AH;
        break;
    case 2:
        w = W;
        h = H;
        break;
    case 3:
        w = AW;
        h = MulDiv(AW, H, W);
        // A picture too tall needs a vertical bar, which takes width from it. The narrower picture
        // may then fit without the bar, and the bar would come and go; in that case the whole area
        // is filled. With 1000 by 755 in 800 by 600 and a 17 pixel bar, the height goes from 604
        // to 591, so 800 by 600 is used.
        if (m_bAutoScroll && h > AH) {
            w = AW - GetSystemMetrics(SM_CXVSCROLL);
            h = MulDiv(w, H, W);
            if (h < AH) {
                w = AW;
                h = AH;
            }
        }
        break;
    case 4:
        h = AH;
        w = MulDiv(AH, W, H);
        // The same reasoning as for mode 3 with the axes exchanged: the horizontal bar costs
        // height, and a picture that would then be too narrow fills the area.
        if (m_bAutoScroll && w > AW) {
            h = AH - GetSystemMetrics(SM_CYHSCROLL);
            w = MulDiv(h, W, H);
            if (w < AW) {
                w = AW;
                h = AH;
            }
        }
        break;
    case 5:
        // A stretched picture has lost its aspect, so it is fitted through mode 0 before its size
        // is kept. The nested call has already placed, painted and reported, which is why this
        // returns at once; it repaints whatever uRepaint says.
        if (m_uZoomMode == 1) {
            SetZoomMode(0, 1);
            m_uZoomMode = 5;
            return 1;
        }
        w = Width(m_rcDst);
        h = Height(m_rcDst);
        break;
    default: break;
    }
    // Stored after the switch, because case 5 tests the previous mode, and before AdjustScrollBars
    // and GetZoomPercent, which both read the new one.
    m_uZoomMode = uMode;
    m_rcDst.right = m_rcDst.left + w;
    m_rcDst.bottom = m_rcDst.top + h;
    m_fZoomScale = float(h) / float(H);
    // An area without height gives a scale of 0, and ZoomInPoint multiplies by this value, so a
    // zero would hold every later step at nothing.
    if (!(m_fZoomScale > 0.0f)) m_fZoomScale = 0.01f;
    // The rectangle must have its final place before AdjustScrollBars, which takes the scroll
    // positions from its left and top.
    FixRectangle(&m_rcDst);
    AdjustScrollBars();
    ZoomFloater();
    if (uRepaint == 1) Repaint(nullptr);
    ViewChanged();
    const UINT percent = GetZoomPercent();
    OnZoom(percent);
    SendZoom(percent);
    RecordError(1);
    return 1;
}

UINT YBitmapWindow::GetZoomMode() { return m_uZoomMode; }

void YBitmapWindow::SetZoomPercent(UINT uPercent) {
    if (!m_hWnd) {
        RecordError(kWindowNotCreated);
        return;
    }
    if (!IsAllocated()) {
        RecordError(kNotAllocated);
        return;
    }
    if (m_bDragActive) return;
    m_uZoomMode = 5;
    const int64_t H = std::max(1, GetDPIHeight()), W = std::max(1, GetDPIWidth());
    float s = float(uPercent) * 0.01f;
    // Zero percent is taken as 10 percent.
    if (uPercent == 0) s = 0.1f;
    int64_t nh = int64_t(double(H) * s), nw = int64_t(double(W) * s);
    // Enlarging can pass the upper limit and shrinking can truncate a side to 0, so each direction
    // has its own clamp.
    if (s >= 1.0f)
        ClampLarge(W, H, &nw, &nh);
    else
        ClampSmall(W, H, &nw, &nh);
    // Half the growth goes to each side, which keeps the centre in place. From a width of 100 to
    // 205 dx is 52: the left edge moves by 52 and the right edge by 53.
    const int64_t dx = int64_t((nw - int64_t(Width(m_rcDst))) * 0.5);
    const int64_t dy = int64_t((nh - int64_t(Height(m_rcDst))) * 0.5);
    // the size as computed: odd growth keeps its last pixel
    const int64_t left = int64_t(m_rcDst.left) - dx, top = int64_t(m_rcDst.top) - dy;
    m_rcDst = Fitted(left, top, left + nw, top + nh);
    // The scale is taken from the rectangle and not from uPercent, since the clamps may have
    // changed the size.
    m_fZoomScale = float(Height(m_rcDst)) / float(std::max(1, GetHeight()));
    if (!(m_fZoomScale > 0.0f)) m_fZoomScale = 0.01f;
    FixRectangle(&m_rcDst);
    ZoomFloater();
    AdjustScrollBars();
    Repaint(nullptr);
    UpdatePan();
    // Both notifications carry the percent as it was asked for, not the one reached after
    // clamping.
    OnZoom(uPercent);
    SendZoom(uPercent);
    SetCurrentCursor();
    ResetMagGlass();
}

UINT YBitmapWindow::GetZoomPercent() {
    if (!IsAllocated()) {
        RecordError(kNotAllocated);
        return 0;
    }
    const double W = std::max(1, GetDPIWidth()), H = std::max(1, GetDPIHeight());
    // Stretching scales the two axes differently, so the percent is the geometric mean: twice the
    // width at half the height counts as 100.
    if (m_uZoomMode == 1) {
        const double area = double(Width(m_rcDst)) * double(Height(m_rcDst));
        return UINT(std::sqrt(area / (W * H)) * 100.0);
    }
    const float p = float(Height(m_rcDst)) / float(H) * 100.0f;
    UINT whole = UINT(p);
    // Rounds to the nearest whole percent, so 66.5 is reported as 67.
    if (std::fmod(p, 1.0f) >= 0.5f) ++whole;
    return whole;
}

float YBitmapWindow::SetZoomFactor(float fFactor) {
    const float previous = m_fZoomFactor;
    // A step of 1 or less would not enlarge anything in ZoomInPoint, so such values select 1.3
    // instead.
    m_fZoomFactor = fFactor > 1.0f ? fFactor : 1.3f;
    return previous;
}

float YBitmapWindow::GetZoomFactor() { return m_fZoomFactor; }

// Changes the mode, the scale and m_rcDst so that the picture spot under the point stays there. It
// neither places, paints nor reports; callers go on with FixRectangle and the rest when it returns
// 1, and stop on any other value.
int YBitmapWindow::ZoomInPoint(POINT point, UINT uZoomIn) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    if (!IsAllocated()) return Recorded(kNotAllocated);
    const int dw = Width(m_rcDst), dh = Height(m_rcDst);
    if (!uZoomIn && (dw <= 2 || dh <= 2)) return 0;
    if (uZoomIn && (dw >= 0x7FFFFFF5 || dh >= 0x7FFFFFF5)) return 0;
    const int64_t W = GetDPIWidth(), H = GetDPIHeight();
    if (W <= 0 || H <= 0) return 0;
    const double scale = m_fZoomScale, step = m_fZoomFactor;
    int64_t nh, nw;
    if (uZoomIn) {
        nh = int64_t(double(H) * step * scale);
        nw = int64_t(double(W) * step * scale);
        // A step past the limit is dropped: the sizes are worked out again without it, and
        // ClampLarge leaves them alone if they fit.
        if (nh > kMaxSide || nw > kMaxSide) {
            nh = int64_t(double(H) * scale);
            nw = int64_t(double(W) * scale);
            ClampLarge(W, H, &nw, &nh);
        }
    } else {
        nh = int64_t(double(H) * scale / step);
        nw = int64_t(double(W) * scale / step);
        ClampSmall(W, H, &nw, &nh);
    }
    m_uZoomMode = 5;
    const int64_t GW = nw - dw, GH = nh - dh;
    m_fZoomScale = float(double(dh + GH) / double(H));
    if (!(m_fZoomScale > 0.0f)) m_fZoomScale = 0.01f;
    // The growth is split in proportion to where the point lies in the picture. With left -100,
    // width 400, a point at 100 and growth of 200, ix is 100: the new edges are -200 and 400, and
    // the point is still halfway. The numerator is 64 bits wide because growth times distance can
    // exceed 32.
    const int64_t ix = dw ? GW * (int64_t(point.x) - m_rcDst.left) / dw : 0;
    const int64_t iy = dh ? GH * (int64_t(point.y) - m_rcDst.top) / dh : 0;
    m_rcDst = Fitted(m_rcDst.left - ix, m_rcDst.top - iy, int64_t(m_rcDst.right) + GW - ix,
                     int64_t(m_rcDst.bottom) + GH - iy);
    return 1;
}

void YBitmapWindow::ZoomIn() {
    if (!m_bDragActive) ZoomStep(1);
}

void YBitmapWindow::ZoomOut() { ZoomStep(0); }

// One step about the client centre; stretch shows its fitted size first.
void YBitmapWindow::ZoomStep(UINT uZoomIn) {
    if (m_uZoomMode == 1) {
        SetZoomMode(5, 1);
    } else {
        // A refused step ends here, so nothing is painted or reported for it.
        if (ZoomInPoint(POINT{m_rcClient.right >> 1, m_rcClient.bottom >> 1}, uZoomIn) != 1) return;
        FixRectangle(&m_rcDst);
        ZoomFloater();
        UpdatePan();
        AdjustScrollBars();
        Repaint(nullptr);
    }
    const UINT percent = GetZoomPercent();
    OnZoom(percent);
    SendZoom(percent);
    SetCurrentCursor();
    ResetMagGlass();
}

void YBitmapWindow::ZoomOnMouse(POINT point, UINT uZoomIn) {
    if (ZoomInPoint(point, uZoomIn) != 1) return;
    const UINT centre = m_bCenterOnZoom;
    // With centring off FixRectangle moves the picture to the origin, which would lose the spot
    // under the mouse. The flag is raised for that one call if the picture exceeds the client area
    // both ways, and is put back right after it.
    if (!centre && Width(m_rcDst) > m_rcClient.right && Height(m_rcDst) > m_rcClient.bottom) m_bCenterOnZoom = 1;
    FixRectangle(&m_rcDst);
    m_bCenterOnZoom = centre;
    ZoomFloater();
    UpdatePan();
    AdjustScrollBars();
    Repaint(nullptr);
    ResetMagGlass();
}

// Takes client coordinates and overwrites the caller's rect with the part of it that lies on the
// visible picture.
int YBitmapWindow::ZoomToRect(RECT &rect) {
    if (m_bDragActive) return Recorded(kNotAllowed);
    RECT clipped;
    if (!IntersectRect(&clipped, &rect, &m_rcClient)) clipped = RECT{0, 0, 0, 0};
    RECT dst = m_rcDst;
    if (dst.top > dst.bottom) std::swap(dst.top, dst.bottom);
    if (!IntersectRect(&rect, &clipped, &dst)) rect = RECT{0, 0, 0, 0};
    // nothing of the picture is inside: no percent to ask for
    if (Width(rect) <= 0) return Recorded(kInvalidParameters);
    // The width alone decides the percent: 200 selected pixels in a client area of 800 at scale
    // 0.5 ask for 200 percent. A tall selection may therefore reach beyond the client area.
    const UINT percent = UINT(double(m_rcClient.right) / double(Width(rect)) * m_fZoomScale * 100.0);
    // Offset and old size have to be read before SetZoomPercent replaces m_rcDst.
    const int ox = rect.left - m_rcDst.left, oy = rect.top - m_rcDst.top;
    const int oldW = std::max(1, Width(m_rcDst)), oldH = std::max(1, Height(m_rcDst));
    // ScrollWith does nothing while this count is above zero, so the scroll below moves no pixels
    // on screen and the Repaint after it shows the final view.
    ++m_nPaintLock;
    SetZoomPercent(percent);
    // The offset grows with the picture: 50 pixels into a width of 400 become 200 at a width of
    // 1600. ScrollTo limits the result to the scroll range, so near the far edge the selection may
    // not start at the client's corner.
    ScrollTo(int(double(Width(m_rcDst)) / oldW * ox), int(double(Height(m_rcDst)) / oldH * oy));
    --m_nPaintLock;
    Repaint(nullptr);
    ViewChanged();
    return Recorded(1);
}

// Settles the position and leaves the size as it is. The result is the offset of the client origin
// within the picture.
POINT YBitmapWindow::FixRectangle(RECT *pRect) {
    RECT &r = *pRect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!m_bCenterOnZoom) {
        r = RECT{0, 0, w, h};
        return POINT{0, 0};
    }
    const int cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    auto fix = [](LONG &lo, LONG &hi, int size, int client) {
        // A side that fits is centred. A larger one may leave no gap at either end: 1000 pixels
        // from -300 in a client area of 800 would end at 700, so the start moves to -200.
        if (size <= client) {
            lo = (client - size) >> 1;
        } else if (lo > 0) {
            lo = 0;
        } else if (hi < client) {
            lo = client - size;
        }
        hi = lo + size;
    };
    fix(r.left, r.right, w, cw);
    fix(r.top, r.bottom, h, ch);
    return POINT{m_rcClient.left - r.left, m_rcClient.top - r.top};
}

int YBitmapWindow::AdjustScrollBars() {
    if (!IsAllocated()) return Recorded(kNotAllocated);
    const LONG_PTR style = m_hWnd ? GetWindowLongPtrA(m_hWnd, GWL_STYLE) : 0;
    int vw = m_rcClient.right, vh = m_rcClient.bottom;
    // Modes 0 and 1 fill the area without bars, so a bar still showing counts as free space. Mode
    // 3 does this for the vertical bar and mode 4 for the horizontal one; otherwise the thickness
    // of one bar would look like overflow and call up the other.
    const bool both = m_uZoomMode == 0 || m_uZoomMode == 1;
    if ((both || m_uZoomMode == 3) && (style & WS_VSCROLL)) vw += GetSystemMetrics(SM_CXVSCROLL);
    if ((both || m_uZoomMode == 4) && (style & WS_HSCROLL)) vh += GetSystemMetrics(SM_CYHSCROLL);
    m_nHScrollMax = std::max(0, Width(m_rcDst) - vw);
    m_nVScrollMax = std::max(0, Height(m_rcDst) - vh);
    m_nHPage = vw;
    m_nVPage = vh;
    // Scroll position and rectangle are kept as negatives of each other, and the scrolling methods
    // move both together. A centred picture smaller than the client area gives a negative
    // position, with a range of 0.
    m_nHScrollPos = -m_rcDst.left;
    m_nVScrollPos = -m_rcDst.top;
    if (m_bAutoScroll && m_hWnd) {
        // a bar that comes or goes resizes the client area: the WM_SIZE
        // that follows has set everything again for the new size
        const RECT before = m_rcClient;
        // A bar already showing gets its range set even when it is 0, because an empty range is
        // what makes Windows hide it.
        const bool v = (style & WS_VSCROLL) || m_nVScrollMax;
        const bool h = (style & WS_HSCROLL) || m_nHScrollMax;
        if (v) SetScrollRange(m_hWnd, SB_VERT, 0, m_nVScrollMax, TRUE);
        if (!EqualRect(&before, &m_rcClient)) return Recorded(1);
        if (h) SetScrollRange(m_hWnd, SB_HORZ, 0, m_nHScrollMax, TRUE);
        if (!EqualRect(&before, &m_rcClient)) return Recorded(1);
    }
    if (m_hWnd) {
        // Positions follow the ranges, since Windows limits a position to the range in force.
        SetScrollPos(m_hWnd, SB_HORZ, m_nHScrollPos, TRUE);
        SetScrollPos(m_hWnd, SB_VERT, m_nVScrollPos, TRUE);
    }
    return Recorded(1);
}

// ---- scrolling ------------------------------------------------------------------------------

void YBitmapWindow::ScrollWith(int nDx, int nDy, bool bInvalidate) {
    if (m_nPaintLock > 0 || !m_bAutoPaint || !m_hWnd) return;
    const RECT visible = VisibleRect();
    RECT update{0, 0, 0, 0};
    if (bInvalidate) {
        // The contents move against the scroll direction, hence the minus signs. Here the
        // uncovered strip is left to the next WM_PAINT; the other branch paints it at once.
        ScrollWindowEx(m_hWnd, -nDx, -nDy, &visible, nullptr, nullptr, &update, SW_INVALIDATE);
    } else {
        ScrollWindowEx(m_hWnd, -nDx, -nDy, &visible, nullptr, nullptr, &update, 0);
        Repaint(&update);
    }
}

// Returns the distance really moved after limiting, which is 0, 0 when the view is already there.
POINT YBitmapWindow::ScrollTo(int nX, int nY) {
    if (!m_hWnd) {
        RecordError(kWindowNotCreated);
        return POINT{0, 0};
    }
    int dx = 0, dy = 0;
    nX = std::clamp(nX, 0, std::max(0, m_nHScrollMax));
    // The test for a range above zero keeps a centred picture in place: its position is negative
    // and would otherwise be pulled to 0.
    if (nX != m_nHScrollPos && m_nHScrollMax > 0) {
        dx = nX - m_nHScrollPos;
        m_nHScrollPos = nX;
        OffsetRect(&m_rcDst, -dx, 0);
        SetScrollPos(m_hWnd, SB_HORZ, nX, TRUE);
    }
    nY = std::clamp(nY, 0, std::max(0, m_nVScrollMax));
    if (nY != m_nVScrollPos && m_nVScrollMax > 0) {
        dy = nY - m_nVScrollPos;
        m_nVScrollPos = nY;
        OffsetRect(&m_rcDst, 0, -dy);
        SetScrollPos(m_hWnd, SB_VERT, nY, TRUE);
    }
    if (dx || dy) {
        // The floater is brought in line with the moved rectangle before anything is painted.
        if (m_bFloater) ZoomFloater();
        ScrollWith(dx, dy, m_bEffectOnly != 0);
        if (m_bUpdatePanOnScroll) UpdatePan();
        ResetMagGlass();
    }
    return POINT{dx, dy};
}

POINT YBitmapWindow::ScrollBy(int nDx, int nDy) {
    if (!nDx && !nDy) return POINT{0, 0};
    return ScrollTo(m_nHScrollPos + nDx, m_nVScrollPos + nDy);
}

void YBitmapWindow::OnScroll(bool bVertical, UINT uCode, int nPosition) {
    // A reference, so the addition below updates the member for the chosen axis.
    int &pos = bVertical ? m_nVScrollPos : m_nHScrollPos;
    const int max = bVertical ? m_nVScrollMax : m_nHScrollMax;
    const int line = bVertical ? m_nVLineStep : m_nHLineStep;
    const int page = bVertical ? m_nVPage : m_nHPage;
    int amount = 0;
    switch (uCode) {
    case SB_LINEUP: amount = -line; break;
    case SB_LINEDOWN: amount = line; break;
    case SB_PAGEUP: amount = -page; break;
    case SB_PAGEDOWN: amount = page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: amount = nPosition - pos; break;
    case SB_TOP: amount = -pos; break;
    case SB_BOTTOM: amount = max - pos; break;
    default: break;
    }
    // The sum is made in 64 bits so that a large step cannot overflow, and the amount is then cut
    // to what is left: from 90 with a step of 20 and a maximum of 100 it becomes 10.
    const int64_t target = std::clamp<int64_t>(int64_t(pos) + amount, 0, std::max(0, max));
    amount = int(target - pos);
    if (!amount) return;
    pos += amount;
    if (m_hWnd) SetScrollPos(m_hWnd, bVertical ? SB_VERT : SB_HORZ, pos, TRUE);
    if (bVertical)
        OffsetRect(&m_rcDst, 0, -amount);
    else
        OffsetRect(&m_rcDst, -amount, 0);
    if (m_bFloater) ZoomFloater();
    if (bVertical)
        ScrollWith(0, amount, false);
    else
        ScrollWith(amount, 0, false);
    UpdatePan();
    if (m_bMagGlass) UpdateMagGlassRect(&m_rcDst);
}

void YBitmapWindow::OnHScroll(HWND, UINT uCode, int nPosition) { OnScroll(false, uCode, nPosition); }
void YBitmapWindow::OnVScroll(HWND, UINT uCode, int nPosition) { OnScroll(true, uCode, nPosition); }

int YBitmapWindow::GetHorzLineStep() { return m_nHLineStep; }
int YBitmapWindow::SetHorzLineStep(int nStep) {
    const int previous = m_nHLineStep;
    // A line step never exceeds the page, the visible width that AdjustScrollBars last stored.
    m_nHLineStep = std::min(nStep, m_nHPage);
    return previous;
}
int YBitmapWindow::GetVertLineStep() { return m_nVLineStep; }
int YBitmapWindow::SetVertLineStep(int nStep) {
    const int previous = m_nVLineStep;
    m_nVLineStep = std::min(nStep, m_nVPage);
    return previous;
}

UINT YBitmapWindow::EnableAutoScroll(UINT uEnable) {
    if (!m_hWnd) {
        RecordError(kWindowNotCreated);
        return 0;
    }
    const UINT previous = m_bAutoScroll;
    if (uEnable != previous) {
        m_bAutoScroll = uEnable;
        if (uEnable) {
            AdjustScrollBars();
            Repaint(nullptr);
        } else {
            // Empty ranges hide both bars. The rectangle and the stored scroll positions are not
            // touched.
            SetScrollRange(m_hWnd, SB_HORZ, 0, 0, FALSE);
            SetScrollRange(m_hWnd, SB_VERT, 0, 0, FALSE);
        }
    }
    return previous;
}
UINT YBitmapWindow::IsAutoScrollEnabled() { return m_bAutoScroll; }

UINT YBitmapWindow::EnableCenterOnZoom(UINT uEnable) {
    const UINT previous = m_bCenterOnZoom;
    if (uEnable != previous) {
        m_bCenterOnZoom = uEnable;
        // Without a window or a bitmap the flag is just stored, as SetZoomMode would record an
        // error. The same holds for the DPI switch below.
        if (m_hWnd && IsAllocated()) ReapplyZoom(1);
    }
    return previous;
}
UINT YBitmapWindow::IsCenterOnZoomEnabled() { return m_bCenterOnZoom; }

UINT YBitmapWindow::EnablePaintSizeUseDPI(UINT uEnable) {
    const UINT previous = m_bPaintSizeUseDPI;
    if (uEnable != previous) {
        m_bPaintSizeUseDPI = uEnable;
        // In mode 5 the rectangle keeps its size and just the scale and percent change, as they
        // are measured against the DPI size.
        if (m_hWnd && IsAllocated()) ReapplyZoom(1);
    }
    return previous;
}
UINT YBitmapWindow::IsPaintSizeUseDPIEnabled() { return m_bPaintSizeUseDPI; }

// ---- conversions ------------------------------------------------------------------------------

short YBitmapWindow::XClientToBitmap(short nX) {
    const int64_t w = Width(m_rcDst);
    if (!w) return 0;
    // Positions outside the picture are not limited to the bitmap, so the result can be negative
    // or beyond its width.
    return short(int64_t(GetWidth()) * (int64_t(nX) - m_rcDst.left) / w);
}

short YBitmapWindow::YClientToBitmap(short nY) {
    const int64_t h = Height(m_rcDst);
    if (!h) return 0;
    return short(int64_t(GetHeight()) * (int64_t(nY) - m_rcDst.top) / h);
}

short YBitmapWindow::XClientToBitmapInverse(short nX) {
    const int64_t bw = GetWidth();
    if (!bw) return 0;
    // With 100 bitmap pixels shown over 250, pixel 1 begins at 2.5. Rounding up gives 3, which
    // converts back to 1, whereas 2 would convert back to 0.
    return short(CeilDiv(int64_t(nX) * Width(m_rcDst), bw) + m_rcDst.left);
}

short YBitmapWindow::YClientToBitmapInverse(short nY) {
    const int64_t bh = GetHeight();
    if (!bh) return 0;
    return short(CeilDiv(int64_t(nY) * Height(m_rcDst), bh) + m_rcDst.top);
}

void YBitmapWindow::PixelizePoint(POINTS *pPoint) {
    if (!pPoint) return;
    // Going to the bitmap and back snaps the point to the start of its bitmap pixel: at three
    // times the size, with the picture at 0, a client position of 4 becomes 3.
    pPoint->x = XClientToBitmapInverse(XClientToBitmap(pPoint->x));
    pPoint->y = YClientToBitmapInverse(YClientToBitmap(pPoint->y));
}

// ---- window sizing ----------------------------------------------------------------------------

int YBitmapWindow::Move(RECT &rect, UINT uRepaint) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, uRepaint ? TRUE : FALSE);
    return Recorded(1);
}

int YBitmapWindow::SnapWndToImage(UINT uUseZoom) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    if (!IsAllocated()) return Recorded(kNotAllocated);
    // Any value other than 1 selects the unzoomed size, which follows the DPI setting.
    const int w = uUseZoom == 1 ? Width(m_rcDst) : GetDPIWidth();
    const int h = uUseZoom == 1 ? Height(m_rcDst) : GetDPIHeight();
    SetWindowPos(m_hWnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
    ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
    return Recorded(1);
}

int YBitmapWindow::FitToParent(UINT uRepaint) {
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    HWND parent = GetParent(m_hWnd);
    if (!parent) return Recorded(kNotAllowed);
    RECT r;
    // A client rectangle starts at 0, 0, so Move places a child window at the parent's origin and
    // gives it the parent's whole client area.
    GetClientRect(parent, &r);
    return Move(r, uRepaint);
}
