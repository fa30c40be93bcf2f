// The rubber band, panning by dragging, zooming onto a rectangle and the
// screen zoom with its overlay window over the whole screen.
#include "interact.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace yxocx {
namespace {

constexpr char kOverlayClass[] = "ocx_capture";
constexpr UINT_PTR kZoomTimer = 3;

HINSTANCE OwnModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&OwnModule)); }

HCURSOR ZoomCursor(bool in) {
    HCURSOR c = LoadCursorA(OwnModule(), MAKEINTRESOURCEA(in ? 203 : 204));
    return c ? c : LoadCursorA(nullptr, in ? IDC_CROSS : IDC_UPARROW);
}

LRESULT CALLBACK OverlayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto *ctl = reinterpret_cast<CYorlCtrl *>(GetWindowLongPtrA(hwnd, 0));
    switch (msg) {
    case WM_KEYDOWN:
        if (ctl) ctl->OverlayKey(wp);
        break;
    case WM_MOUSEMOVE:
        if (ctl) ctl->OverlayMouseMove();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_CAPTURECHANGED:
        if (ctl) ctl->EndZoomIn();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

} // namespace

// ---- the rubber band --------------------------------------------------------------------
void CYorlCtrl::DrawRubberBand(HDC hdc, const RECT *clip) { m_mark.DrawRubberBand(hdc, clip); }
void CYorlCtrl::DrawRubberBandOnClient() { m_mark.DrawRubberBandOnClient(); }

HRESULT CYorlCtrl::get_RubberBandVisible(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_mark.rubberVisible;
    return S_OK;
}
HRESULT CYorlCtrl::put_RubberBandVisible(VARIANT_BOOL v) {
    DrawRubberBandOnClient();
    m_mark.rubberVisible = v ? VARIANT_TRUE : VARIANT_FALSE;
    DrawRubberBandOnClient();
    return S_OK;
}

HRESULT CYorlCtrl::RubberPut(int edge, FLOAT v) {
    m_mark.PutRubberEdge(edge, v);
    return S_OK;
}

#define YX_RUBBER(N, E)                                                                                         \
    HRESULT CYorlCtrl::get_RubberBand##N(FLOAT *p) {                                                           \
        if (!p) return E_POINTER;                                                                              \
        *p = 0;                                                                                                \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                                 \
        *p = static_cast<FLOAT>(m_mark.RubberEdge(E));                                                         \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlCtrl::put_RubberBand##N(FLOAT v) { return RubberPut(E, v); }
YX_RUBBER(Left, 0)
YX_RUBBER(Top, 1)
YX_RUBBER(Width, 2)
YX_RUBBER(Height, 3)
#undef YX_RUBBER

HRESULT CYorlCtrl::SetRubberBandRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) {
    m_mark.SetRubber(ScaledRect(l, t, w, h));
    if (r) *r = 0;
    return S_OK;
}

HRESULT CYorlCtrl::get_AutoRubberBand(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_mark.autoRubber;
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoRubberBand(VARIANT_BOOL v) {
    m_mark.mode = 0;
    m_mark.autoRubber = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ---- panning --------------------------------------------------------------------------------
HRESULT CYorlCtrl::get_AutoPan(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AutoPan;
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoPan(VARIANT_BOOL v) {
    const HRESULT hr = PutAutoPan(v);
    if (SUCCEEDED(hr) && !v && Ix().panning) {
        Ix().panning = false;
        if (Window() && GetCapture() == Window()) ReleaseCapture();
    }
    return hr;
}

HRESULT CYorlCtrl::get_EnableZoomInRect(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableZoomInRect;
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableZoomInRect(VARIANT_BOOL v) {
    st.EnableZoomInRect = v ? VARIANT_TRUE : VARIANT_FALSE;
    if (v) SetModified();
    return S_OK;
}

// ---- zooming onto a rectangle -------------------------------------------------------------------
HRESULT CYorlCtrl::ZoomToRect(FLOAT l, FLOAT t, FLOAT fw, FLOAT fh, SHORT *r) {
    const int status = m_core.ZoomToRect(ScaledRect(l, t, fw, fh));
    if (status == 1) MarkChanged(0x01, false);
    return ReportStatus(status, false, false, r);
}

// ---- the screen zoom ---------------------------------------------------------------------------
HRESULT CYorlCtrl::ZoomIn(SHORT *r) {
    Interact &x = Ix();
    if (x.overlay) EndZoomIn();
    const HINSTANCE mod = OwnModule();
    UnregisterClassA(kOverlayClass, mod);
    WNDCLASSA wc{};
    wc.lpfnWndProc = OverlayProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = mod;
    wc.lpszClassName = kOverlayClass;
    RegisterClassA(&wc);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    HWND ov = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TRANSPARENT, kOverlayClass, "", WS_POPUP, 0, 0, sw, sh, Window(),
                              nullptr, mod, nullptr);
    if (!ov) return ReportStatus(-1, false, false, r);
    SetWindowLongPtrA(ov, 0, reinterpret_cast<LONG_PTR>(this));
    x.overlay = ov;
    x.capture = RECT{0, 0, 0, 0};
    x.savedAutoScroll = st.AutoScroll, x.savedAutoRepaint = st.AutoRepaint, x.savedBackErase = st.BackErase;
    x.savedPaintEffect = st.PaintEffect, x.savedMaxPasses = st.PaintMaxPasses;
    st.AutoScroll = VARIANT_FALSE, st.AutoRepaint = VARIANT_FALSE, st.BackErase = VARIANT_FALSE;
    st.PaintEffect = 1000, st.PaintMaxPasses = 1;
    st.AutoRepaint = VARIANT_TRUE;
    x.savedCursor = SetCursor(ZoomCursor(st.PaintZoomFactor >= 100));
    ShowWindow(ov, SW_SHOWNA);
    SetCapture(ov);
    x.firstCapturePending = true;
    if (Window()) SetTimer(Window(), kZoomTimer, 200, nullptr);
    return ReportStatus(1, false, false, r);
}

void CYorlCtrl::DrawCaptureOutline() {
    Interact &x = Ix();
    if (!x.overlay || !st.EnableZoomInRect || IsRectEmpty(&x.capture)) return;
    RECT r = x.capture;
    InflateRect(&r, 1, 1);
    HDC dc = GetDC(x.overlay);
    if (!dc) return;
    const int rop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ b = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ p = SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, p);
    SelectObject(dc, b);
    SetROP2(dc, rop);
    ReleaseDC(x.overlay, dc);
}

void CYorlCtrl::CaptureAt(POINT p, bool first) {
    Interact &x = Ix();
    DrawCaptureOutline();
    if (CheckBitmap(true) != 1) return;
    if (first) EmptyBitmap();
    const int f = FrameWidth();
    const SIZE c = ClientSizeWithBars();
    const double zoom = st.PaintZoomFactor > 0 ? st.PaintZoomFactor : 100.0;
    const double w = (c.cx - 2 * f) * 100.0 / zoom, h = (c.cy - 2 * f) * 100.0 / zoom;
    RECT rc{p.x, p.y, static_cast<LONG>(std::ceil(p.x + w)), static_cast<LONG>(std::ceil(p.y + h))};
    OffsetRect(&rc, (rc.left - rc.right) / 2, (rc.top - rc.bottom) / 2);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&rc, &rc, &screen);
    if (rc.right <= rc.left) rc.right = rc.left + 1;
    if (rc.bottom <= rc.top) rc.bottom = rc.top + 1;
    x.capture = rc;
    DrawCaptureOutline();
    HDC sdc = GetDC(nullptr);
    struct_YORL_Bitmap shot{};
    const int status = Y_ScreenCaptureBitmap(sdc, &shot, &rc);
    ReleaseDC(nullptr, sdc);
    if (status != 1) {
        char text[160];
        std::snprintf(text, sizeof text, "Error capturing: (x,y) = (%d,%d)\nrcCapture = (%d,%d,%d,%d)", static_cast<int>(p.x),
                      static_cast<int>(p.y), static_cast<int>(rc.left), static_cast<int>(rc.top), static_cast<int>(rc.right),
                      static_cast<int>(rc.bottom));
        OutputDebugStringA(text);
        return;
    }
    if (first) {
        Y_FreeBitmap(m_bitmap);
        *m_bitmap = shot;
        AfterNewBitmap(false);
    } else {
        // the shown record belongs to the list: its image is replaced in place
        Y_FreeBitmap(m_bitmap);
        *m_bitmap = shot;
        Sync();
        AutoRects(false, nullptr, true);
        MarkChanged(0x03, false);
    }
}

void CYorlCtrl::OverlayMouseMove() {
    Interact &x = Ix();
    if (x.firstCapturePending) return;
    POINT p{};
    GetCursorPos(&p);
    CaptureAt(p, false);
}

void CYorlCtrl::OverlayKey(WPARAM vk) {
    Interact &x = Ix();
    if (vk == VK_ESCAPE) {
        EndZoomIn();
        return;
    }
    const float old = st.PaintZoomFactor;
    float z = old;
    if (vk == 0x21 || vk == 0x6B) z = old * 2;
    else if (vk == 0x22 || vk == 0x6D) z = std::max(1.5625f, old / 2);
    else return;
    if (!x.overlay) return;
    st.AutoRepaint = VARIANT_FALSE;
    put_PaintZoomFactor(z);
    POINT p{};
    GetCursorPos(&p);
    CaptureAt(p, false);
    st.AutoRepaint = VARIANT_TRUE;
    if ((old >= 100) != (st.PaintZoomFactor >= 100)) SetCursor(ZoomCursor(st.PaintZoomFactor >= 100));
}

void CYorlCtrl::EndZoomIn() {
    Interact &x = Ix();
    if (!x.overlay || x.zoomEnding) return;
    x.zoomEnding = true;
    HWND ov = x.overlay;
    x.overlay = nullptr;
    if (Window()) KillTimer(Window(), kZoomTimer);
    ReleaseCapture();
    DestroyWindow(ov);
    st.AutoScroll = x.savedAutoScroll, st.AutoRepaint = x.savedAutoRepaint, st.BackErase = x.savedBackErase;
    st.PaintEffect = x.savedPaintEffect, st.PaintMaxPasses = x.savedMaxPasses;
    SetCursor(x.savedCursor);
    x.zoomEnding = false;
    const LONG zx = static_cast<LONG>(PixelsToScale(x.capture.left, false, false));
    const LONG zy = static_cast<LONG>(PixelsToScale(x.capture.top, false, true));
    if (!EventsFrozen()) _DYorlEventsFire::ZoomInDone(Events(), zx, zy);
}

} // namespace yxocx
