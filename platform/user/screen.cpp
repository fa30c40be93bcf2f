// The virtual screen as a person would see it: what was drawn on the screen
// DC (the wallpaper) with the shown top-level windows over it, in z-order.
// Copies and pixels read from the screen DC see it so; drawing on the screen
// DC still draws on the wallpaper. Also the desktop window, hit-testing and
// PaintDesktop.
#include "../gdi/gdi.h"
#include "../gdi/rows.h"
#include "../present/present.h"
#include "user.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace yx::plat {
namespace {

constexpr char kDesktopClass[] = "#32769";
std::atomic<HWND> g_desktop{nullptr};
// PaintDesktop's copy reads the wallpaper alone
thread_local bool t_wallpaperOnly = false;

RECT MeetRect(const RECT &a, const RECT &b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
    return r;
}

bool Within(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

uint32_t Rgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// The picture of the screen a thread reads from, kept between reads so that
// its pages stay mapped (a full-screen copy would touch fresh memory each
// time); its format follows the wallpaper's.
std::shared_ptr<Bitmap> Canvas(const Bitmap &paper) {
    thread_local std::shared_ptr<Bitmap> kept;
    if (!kept || kept.use_count() > 1 || kept->width != paper.width || kept->height != paper.height ||
        kept->bits != paper.bits || kept->stride != paper.stride) {
        auto bm = std::make_shared<Bitmap>();
        bm->width = paper.width, bm->height = paper.height, bm->bits = paper.bits;
        bm->topDown = true;
        bm->stride = paper.stride;
        bm->owned.resize(static_cast<size_t>(paper.stride) * paper.height);
        bm->pixels = bm->owned.data();
        kept = std::move(bm);
    }
    std::memcpy(kept->masks, paper.masks, sizeof kept->masks);
    kept->colors = paper.colors;
    return kept;
}

} // namespace

// The screen as seen inside r (device pixels of the wallpaper): null where
// no window lies, the wallpaper itself being the answer then.
std::shared_ptr<Bitmap> ShownScreen(const Bitmap &paper, const RECT &want) {
    const RECT r = MeetRect(want, RECT{0, 0, paper.width, paper.height});
    if (r.right <= r.left || paper.bits < 8 || t_wallpaperOnly) return nullptr;
    std::vector<HWND> tops = ShownTopLevel(r);
    // a transparent window that paints nothing shows what lies below it
    // (zoom and drag windows over the whole screen)
    tops.erase(std::remove_if(tops.begin(), tops.end(),
                              [](HWND h) {
                                  const std::shared_ptr<Window> w = GetWindow(h);
                                  return !w || (w->exStyle & WS_EX_TRANSPARENT);
                              }),
               tops.end());
    if (tops.empty()) return nullptr;
    std::shared_ptr<Bitmap> out = Canvas(paper);
    const size_t bpp = static_cast<size_t>(paper.bits) / 8, span = bpp * static_cast<size_t>(r.right - r.left);
    for (int y = r.top; y < r.bottom; ++y) std::memcpy(RowOf(*out, y) + bpp * r.left, RowOf(paper, y) + bpp * r.left, span);
    if (paper.bits == 32 && paper.masks[0] == 0xFF0000 && paper.masks[1] == 0xFF00 && paper.masks[2] == 0xFF &&
        paper.stride == static_cast<uint32_t>(paper.width) * 4) {
        // the presenter's own pixel format: the windows straight onto it
        ComposeTopLevel(reinterpret_cast<uint32_t *>(out->pixels), out->width, out->height, POINT{0, 0}, r, tops);
        return out;
    }
    // other depths: the windows' box composed at 32 bits, then the windows'
    // parts stored through the wallpaper's format
    std::vector<RECT> parts;
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (HWND t : tops) {
        RECT wr{};
        if (!GetWindowRect(t, &wr)) continue;
        const RECT part = MeetRect(wr, r);
        if (part.right <= part.left) continue;
        parts.push_back(part);
        box = RECT{std::min(box.left, part.left), std::min(box.top, part.top), std::max(box.right, part.right),
                   std::max(box.bottom, part.bottom)};
    }
    if (parts.empty()) return out;
    const int w = box.right - box.left, h = box.bottom - box.top;
    // kept, as the picture is: fresh pages cost more than the pixels
    thread_local std::vector<uint32_t> px;
    if (px.size() < static_cast<size_t>(w) * h) px.resize(static_cast<size_t>(w) * h);
    const bool rgb24 = paper.bits == 24;
    for (int y = 0; y < h; ++y) {
        uint32_t *to = px.data() + static_cast<size_t>(y) * w;
        if (rgb24) {
            const uint8_t *from = RowOf(paper, box.top + y) + 3 * static_cast<size_t>(box.left);
            for (int x = 0; x < w; ++x, from += 3) to[x] = uint32_t{from[2]} << 16 | uint32_t{from[1]} << 8 | from[0];
        } else {
            for (int x = 0; x < w; ++x) to[x] = Rgb(paper.Read(box.left + x, box.top + y));
        }
    }
    ComposeTopLevel(px.data(), w, h, POINT{box.left, box.top}, RECT{0, 0, w, h}, tops);
    for (const RECT &part : parts)
        for (int y = part.top; y < part.bottom; ++y) {
            const uint32_t *from = px.data() + static_cast<size_t>(y - box.top) * w + (part.left - box.left);
            if (rgb24) {
                uint8_t *to = RowOf(*out, y) + 3 * static_cast<size_t>(part.left);
                for (int x = part.left; x < part.right; ++x, to += 3, ++from)
                    to[0] = static_cast<uint8_t>(*from), to[1] = static_cast<uint8_t>(*from >> 8),
                    to[2] = static_cast<uint8_t>(*from >> 16);
            } else {
                for (int x = part.left; x < part.right; ++x, ++from)
                    out->WriteRaw(x, y, out->ToRaw(RGB(*from >> 16 & 0xFF, *from >> 8 & 0xFF, *from & 0xFF)));
            }
        }
    return out;
}

bool IsDesktopWindow(HWND h) { return h && h == g_desktop.load(std::memory_order_relaxed); }

} // namespace yx::plat

using namespace yx::plat;

// The desktop is a hidden window of the screen's size at the bottom of the
// z-order: it never covers the windows it stands behind.
YXPLAT_API HWND GetDesktopWindow(void) {
    static std::mutex mu;
    static HWND desktop = nullptr;
    std::lock_guard<std::mutex> lock(mu);
    if (!desktop || !IsWindow(desktop)) {
        static const ATOM atom = [] {
            WNDCLASSA wc{};
            wc.style = CS_GLOBALCLASS;
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = PlatformModule();
            wc.lpszClassName = kDesktopClass;
            return RegisterClassA(&wc);
        }();
        if (!atom) return nullptr;
        desktop = CreateWindowExA(0, kDesktopClass, "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1, 1, nullptr, nullptr,
                                  PlatformModule(), nullptr);
        if (!desktop) return nullptr;
        g_desktop = desktop;
    }
    HDC s = GetDC(nullptr);
    const int w = GetDeviceCaps(s, HORZRES), h = GetDeviceCaps(s, VERTRES);
    ReleaseDC(nullptr, s);
    RECT r{};
    GetWindowRect(desktop, &r);
    if (r.left || r.top || r.right != w || r.bottom != h)
        SetWindowPos(desktop, HWND_BOTTOM, 0, 0, w, h, SWP_NOACTIVATE);
    return desktop;
}

// The DC of the whole window: the screen's for the desktop (and null); a
// window without a frame draws on its client surface. The frames of other
// windows have no surface to draw on.
YXPLAT_API HDC GetWindowDC(HWND hWnd) {
    if (!hWnd || IsDesktopWindow(hWnd)) return GetDC(hWnd);
    RECT w{}, c{};
    if (!GetWindowRect(hWnd, &w) || !GetClientRect(hWnd, &c)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    POINT o{0, 0};
    ClientToScreen(hWnd, &o);
    if (o.x != w.left || o.y != w.top || c.right != w.right - w.left || c.bottom != w.bottom - w.top) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return GetDC(hWnd);
}

// The deepest shown window at a screen point: top-level windows in z-order,
// then down through visible, enabled children; the desktop over nothing.
YXPLAT_API HWND WindowFromPoint(POINT pt) {
    const std::vector<HWND> tops = ShownTopLevel(RECT{pt.x, pt.y, pt.x + 1, pt.y + 1});
    if (tops.empty()) return GetDesktopWindow();
    HWND h = tops.front();
    for (int depth = 0; depth < 64; ++depth) {
        HWND next = nullptr;
        for (HWND c = GetWindow(h, GW_CHILD); c && !next; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT cr{};
            if (IsWindowVisible(c) && IsWindowEnabled(c) && GetWindowRect(c, &cr) && Within(cr, pt)) next = c;
        }
        if (!next) break;
        h = next;
    }
    return h;
}

// The wallpaper alone, with the DC's (0, 0) at the screen's for a window's
// DC, at the screen's origin otherwise.
YXPLAT_API BOOL PaintDesktop(HDC hDC) {
    std::shared_ptr<Dc> dst = GetSurfaceDc(hDC);
    if (!dst) return FALSE;
    POINT o{0, 0};
    if (dst->dcKind == DcKind::Window && dst->hwnd) ClientToScreen(dst->hwnd, &o);
    HDC s = GetDC(nullptr);
    t_wallpaperOnly = true;
    const BOOL ok = BitBlt(hDC, -o.x, -o.y, GetDeviceCaps(s, HORZRES), GetDeviceCaps(s, VERTRES), s, 0, 0, SRCCOPY);
    t_wallpaperOnly = false;
    ReleaseDC(nullptr, s);
    return ok;
}
