// The screen zoom's window, captures and keys.
#include "screenzoom.h"

#include <algorithm>
#include <cmath>

extern "C" YX_EXPORT LRESULT CALLBACK CaptureWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

namespace yxview {
namespace {

constexpr char kCaptureClass[] = "ocx_capture";
constexpr WPARAM kKeyAdd = 0x6B, kKeySubtract = 0x6D; // the keypad's + and -

HINSTANCE OwnModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&OwnModule)); }

} // namespace

RECT CaptureRect(POINT p, SIZE view, double factor, SIZE screen) {
    double w = view.cx * 100.0 / factor, h = view.cy * 100.0 / factor;
    // a factor of 0 takes the whole screen
    if (!std::isfinite(w) || !std::isfinite(h)) return RECT{0, 0, std::max<LONG>(1, screen.cx), std::max<LONG>(1, screen.cy)};
    // beyond four screens the centred rectangle covers the screen anyway: the edges stay in range
    w = std::clamp(w, 0.0, 4.0 * screen.cx);
    h = std::clamp(h, 0.0, 4.0 * screen.cy);
    RECT rc{p.x, p.y, static_cast<LONG>(std::ceil(p.x + w)), static_cast<LONG>(std::ceil(p.y + h))};
    OffsetRect(&rc, (rc.left - rc.right) / 2, (rc.top - rc.bottom) / 2);
    const RECT all{0, 0, screen.cx, screen.cy};
    IntersectRect(&rc, &rc, &all);
    if (rc.right <= rc.left) rc.right = rc.left + 1;
    if (rc.bottom <= rc.top) rc.bottom = rc.top + 1;
    return rc;
}

ScreenZoom::~ScreenZoom() {
    if (HWND w = m_window) {
        m_window = nullptr;
        SetWindowLongPtrA(w, 0, 0);
        DestroyWindow(w);
    }
}

int ScreenZoom::Start() {
    if (m_window) End();
    const HINSTANCE mod = OwnModule();
    UnregisterClassA(kCaptureClass, mod);
    WNDCLASSA wc{};
    wc.lpfnWndProc = CaptureWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = mod;
    wc.lpszClassName = kCaptureClass;
    RegisterClassA(&wc);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TRANSPARENT, kCaptureClass, kCaptureClass, WS_POPUP, 0, 0, sw, sh,
                             m_core.Host().ViewWindow(), nullptr, mod, nullptr);
    if (!w) return -1;
    SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(this));
    m_window = w;
    capture = RECT{0, 0, 0, 0};
    m_host.ZoomStarted();
    m_savedCursor = SetCursor(m_host.ZoomCursor(m_host.ZoomFactor() >= 100));
    ShowWindow(w, SW_SHOWNA);
    SetCapture(w);
    m_waiting = true;
    if (HWND v = m_core.Host().ViewWindow()) SetTimer(v, kTimer, 200, nullptr);
    return 1;
}

void ScreenZoom::End() {
    if (!m_window || m_ending) return;
    m_ending = true;
    HWND w = m_window;
    m_window = nullptr;
    if (HWND v = m_core.Host().ViewWindow()) KillTimer(v, kTimer);
    ReleaseCapture();
    DestroyWindow(w);
    SetCursor(m_savedCursor);
    m_ending = false;
    m_host.ZoomEnded(static_cast<LONG>(m_core.PixelsToScale(capture.left, false, false)),
                     static_cast<LONG>(m_core.PixelsToScale(capture.top, false, true)));
}

void ScreenZoom::Tick() {
    if (HWND v = m_core.Host().ViewWindow()) KillTimer(v, kTimer);
    if (m_window) {
        POINT p{};
        GetCursorPos(&p);
        CaptureAt(p, true);
    }
    m_waiting = false;
}

void ScreenZoom::MouseMove() {
    if (m_waiting) return;
    POINT p{};
    GetCursorPos(&p);
    CaptureAt(p, false);
}

void ScreenZoom::Key(WPARAM vk) {
    if (vk == VK_ESCAPE) {
        End();
        return;
    }
    const float old = m_host.ZoomFactor();
    float z = old;
    if (vk == VK_PRIOR || vk == kKeyAdd) z = old * 2;
    else if (vk == VK_NEXT || vk == kKeySubtract) z = std::max(1.5625f, old / 2);
    else return;
    if (!m_window) return;
    m_host.ZoomAutoRepaint(false);
    m_host.ZoomSetFactor(z);
    POINT p{};
    GetCursorPos(&p);
    CaptureAt(p, false);
    m_host.ZoomAutoRepaint(true);
    if ((old >= 100) != (m_host.ZoomFactor() >= 100)) SetCursor(m_host.ZoomCursor(m_host.ZoomFactor() >= 100));
}

void ScreenZoom::DrawOutline() {
    if (!m_window || !m_host.ZoomOutlined() || IsRectEmpty(&capture)) return;
    RECT r = capture;
    InflateRect(&r, 1, 1);
    HDC dc = GetDC(m_window);
    if (!dc) return;
    const int rop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ b = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ p = SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, p);
    SelectObject(dc, b);
    SetROP2(dc, rop);
    ReleaseDC(m_window, dc);
}

void ScreenZoom::CaptureAt(POINT p, bool first) {
    DrawOutline();
    if (!m_host.ZoomMayCapture(first)) return;
    const int f = m_core.frameWidth;
    const SIZE c = m_core.ClientSizeWithBars();
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    capture = CaptureRect(p, SIZE{c.cx - 2 * f, c.cy - 2 * f}, m_host.ZoomCaptureFactor(), screen);
    DrawOutline();
    HDC sdc = GetDC(nullptr);
    struct_YORL_Bitmap shot{};
    const int status = Y_ScreenCaptureBitmap(sdc, &shot, &capture);
    ReleaseDC(nullptr, sdc);
    m_host.ZoomTake(shot, status, first);
}

} // namespace yxview

// The capture window's procedure (its window long 0 holds the zoom); every
// message also goes to the default procedure.
LRESULT CALLBACK CaptureWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto *zoom = reinterpret_cast<yxview::ScreenZoom *>(GetWindowLongPtrA(hwnd, 0));
    switch (msg) {
    case WM_KEYDOWN:
        if (zoom) zoom->Key(wp);
        break;
    case WM_MOUSEMOVE:
        if (zoom) zoom->MouseMove();
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_CAPTURECHANGED:
        if (zoom) zoom->End();
        break;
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
