// View geometry: the four rectangles and their masks, scale units, the
// automatic rectangles, point conversions and the mouse pointer.
#include "ocx.h"

#include <yx/yxannotate.h>
#include <yx/yxdisplay.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace yxocx {
namespace {

// Pixels per unit of the unit modes as the reciprocals single precision gives.
double UnitFactor(int mode, bool vertical) {
    switch (mode) {
    case 1: return 1440.0;
    case 2: return 72.0;
    case 4: return vertical ? 6.0 : 12.0;
    case 5: return 1.0;
    case 6: return 25.399999618530273;
    case 7: return 2.5399999618530273;
    default: return 0.0;
    }
}

int ClampToInt(double v) { return YxSatFromDouble(v, nullptr); }

void Normalise(RECT &r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

void Honour(RECT &r, int &mask, const RECT &z) {
    if (!mask) {
        r = z;
        return;
    }
    const RECT old = r;
    r = z;
    if (mask & 1) YxSatOffsetRect(&r, YxSatSub(old.left, r.left), 0);
    if (mask & 2) YxSatOffsetRect(&r, 0, YxSatSub(old.top, r.top));
    if (mask & 4) r.right = YxSatAdd(r.left, YxSatWidth(&old));
    if (mask & 8) r.bottom = YxSatAdd(r.top, YxSatLong(std::llabs(static_cast<long long>(old.bottom) - old.top)));
    mask = 0;
}

} // namespace

void *CYorlCtrl::AnnByName(const char *name) const {
    for (int i = 0; i < kAnnEntryCount; ++i)
        if (std::strcmp(kAnnEntryNames[i], name) == 0) return m_ann[i];
    return nullptr;
}

int CYorlCtrl::ScreenPpi(bool vertical) const {
    HDC screen = GetDC(nullptr);
    if (!screen) return 96;
    const int d = GetDeviceCaps(screen, vertical ? LOGPIXELSY : LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return d > 0 ? d : 96;
}

void CYorlCtrl::OverflowError() { FireError(YX_CTL_E(6), u"Overflow in converting float to long/int"); }

int CYorlCtrl::ScaleToPixels(double v, bool size, bool vertical) {
    double r;
    const int mode = st.ScaleMode;
    if (mode == 3) {
        r = v;
    } else if (mode >= 1 && mode <= 7) {
        r = ScreenPpi(vertical) * v * (1.0 / UnitFactor(mode, vertical));
    } else {
        const double R = vertical ? m_refH : m_refW;
        const double S = vertical ? st.ScaleHeight : st.ScaleWidth;
        if (S == 0) {
            OverflowError();
            return 0;
        }
        r = size ? std::ceil(R / S * v) : (v - (vertical ? st.ScaleTop : st.ScaleLeft)) * R / S;
    }
    if (!std::isfinite(r)) {
        OverflowError();
        return 0;
    }
    if (r > 2147483648.0 || r < -2147483648.0) OverflowError();
    return YxSatFromSingle(r, nullptr);
}

double CYorlCtrl::PixelsToScale(double p, bool size, bool vertical) {
    const int mode = st.ScaleMode;
    double r;
    if (mode == 3) {
        r = p;
    } else if (mode >= 1 && mode <= 7) {
        r = p * UnitFactor(mode, vertical) / ScreenPpi(vertical);
    } else {
        const double R = vertical ? m_refH : m_refW;
        const double S = vertical ? st.ScaleHeight : st.ScaleWidth;
        if (R == 0) {
            OverflowError();
            return 0;
        }
        r = S / R * p + (size ? 0.0 : (vertical ? st.ScaleTop : st.ScaleLeft));
    }
    if (!std::isfinite(r)) {
        OverflowError();
        return 0;
    }
    // a huge user scale can put the value beyond single precision: infinity
    return YxSatToSingle(r);
}

SIZE CYorlCtrl::ClientSizeWithBars() const {
    if (HWND h = Window()) {
        RECT rc{};
        GetClientRect(h, &rc);
        SIZE s{YxSatWidth(&rc), YxSatHeight(&rc)};
        const LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
        if (style & WS_VSCROLL) s.cx += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL) s.cy += GetSystemMetrics(SM_CYHSCROLL);
        return s;
    }
    return ControlSize();
}

void CYorlCtrl::RecomputeScale() {
    const SIZE c = ClientSizeWithBars();
    if (m_refW == 0) m_refW = c.cx;
    if (m_refH == 0) m_refH = c.cy;
    st.ScaleLeft = static_cast<FLOAT>(PixelsToScale(0, false, false));
    st.ScaleTop = static_cast<FLOAT>(PixelsToScale(0, false, true));
    st.ScaleWidth = static_cast<FLOAT>(PixelsToScale(c.cx, true, false));
    st.ScaleHeight = static_cast<FLOAT>(PixelsToScale(c.cy, true, true));
    m_refW = c.cx;
    m_refH = c.cy;
    if (m_panWnd && IsWindow(m_panWnd)) {
        RECT r{};
        GetWindowRect(m_panWnd, &r);
        st.PanWinX = static_cast<FLOAT>(PixelsToScale(r.left, false, false));
        st.PanWinY = static_cast<FLOAT>(PixelsToScale(r.top, false, true));
        st.PanWinWidth = static_cast<FLOAT>(PixelsToScale(YxSatWidth(&r), true, false));
        st.PanWinHeight = static_cast<FLOAT>(PixelsToScale(YxSatHeight(&r), true, true));
    }
}

SIZE CYorlCtrl::BitmapViewSize(bool useDpi) const {
    if (!Allocated()) return SIZE{0, 0};
    const int vp = m_bitmap->nViewPerspective;
    const bool turned = vp == 4 || vp == 5 || vp == 7 || vp == 8;
    SIZE s{turned ? m_bitmap->nHeight : m_bitmap->nWidth, turned ? m_bitmap->nWidth : m_bitmap->nHeight};
    if (useDpi) {
        s.cx = MulDiv(s.cx, ScreenPpi(false), std::max(m_bitmap->nXResolution, 1));
        s.cy = MulDiv(s.cy, ScreenPpi(true), std::max(m_bitmap->nYResolution, 1));
    }
    return s;
}

void CYorlCtrl::KeepCentre(RECT &z) {
    // the old rectangle may hold any edges a script gave it
    const RECT old = m_rect[kDst];
    const LONG ow = YxSatWidth(&old), oh = YxSatHeight(&old);
    if (ow <= 0 || oh <= 0) return;
    const int f = FrameWidth();
    const SIZE c = ClientSizeWithBars();
    LONG cw = c.cx - 2 * f, ch = c.cy - 2 * f;
    const LONG zw = YxSatWidth(&z), zh = YxSatHeight(&z);
    if (st.AutoScroll) {
        if (zw > cw) ch -= GetSystemMetrics(SM_CYHSCROLL);
        if (zh > ch) cw -= GetSystemMetrics(SM_CXVSCROLL);
    }
    const LONG cx = (cw + f) / 2, cy = (ch + f) / 2;
    LONG left = YxSatSub(cx, YxSatMulDiv(YxSatSub(cx, old.left), zw, ow));
    LONG top = YxSatSub(cy, YxSatMulDiv(YxSatSub(cy, old.top), zh, oh));
    auto clamp = [](LONG &edge, LONG size, LONG room, LONG frame) {
        const LONG far = YxSatAdd(edge, size);
        if (edge > 0) edge = 0;
        else if (edge < 0 && far < room - frame) edge = YxSatAdd(edge, std::min(YxSatNeg(edge), YxSatSub(room - frame, far)));
    };
    clamp(left, zw, cw, f);
    clamp(top, zh, ch, f);
    z = RECT{left, top, YxSatAdd(left, zw), YxSatAdd(top, zh)};
}

void CYorlCtrl::AutoRects(bool resized, const RECT *client, bool keepCentre) {
    if (!st.AutoSetRects) return;
    if (!Allocated()) {
        for (RECT &r : m_rect) r = RECT{0, 0, 0, 0};
        return;
    }
    const SIZE b = BitmapViewSize(st.PaintSizeUseDPI != 0);
    const LONG bw = std::max<LONG>(b.cx, 1), bh = std::max<LONG>(b.cy, 1);
    RECT C;
    if (client) {
        C = *client;
    } else {
        const SIZE s = ClientSizeWithBars();
        C = RECT{0, 0, s.cx, s.cy};
    }
    const LONG cw = YxSatWidth(&C), ch = YxSatHeight(&C);
    RECT z{0, 0, 0, 0};
    bool setDst = true;
    double zoom = st.PaintZoomFactor;
    switch (st.PaintSizeMode) {
    case 0:
        if (resized) {
            setDst = false;
        } else {
            z = RECT{0, 0, bw, bh};
            if (keepCentre) KeepCentre(z);
            YxSatOffsetRect(&z, C.left, C.top);
        }
        zoom = 100;
        break;
    case 1:
        z = C;
        zoom = cw < MulDiv(ch, bw, bh) ? 100.0 * cw / bw : 100.0 * ch / bh;
        break;
    case 2: {
        z = C;
        z.bottom = z.top + MulDiv(cw, bh, bw);
        const int sbw = GetSystemMetrics(SM_CXVSCROLL);
        if (YxSatHeight(&z) > ch && st.AutoScroll && sbw < cw) {
            z = RECT{0, 0, cw - sbw, MulDiv(cw - sbw, bh, bw)};
            if (z.bottom < ch) z = RECT{0, 0, MulDiv(ch, bw, bh), ch};
            YxSatOffsetRect(&z, C.left, C.top);
        }
        zoom = 100.0 * (YxSatWidth(&z)) / bw;
        break;
    }
    case 3:
        if (cw < MulDiv(ch, bw, bh)) {
            z = RECT{0, 0, cw, MulDiv(cw, bh, bw)};
            zoom = 100.0 * cw / bw;
        } else {
            z = RECT{0, 0, MulDiv(ch, bw, bh), ch};
            zoom = 100.0 * ch / bh;
        }
        YxSatOffsetRect(&z, C.left, C.top);
        break;
    default: {
        const double f = st.PaintZoomFactor;
        z = RECT{0, 0, ClampToInt(f * bw * 0.01 + 0.5), ClampToInt(f * bh * 0.01 + 0.5)};
        if (keepCentre) KeepCentre(z);
        YxSatOffsetRect(&z, C.left, C.top);
        break;
    }
    }
    if (st.PaintSizeMode != 4) st.PaintZoomFactor = static_cast<FLOAT>(zoom);
    if (setDst) {
        Honour(m_rect[kDst], m_mask[kDst], z);
        Honour(m_rect[kDstClip], m_mask[kDstClip], z);
    }
    const SIZE plain = BitmapViewSize(false);
    const RECT s{0, 0, plain.cx, plain.cy};
    Honour(m_rect[kSrc], m_mask[kSrc], s);
    Honour(m_rect[kSrcClip], m_mask[kSrcClip], s);
}

// ---- rectangle members ------------------------------------------------------------------
HRESULT CYorlCtrl::RectGet(int kind, int edge, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    const RECT &r = m_rect[kind];
    switch (edge) {
    case 0: *p = static_cast<FLOAT>(PixelsToScale(r.left, false, false)); break;
    case 1: *p = static_cast<FLOAT>(PixelsToScale(r.top, false, true)); break;
    case 2: *p = static_cast<FLOAT>(PixelsToScale(static_cast<double>(r.right) - r.left, true, false)); break;
    default: *p = static_cast<FLOAT>(PixelsToScale(static_cast<double>(r.bottom) - r.top, true, true)); break;
    }
    return S_OK;
}

void CYorlCtrl::PutRectEdge(RECT &r, int edge, FLOAT v) {
    switch (edge) {
    case 0: {
        const LONG w = YxSatWidth(&r);
        r.left = ScaleToPixels(v, false, false);
        r.right = YxSatAdd(r.left, w);
        break;
    }
    case 1: {
        const LONG h = YxSatHeight(&r);
        r.top = ScaleToPixels(v, false, true);
        r.bottom = YxSatAdd(r.top, h);
        break;
    }
    case 2: r.right = YxSatAdd(r.left, ScaleToPixels(v, true, false)); break;
    default: r.bottom = YxSatAdd(r.top, ScaleToPixels(v, true, true)); break;
    }
}

HRESULT CYorlCtrl::RectPut(int kind, int edge, FLOAT v) {
    PutRectEdge(m_rect[kind], edge, v);
    m_mask[kind] |= 1 << edge;
    SetModified();
    MarkChanged(0x01, false);
    return S_OK;
}

#define YX_RECT_MEMBERS(N, K)                                                                                    \
    HRESULT CYorlCtrl::get_##N##Left(FLOAT *p) { return RectGet(K, 0, p); }                                    \
    HRESULT CYorlCtrl::put_##N##Left(FLOAT v) { return RectPut(K, 0, v); }                                     \
    HRESULT CYorlCtrl::get_##N##Top(FLOAT *p) { return RectGet(K, 1, p); }                                     \
    HRESULT CYorlCtrl::put_##N##Top(FLOAT v) { return RectPut(K, 1, v); }                                      \
    HRESULT CYorlCtrl::get_##N##Width(FLOAT *p) { return RectGet(K, 2, p); }                                   \
    HRESULT CYorlCtrl::put_##N##Width(FLOAT v) { return RectPut(K, 2, v); }                                    \
    HRESULT CYorlCtrl::get_##N##Height(FLOAT *p) { return RectGet(K, 3, p); }                                  \
    HRESULT CYorlCtrl::put_##N##Height(FLOAT v) { return RectPut(K, 3, v); }
YX_RECT_MEMBERS(Dst, kDst)
YX_RECT_MEMBERS(DstClip, kDstClip)
YX_RECT_MEMBERS(Src, kSrc)
YX_RECT_MEMBERS(SrcClip, kSrcClip)
#undef YX_RECT_MEMBERS

HRESULT CYorlCtrl::SetRectMethod(int kind, FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) {
    RECT rc;
    rc.left = ScaleToPixels(l, false, false);
    rc.top = ScaleToPixels(t, false, true);
    rc.right = ScaleToPixels(std::ceil(static_cast<float>(l + w)), false, false);
    rc.bottom = ScaleToPixels(std::ceil(static_cast<float>(t + h)), false, true);
    Normalise(rc);
    m_rect[kind] = rc;
    m_mask[kind] = 15;
    MarkChanged(0x01, false);
    return ReportStatus(1, false, false, r);
}

// ---- scale members ------------------------------------------------------------------------
HRESULT CYorlCtrl::get_ScaleMode(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.ScaleMode;
    return S_OK;
}
HRESULT CYorlCtrl::put_ScaleMode(SHORT v) {
    if (v < 0 || v > 7) return InvalidValue();
    st.ScaleMode = v;
    if (v != 0) RecomputeScale();
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::PutScaleValue(FLOAT *slot, FLOAT v) {
    st.ScaleMode = 0;
    *slot = v;
    SetModified();
    return S_OK;
}
#define YX_SCALE_MEMBER(N)                                                                                       \
    HRESULT CYorlCtrl::get_Scale##N(FLOAT *p) {                                                                \
        if (!p) return E_POINTER;                                                                              \
        *p = st.Scale##N;                                                                                      \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlCtrl::put_Scale##N(FLOAT v) { return PutScaleValue(&st.Scale##N, v); }
YX_SCALE_MEMBER(Left)
YX_SCALE_MEMBER(Top)
YX_SCALE_MEMBER(Width)
YX_SCALE_MEMBER(Height)
#undef YX_SCALE_MEMBER

HRESULT CYorlCtrl::get_AutoSetRects(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AutoSetRects;
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoSetRects(VARIANT_BOOL v) {
    st.AutoSetRects = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

HRESULT CYorlCtrl::get_PaintZoomFactor(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = st.PaintZoomFactor;
    return S_OK;
}
HRESULT CYorlCtrl::put_PaintZoomFactor(FLOAT v) {
    // -0.0 passes; a value that is not a number is as invalid as a negative one
    if ((std::signbit(v) && v != 0.0f) || !std::isfinite(v)) return InvalidValue();
    st.PaintSizeMode = 0;
    st.PaintZoomFactor = v;
    if (v != 100.0f) st.PaintSizeMode = 4;
    if (st.AutoSetRects)
        for (int &m : m_mask) m = 0;
    AutoRects(false, nullptr, true);
    SetModified();
    MarkChanged(0x11, false);
    return S_OK;
}

// ---- conversions ------------------------------------------------------------------------
HRESULT CYorlCtrl::ConvertPoint(bool toBitmap, FLOAT x, FLOAT y, SHORT *r) {
    const int px = ScaleToPixels(x, false, false), py = ScaleToPixels(y, false, true);
    m_convX = m_convY = 0;
    int status = CheckBitmap(false);
    if (status == 1) {
        const RECT &d = m_rect[kDst], &s = m_rect[kSrc];
        const double dw = static_cast<double>(d.right) - d.left, sw = static_cast<double>(s.right) - s.left;
        const double dh = std::fabs(static_cast<double>(d.bottom) - d.top);
        const double sh = std::fabs(static_cast<double>(s.bottom) - s.top);
        if (dw == 0 || sw == 0 || dh == 0 || sh == 0) {
            status = -13;
        } else if (toBitmap) {
            m_convX = ClampToInt(std::trunc((static_cast<double>(px) - d.left) / (dw / sw) + s.left));
            m_convY = ClampToInt(std::trunc((static_cast<double>(py) - d.top) / (dh / sh) + s.top));
        } else {
            m_convX = ClampToInt(std::trunc(dw / sw * (static_cast<double>(px) - s.left) + d.left));
            m_convY = ClampToInt(std::trunc(dh / sh * (static_cast<double>(py) - s.top) + d.top));
        }
    }
    return ReportStatus(status, false, false, r);
}
HRESULT CYorlCtrl::ClientToBitmap(FLOAT x, FLOAT y, SHORT *r) { return ConvertPoint(true, x, y, r); }
HRESULT CYorlCtrl::BitmapToClient(FLOAT x, FLOAT y, SHORT *r) { return ConvertPoint(false, x, y, r); }
HRESULT CYorlCtrl::get_ConvertX(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(PixelsToScale(m_convX, false, false));
    return S_OK;
}
HRESULT CYorlCtrl::get_ConvertY(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(PixelsToScale(m_convY, false, true));
    return S_OK;
}

// ---- mouse pointer ----------------------------------------------------------------------
HCURSOR CYorlCtrl::PointerCursor(SHORT pointer, IDispatch *icon, HCURSOR *custom) {
    LPCSTR id = nullptr;
    switch (pointer) {
    case 0:
    case 1:
    case 4: id = IDC_ARROW; break;
    case 2: id = IDC_CROSS; break;
    case 3: id = IDC_IBEAM; break;
    case 5:
    case 15: id = IDC_SIZEALL; break;
    case 6: id = IDC_SIZENESW; break;
    case 7: id = IDC_SIZENS; break;
    case 8: id = IDC_SIZENWSE; break;
    case 9: id = IDC_SIZEWE; break;
    case 10: id = IDC_UPARROW; break;
    case 11: id = IDC_WAIT; break;
    case 12: id = IDC_NO; break;
    case 13: id = IDC_APPSTARTING; break;
    case 14: id = IDC_HELP; break;
    case 99: {
        IPicture *pic = nullptr;
        if (!icon || FAILED(icon->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) return nullptr;
        OLE_HANDLE h = 0;
        SHORT type = 0;
        pic->get_Type(&type);
        pic->get_Handle(&h);
        pic->Release();
        if (type != PICTYPE_ICON || !h) return nullptr;
        if (custom && *custom) DestroyCursor(*custom);
        HCURSOR c = OleIconToCursor(nullptr, reinterpret_cast<HICON>(static_cast<uintptr_t>(h)));
        if (custom) *custom = c;
        return c;
    }
    default: return nullptr;
    }
    return LoadCursorA(nullptr, id);
}

bool CYorlCtrl::SetCursorForHit(int hit) {
    if (hit != HTCLIENT || st.MousePointer == 0 || !AmbientUserMode()) return false;
    HCURSOR c = PointerCursor(st.MousePointer, m_mouseIcon, &m_customCursor);
    if (!c) return false;
    SetCursor(c);
    return true;
}

namespace {
void ReevaluateCursor(HWND h) {
    if (!h) return;
    POINT pt{};
    GetCursorPos(&pt);
    const LRESULT hit = SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(hit, WM_MOUSEMOVE));
}
bool IsIconOrEmpty(IDispatch *v) {
    if (!v) return true;
    IPicture *pic = nullptr;
    if (FAILED(v->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) return false;
    SHORT type = PICTYPE_UNINITIALIZED;
    pic->get_Type(&type);
    pic->Release();
    return type == PICTYPE_ICON || type == PICTYPE_NONE || type == PICTYPE_UNINITIALIZED;
}
} // namespace

HRESULT CYorlCtrl::PutPicture(IDispatch **slot, IDispatch *v) {
    if (!IsIconOrEmpty(v)) return InvalidValue();
    if (v) v->AddRef();
    if (*slot) (*slot)->Release();
    *slot = v;
    SetModified();
    return S_OK;
}

HRESULT CYorlCtrl::get_MousePointer(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.MousePointer;
    return S_OK;
}
HRESULT CYorlCtrl::put_MousePointer(SHORT v) {
    if ((v < 0 || v > 15) && v != 99) return InvalidValue();
    st.MousePointer = v;
    SetModified();
    ReevaluateCursor(Window());
    return S_OK;
}
HRESULT CYorlCtrl::get_MouseIcon(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_mouseIcon;
    if (*p) (*p)->AddRef();
    return S_OK;
}
HRESULT CYorlCtrl::put_MouseIcon(IDispatch *v) {
    const HRESULT hr = PutPicture(&m_mouseIcon, v);
    if (SUCCEEDED(hr)) ReevaluateCursor(Window());
    return hr;
}

} // namespace yxocx
