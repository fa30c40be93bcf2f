// Mouse and keyboard state without hardware: capture, focus, the active
// window, cursors (stock, made, and registered by modules under resource
// names), the cursor position and show count, and the test hooks that inject
// mouse messages and pump a thread's messages and paints.
#include "user.h"
#include "../present/present.h"
#include "../gdi/gdi.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace yx::plat {

// Cursors (and icons, icon.cpp) take tag 0, which no other table uses.
HandleTable<Cursor> &Cursors() {
    static auto *t = new HandleTable<Cursor>(static_cast<HandleTag>(0));
    return *t;
}

std::string ResourceKey(LPCSTR name) {
    // A pointer value below 0x10000 is a number, not a string: 5 becomes "#5", the same key as the
    // text "#5". It must be tested before the value is read as a string.
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string k(name);
    // The cast to unsigned char matters, since toupper is undefined for negative values other than
    // EOF.
    for (char &c : k) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return k;
}

namespace {

// One state for the whole process; only leave is kept per thread. mu is not recursive, and window
// procedures call back into functions that take it, so messages are sent after it is released.
struct InputState {
    std::mutex mu;
    HWND capture = nullptr, focus = nullptr, active = nullptr;
    HCURSOR cursor = nullptr;
    int showCount = 0;
    POINT pos{0, 0};
    bool clipped = false;
    RECT clip{0, 0, 0, 0}; // while clipped: the cursor stays inside (right and bottom outside)
    std::map<DWORD, HWND> leave;                                     // TME_LEAVE: one window per thread
    std::map<uintptr_t, HCURSOR> stock;                              // by IDC_ value
    std::map<std::pair<HINSTANCE, std::string>, HCURSOR> resources; // module cursors
};
InputState &In() {
    static auto *s = new InputState;
    return *s;
}

bool IsStockCursorId(uintptr_t id) {
    // The ids are not one range: 32517 to 32639 and 32647 are refused.
    switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32516: case 32640: case 32641: case 32642: case 32643:
    case 32644: case 32645: case 32646: case 32648: case 32649: case 32650: case 32651: return true;
    default: return false;
    }
}

HCURSOR InsertCursor(std::shared_ptr<Cursor> c) {
    return reinterpret_cast<HCURSOR>(Cursors().Insert(std::move(c)));
}

// x goes in the low word and y in the high one. Cutting each to 16 bits first keeps a negative x
// out of y's half: (-1, 5) becomes 0x0005FFFF.
LPARAM PackPoint(int x, int y) {
    return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

bool IsPaletteScreen() {
    HDC dc = GetDC(nullptr);
    const bool pal = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, dc);
    return pal;
}

// The calling thread's windows in creation order.
std::vector<std::pair<uint64_t, HWND>> ThreadWindows() {
    std::vector<std::pair<uint64_t, HWND>> out;
    const DWORD tid = GetCurrentThreadId();
    // Works on a snapshot, so a window may be gone by the time a caller reaches it; callers check
    // each handle again.
    for (const auto &kv : WindowTable().Snapshot())
        if (kv.second->tid == tid && !kv.second->destroying)
            out.emplace_back(kv.second->serial, reinterpret_cast<HWND>(kv.first));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Clears the handle from every place that names a window, so none keeps pointing at a dead one. No
// message is sent for the lost capture, focus or activation.
void ForgetWindowInput(HWND h) {
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.capture == h) s.capture = nullptr;
    if (s.focus == h) s.focus = nullptr;
    if (s.active == h) s.active = nullptr;
    for (auto it = s.leave.begin(); it != s.leave.end();)
        it = it->second == h ? s.leave.erase(it) : std::next(it);
}

namespace {
bool InClient(HWND h, POINT screen) {
    RECT c{};
    if (!IsWindowVisible(h) || !GetClientRect(h, &c) || !ScreenToClient(h, &screen)) return false;
    // Right and bottom are outside: a client area 100 wide takes x from 0 to 99. The point was
    // passed by value, so the caller's stays in screen coordinates.
    return screen.x >= 0 && screen.y >= 0 && screen.x < c.right && screen.y < c.bottom;
}

// Tracked windows for which pred says the pointer has left: each gets its
// WM_MOUSELEAVE, and is tracked no more.
template <class Left> void PostLeaves(Left left) {
    // The windows are copied out under the lock and judged without it, because the predicate calls
    // window functions that may need the lock themselves.
    std::vector<HWND> gone;
    {
        InputState &s = In();
        std::lock_guard<std::mutex> lock(s.mu);
        for (const auto &kv : s.leave) gone.push_back(kv.second);
    }
    for (HWND h : gone) {
        // A window that no longer exists skips the predicate and is simply dropped from tracking.
        if (IsWindow(h) && !left(h)) continue;
        {
            // Untracked before the message is posted, so a procedure that answers by asking for
            // tracking again does not have its new request erased.
            InputState &s = In();
            std::lock_guard<std::mutex> lock(s.mu);
            for (auto it = s.leave.begin(); it != s.leave.end();)
                it = it->second == h ? s.leave.erase(it) : std::next(it);
        }
        if (IsWindow(h)) PostMessageA(h, WM_MOUSELEAVE, 0, 0);
    }
}
} // namespace

// A mouse message for window h at a screen point: a tracked window the
// pointer is no longer over (another window, one of its children, outside
// its client area) hears that it left.
void TrackPointer(HWND h, POINT screen) {
    // With h null every tracked window counts as left, wherever the point is.
    PostLeaves([&](HWND t) { return t != h || !InClient(t, screen); });
}

void PointerLeftTop(HWND top) {
    PostLeaves([&](HWND t) {
        HWND up = t;
        // Climbing stops at the first window without WS_CHILD, because GetParent on a popup
        // returns its owner, which is another top-level window. The count ends the walk after 64
        // levels.
        for (int depth = 0; depth < 64 && (GetWindowLongPtrA(up, GWL_STYLE) & WS_CHILD) && GetParent(up); ++depth)
            up = GetParent(up);
        return up == top;
    });
}

void BroadcastPaletteChanged(HWND hwndFrom) {
    for (const auto &kv : ThreadWindows()) {
        // Looked up again for each window, as the handler of an earlier one may have destroyed it.
        // Children are passed over, and so are windows of other threads.
        std::shared_ptr<Window> w = GetWindow(kv.second);
        if (w && !(w->style & WS_CHILD))
            SendMessageA(kv.second, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hwndFrom), 0);
    }
}

LRESULT DefHitTest(HWND h, int x, int y) {
    RECT wr;
    if (!GetWindowRect(h, &wr)) return HTNOWHERE;
    // Right and bottom belong to the neighbour, so two windows side by side never both claim a
    // point.
    if (x < wr.left || y < wr.top || x >= wr.right || y >= wr.bottom) return HTNOWHERE;
    POINT p{x, y};
    ScreenToClient(h, &p);
    RECT cr;
    GetClientRect(h, &cr);
    if (p.x >= 0 && p.y >= 0 && p.x < cr.right && p.y < cr.bottom) return HTCLIENT;
    std::shared_ptr<Window> w = GetWindow(h);
    if (w && (w->style & WS_THICKFRAME)) {
        // the sizing border; its corners reach twice the border along each edge
        const int b = FrameBorder(w->style), corner = 2 * b;
        const bool left = x < wr.left + b, right = x >= wr.right - b;
        const bool top = y < wr.top + b, bottom = y >= wr.bottom - b;
        const bool nearLeft = x < wr.left + corner, nearRight = x >= wr.right - corner;
        const bool nearTop = y < wr.top + corner, nearBottom = y >= wr.bottom - corner;
        // Corners are tested before edges; the other way round, the plain edge tests would take
        // every corner point.
        if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    // The menu bar is the strip right above the client area: with a height of 20, p.y from -20 to
    // -1. It comes before the caption test, which would match those points too.
    if (w && p.y < 0 && p.y >= -MenuBarHeight(*w) && p.x >= 0 && x < wr.right - FrameBorder(w->style)) return HTMENU;
    if (w && p.y < 0 && y >= wr.top + FrameBorder(w->style)) return HTCAPTION;
    return HTBORDER;
}

// The class cursor over the client area, the arrow elsewhere.
LRESULT DefSetCursor(HWND h, int hit) {
    std::shared_ptr<Window> w = GetWindow(h);
    if (!w) return FALSE;
    if (hit == HTCLIENT) {
        if (w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        // No class cursor: the current one stays, and FALSE tells the caller that nothing was set.
        return FALSE;
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return TRUE;
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HWND SetCapture(HWND hWnd) {
    if (!IsWindow(hWnd)) return nullptr;
    HWND prev;
    {
        InputState &s = In();
        std::lock_guard<std::mutex> lock(s.mu);
        // Swapped under the lock, with the message sent afterwards, so a handler that calls
        // GetCapture already sees the new window.
        prev = s.capture;
        s.capture = hWnd;
    }
    // A window that captures again while it holds the capture is not told that it lost it.
    if (prev && prev != hWnd && IsWindow(prev))
        SendMessageA(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    PresentWake(); // the pointer grab follows the capture
    return prev;
}

YXPLAT_API BOOL ReleaseCapture(void) {
    HWND prev;
    {
        InputState &s = In();
        std::lock_guard<std::mutex> lock(s.mu);
        prev = s.capture;
        s.capture = nullptr;
    }
    if (prev && IsWindow(prev)) SendMessageA(prev, WM_CAPTURECHANGED, 0, 0);
    PresentWake();
    // TRUE even when no window held the capture.
    return TRUE;
}

YXPLAT_API HWND GetCapture(void) {
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.capture;
}

// WM_KILLFOCUS to the window losing the focus (wParam: the one gaining it),
// then WM_SETFOCUS to the new one.
YXPLAT_API HWND SetFocus(HWND hWnd) {
    // Null is a valid argument and takes the focus away from every window. A null result can mean
    // a bad handle or that nothing had the focus.
    if (hWnd && !IsWindow(hWnd)) return nullptr;
    HWND prev;
    {
        InputState &s = In();
        std::lock_guard<std::mutex> lock(s.mu);
        prev = s.focus;
        // Focusing the same window again sends no messages, which also stops a WM_SETFOCUS handler
        // that calls SetFocus on itself from looping.
        if (prev == hWnd) return prev;
        // Stored before either message goes out, so GetFocus inside WM_KILLFOCUS already returns
        // the new window.
        s.focus = hWnd;
    }
    if (prev && IsWindow(prev)) SendMessageA(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // Checked again because the WM_KILLFOCUS handler may have destroyed the window.
    if (hWnd && IsWindow(hWnd)) SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
    return prev;
}

YXPLAT_API HWND GetFocus(void) {
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.focus;
}

// A window made active on a palette screen is asked to realise its palette
// (WM_QUERYNEWPALETTE).
YXPLAT_API HWND SetActiveWindow(HWND hWnd) {
    if (hWnd && !IsWindow(hWnd)) return nullptr;
    HWND prev;
    {
        InputState &s = In();
        std::lock_guard<std::mutex> lock(s.mu);
        prev = s.active;
        s.active = hWnd;
    }
    // Passing null clears the active window without a message to the old one, and activating the
    // same window again is silent too.
    if (hWnd && prev != hWnd) {
        if (prev && IsWindow(prev)) SendMessageA(prev, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hWnd));
        if (IsPaletteScreen()) SendMessageA(hWnd, WM_QUERYNEWPALETTE, 0, 0);
        SendMessageA(hWnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(prev));
    }
    return prev;
}

YXPLAT_API HWND GetActiveWindow(void) {
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.active;
}

YXPLAT_API BOOL SetForegroundWindow(HWND hWnd) {
    if (!IsWindow(hWnd)) return FALSE;
    SetActiveWindow(hWnd);
    return TRUE;
}

// ---- cursors ----

YXPLAT_API HCURSOR CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                                const void *pvANDPlane, const void *pvXORPlane) {
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 256 || nHeight > 256 || !pvANDPlane || !pvXORPlane) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto c = std::make_shared<Cursor>();
    c->width = nWidth, c->height = nHeight, c->hotX = xHotSpot, c->hotY = yHotSpot;
    // The number of bytes read from each plane: 32 by 32 gives 4 * 32 = 128. The caller's buffers
    // must hold that much; they are copied, so they may be freed after the call.
    const size_t bytes = static_cast<size_t>((nWidth + 15) / 16 * 2) * static_cast<size_t>(nHeight);
    c->andPlane.assign(static_cast<const uint8_t *>(pvANDPlane), static_cast<const uint8_t *>(pvANDPlane) + bytes);
    c->xorPlane.assign(static_cast<const uint8_t *>(pvXORPlane), static_cast<const uint8_t *>(pvXORPlane) + bytes);
    return InsertCursor(std::move(c));
}

YXPLAT_API BOOL DestroyCursor(HCURSOR hCursor) {
    std::shared_ptr<Cursor> c = Cursors().Get(FromHandle(hCursor));
    // Shared cursors are stock ones or belong to a module and stay. Icons live in the same table,
    // so an unshared icon handle is accepted here as well.
    if (!c || c->shared) return FALSE;
    Cursors().Remove(FromHandle(hCursor));
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    // The current cursor must not go on naming a handle that was just removed.
    if (s.cursor == hCursor) s.cursor = nullptr;
    return TRUE;
}

// hInstance null: the stock cursors (IDC_ values), one handle each; else a
// cursor the module registered under that name or number.
YXPLAT_API HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR pszCursorName) {
    InputState &s = In();
    const auto id = reinterpret_cast<uintptr_t>(pszCursorName);
    // Held from lookup to insert, so two threads loading the same stock cursor end up with one
    // handle.
    std::lock_guard<std::mutex> lock(s.mu);
    if (!hInstance) {
        if (!IsStockCursorId(id)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        auto it = s.stock.find(id);
        if (it != s.stock.end()) return it->second;
        auto c = std::make_shared<Cursor>();
        c->stockId = id;
        c->shared = true;
        // AND bits all 1 and XOR bits all 0 leave the screen unchanged, so the planes themselves
        // draw nothing; stockId records which cursor is meant.
        c->andPlane.assign(4 * 32, 0xFF);
        c->xorPlane.assign(4 * 32, 0);
        HCURSOR h = InsertCursor(std::move(c));
        s.stock[id] = h;
        return h;
    }
    if (!pszCursorName) return nullptr;
    auto it = s.resources.find({hInstance, ResourceKey(pszCursorName)});
    if (it == s.resources.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return it->second;
}

YXPLAT_API BOOL YxRegisterCursorResource(HINSTANCE hInstance, LPCSTR pszName, int xHotSpot, int yHotSpot,
                                         int nWidth, int nHeight, const void *pvANDPlane, const void *pvXORPlane) {
    if (!hInstance || !pszName) return FALSE;
    HCURSOR h = CreateCursor(hInstance, xHotSpot, yHotSpot, nWidth, nHeight, pvANDPlane, pvXORPlane);
    if (!h) return FALSE;
    // CreateCursor makes cursors that may be destroyed; marking this one shared makes
    // DestroyCursor refuse it from here on.
    Cursors().Get(FromHandle(h))->shared = true;
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    auto &slot = s.resources[{hInstance, ResourceKey(pszName)}];
    // A second registration under the same key replaces the first, whose handle stops resolving.
    if (slot) Cursors().Remove(FromHandle(slot));
    slot = h;
    return TRUE;
}

YXPLAT_API void YxUnregisterModuleResources(HINSTANCE hInstance) {
    // The other kinds of resource go first, while the input lock is still free, so it is never
    // held together with a lock taken inside these calls.
    DropModuleDialogs(hInstance);
    DropModuleIcons(hInstance);
    DropModuleBitmaps(hInstance);
    DropModuleMenus(hInstance);
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    for (auto it = s.resources.begin(); it != s.resources.end();) {
        if (it->first.first == hInstance) {
            // Compared before the erase, because the handle is read from the map entry.
            if (s.cursor == it->second) s.cursor = nullptr;
            Cursors().Remove(FromHandle(it->second));
            it = s.resources.erase(it);
        } else {
            ++it;
        }
    }
}

YXPLAT_API HCURSOR SetCursor(HCURSOR hCursor) {
    // A handle that does not resolve changes nothing. Null is allowed and leaves no current
    // cursor.
    if (hCursor && !Cursors().Get(FromHandle(hCursor))) return nullptr;
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    HCURSOR prev = s.cursor;
    s.cursor = hCursor;
    if (prev != hCursor) PresentWake(); // the X cursor follows
    return prev;
}

YXPLAT_API HCURSOR GetCursor(void) {
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.cursor;
}

// The display count: the cursor shows while it is 0 or more.
YXPLAT_API int ShowCursor(BOOL bShow) {
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    PresentWake();
    // Returns the new count. Calls add up: two hides from 0 give -2, and it takes two shows before
    // the cursor appears again.
    return bShow ? ++s.showCount : --s.showCount;
}

YXPLAT_API BOOL GetCursorPos(POINT *pPoint) {
    if (!pPoint) return FALSE;
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    *pPoint = s.pos;
    return TRUE;
}

YXPLAT_API BOOL SetCursorPos(int X, int Y) {
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.clipped) {
        // With a clip from 10 to 20, X = 50 becomes 19 and X = 3 becomes 10. ClipCursor keeps
        // every clip at least one pixel wide and high, so right - 1 is never less than left.
        X = std::max(s.clip.left, std::min(X, s.clip.right - 1));
        Y = std::max(s.clip.top, std::min(Y, s.clip.bottom - 1));
    }
    // Only the position is recorded; no mouse message or leave notice comes from here.
    s.pos = POINT{X, Y};
    return TRUE;
}

// Null frees the cursor. A rectangle is cut to the screen; the cursor moves
// inside at once.
YXPLAT_API BOOL ClipCursor(const RECT *pRect) {
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    if (!pRect) {
        s.clipped = false;
        return TRUE;
    }
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    RECT r{std::max(0, pRect->left), std::max(0, pRect->top), std::min<LONG>(sw, pRect->right),
           std::min<LONG>(sh, pRect->bottom)};
    // an empty or inverted rectangle pins the cursor to one point, as the system does
    if (r.right <= r.left) r.right = r.left + 1;
    // A rectangle from 50 to 50 becomes 50 to 51, which holds the single coordinate 50.
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    s.clip = r;
    s.clipped = true;
    // The stored position is moved here too, so GetCursorPos never reports a point outside a clip
    // that has just been set.
    s.pos.x = std::max(r.left, std::min(s.pos.x, r.right - 1));
    s.pos.y = std::max(r.top, std::min(s.pos.y, r.bottom - 1));
    return TRUE;
}

YXPLAT_API BOOL GetClipCursor(RECT *pRect) {
    if (!pRect) return FALSE;
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    *pRect = s.clipped ? s.clip : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

YXPLAT_API BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
    if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TRACKMOUSEEVENT &e = *lpEventTrack;
    InputState &s = In();
    const DWORD tid = GetCurrentThreadId();
    // A query is answered in the caller's own structure, with hwndTrack null and no flags when
    // this thread tracks nothing. It comes before the flag and window checks, so hwndTrack need
    // not be valid on entry.
    if (e.dwFlags & TME_QUERY) {
        std::lock_guard<std::mutex> lock(s.mu);
        auto it = s.leave.find(tid);
        e.dwFlags = it != s.leave.end() ? TME_LEAVE : 0;
        e.hwndTrack = it != s.leave.end() ? it->second : nullptr;
        e.dwHoverTime = 0;
        return TRUE;
    }
    // Only TME_LEAVE and TME_CANCEL get past this point; hover and non-client tracking are
    // refused.
    if (e.dwFlags & (TME_HOVER | TME_NONCLIENT) || (e.dwFlags & ~(TME_LEAVE | TME_CANCEL))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    std::shared_ptr<Window> w = GetWindow(e.hwndTrack);
    if (!w || w->tid != tid) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Without TME_LEAVE there is nothing to start or stop, so a lone TME_CANCEL succeeds and
    // changes nothing.
    if (!(e.dwFlags & TME_LEAVE)) return TRUE;
    if (e.dwFlags & TME_CANCEL) {
        std::lock_guard<std::mutex> lock(s.mu);
        auto it = s.leave.find(tid);
        // Cancelling for a window other than the tracked one leaves the tracking in place.
        if (it != s.leave.end() && it->second == e.hwndTrack) s.leave.erase(it);
        return TRUE;
    }
    POINT at{};
    // Called before the lock is taken, because GetCursorPos locks the same mutex.
    GetCursorPos(&at);
    {
        std::lock_guard<std::mutex> lock(s.mu);
        // One slot per thread: a new request silently replaces the one for an earlier window.
        s.leave[tid] = e.hwndTrack;
    }
    // not over the window now: it hears so at once
    if (!InClient(e.hwndTrack, at)) TrackPointer(nullptr, at);
    return TRUE;
}

// ---- test hooks ----

YXPLAT_API LRESULT YxTestMouse(HWND hWnd, UINT uMsg, int x, int y, WPARAM wKeys) {
    if (!IsWindow(hWnd)) return 0;
    // x and y are client coordinates of hWnd, not screen coordinates; they are turned into a
    // screen point first.
    POINT screen{x, y};
    ClientToScreen(hWnd, &screen);
    SetCursorPos(screen.x, screen.y);
    GetCursorPos(&screen); // a clipped cursor stops at the clip's edge
    // While a window holds the capture the pointer counts as over that window, so tracking is
    // judged against it and not against hWnd.
    TrackPointer(GetCapture() && IsWindow(GetCapture()) ? GetCapture() : hWnd, screen);
    // a double click reaches only classes that ask for it
    if (uMsg == WM_LBUTTONDBLCLK || uMsg == WM_RBUTTONDBLCLK || uMsg == WM_MBUTTONDBLCLK) {
        std::shared_ptr<Window> w = GetWindow(hWnd);
        // WM_LBUTTONDBLCLK is 0x203 and WM_LBUTTONDOWN 0x201; the right and middle buttons have
        // the same distance of 2.
        if (w && !(w->cls->style & CS_DBLCLKS)) uMsg -= 2; // the matching button-down
    }
    // A captured mouse goes straight to its window, with no hit test, cursor or activation message
    // on the way.
    HWND target = GetCapture();
    if (!target || !IsWindow(target)) {
        target = hWnd;
        const LRESULT hit = SendMessageA(hWnd, WM_NCHITTEST, 0, PackPoint(screen.x, screen.y));
        // Each message sent may destroy the window, so it is checked after every one before the
        // next step uses it.
        if (!IsWindow(hWnd)) return 0;
        SendMessageA(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd),
                     static_cast<LPARAM>((static_cast<uint32_t>(hit) & 0xFFFF) | (uMsg << 16)));
        if (!IsWindow(hWnd)) return 0;
        if (uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN || uMsg == WM_MBUTTONDOWN) {
            // WM_MOUSEACTIVATE names the top-level window, found by climbing while WS_CHILD is
            // set.
            HWND top = hWnd;
            while ((GetWindowLongPtrA(top, GWL_STYLE) & WS_CHILD) && GetParent(top)) top = GetParent(top);
            const LRESULT ma = SendMessageA(hWnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                            static_cast<LPARAM>((static_cast<uint32_t>(hit) & 0xFFFF) | (uMsg << 16)));
            // The two "eat" answers swallow the click, so the button message is never sent. Other
            // answers let it through; no window is activated here whatever the answer.
            if (!IsWindow(hWnd) || ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return 0;
        }
    }
    // Converted again for the target, because a captured window has another client origin than
    // hWnd. The result may then be negative or beyond its size.
    POINT p = screen;
    ScreenToClient(target, &p);
    return SendMessageA(target, uMsg, wKeys, PackPoint(p.x, p.y));
}

YXPLAT_API void YxTestClick(HWND hWnd, int x, int y) {
    YxTestMouse(hWnd, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    // If the button-down handler destroyed the window, this call finds it gone and returns at
    // once. The key state is 0 because the button is already up.
    YxTestMouse(hWnd, WM_LBUTTONUP, x, y, 0);
}

YXPLAT_API HWND YxTestSetFocus(HWND hWnd) { return SetFocus(hWnd); }

YXPLAT_API void YxTestCursorState(YxTestCursorInfo *pInfo) {
    if (!pInfo) return;
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    pInfo->hCursor = s.cursor;
    pInfo->nShowCount = s.showCount;
    pInfo->hCapture = s.capture;
    pInfo->hFocus = s.focus;
    pInfo->ptPos = s.pos;
}

// Sends no messages. Stock and module cursors stay loaded, and the old clip rectangle is ignored
// once clipped is false.
YXPLAT_API void YxTestResetInput(void) {
    InputState &s = In();
    std::lock_guard<std::mutex> lock(s.mu);
    s.capture = s.focus = s.active = nullptr;
    s.cursor = nullptr;
    s.showCount = 0;
    s.pos = POINT{0, 0};
    s.clipped = false;
    s.leave.clear();
}

// Posted messages first, then WM_PAINT to each visible window of the thread
// with something to paint (parents before children), until nothing is left.
YXPLAT_API int YxTestPump(void) {
    int handled = 0;
    // Both loops are bounded, so windows that keep posting or invalidating cannot hold the pump
    // for ever. It may then return with work left.
    for (int round = 0; round < 64; ++round) {
        bool any = false;
        MSG m;
        for (int i = 0; i < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam)); // kept for the caller's loop
                return handled;
            }
            // TranslateMessage is not called, so a key-down pumped here produces no WM_CHAR.
            DispatchMessageA(&m);
            ++handled, any = true;
        }
        std::vector<HWND> wins;
        // Listed afresh in each round, since the messages just handled may have created or
        // destroyed windows.
        for (const auto &kv : ThreadWindows()) wins.push_back(kv.second);
        for (HWND h : PaintOrder(wins)) {
            // Tested when the window's turn comes, because painting an earlier one may have hidden
            // or destroyed it.
            if (!IsWindow(h) || !IsWindowVisible(h) || PaintLocked(h) || !GetUpdateRect(h, nullptr, FALSE)) continue;
            SendMessageA(h, WM_PAINT, 0, 0);
            // a procedure that leaves its update region is not asked again
            if (GetUpdateRect(h, nullptr, FALSE)) ValidateRect(h, nullptr);
            ++handled, any = true;
        }
        // A round that neither dispatched nor painted means that nothing is left.
        if (!any) break;
    }
    return handled;
}

namespace {
// The character a key makes on a US layout, 0 for none.
unsigned char KeyChar(UINT vk, bool shift, bool ctrl, bool caps) {
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (ctrl) return static_cast<unsigned char>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other, so both together give a small letter. Caps Lock
        // affects letters only.
        return static_cast<unsigned char>(shift != caps ? vk : vk - 'A' + 'a');
    }
    if (ctrl) return 0;
    // The string is indexed by digit: Shift+2 picks entry 2, '@'.
    if (vk >= '0' && vk <= '9') return static_cast<unsigned char>(shift ? ")!@#$%^&*("[vk - '0'] : vk);
    if (vk >= 0x60 && vk <= 0x69) return static_cast<unsigned char>('0' + vk - 0x60); // the number pad
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    default: return 0;
    }
}
} // namespace

YXPLAT_API void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) {
    (void)dwExtraInfo;
    const bool up = (dwFlags & KEYEVENTF_KEYUP) != 0;
    // Recorded first, so the GetKeyState calls below already see this press or release.
    YxTestSetKeyState(bVk, up ? FALSE : TRUE);
    // a registered hot key takes the press, as the system's input queue does
    if (!up && bVk != VK_MENU && bVk != VK_CONTROL && bVk != VK_SHIFT) {
        UINT mods = 0;
        if (GetKeyState(VK_MENU) < 0) mods |= MOD_ALT;
        if (GetKeyState(VK_CONTROL) < 0) mods |= MOD_CONTROL;
        if (GetKeyState(VK_SHIFT) < 0) mods |= MOD_SHIFT;
        // The focused window gets no key-down for a hot key. The later release is not held back
        // and arrives as an ordinary key-up.
        if (YxTestPressHotKey(mods, bVk)) return;
    }
    // When Alt itself is released its state is already up, so that case is added by hand;
    // otherwise the release would not count as made with Alt.
    const bool alt = GetKeyState(VK_MENU) < 0 || (bVk == VK_MENU && up);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    HWND target = GetFocus();
    // Without a focused window the active one gets the key; with neither, the event changes the
    // key state and goes no further.
    if (!target || !IsWindow(target)) target = GetActiveWindow();
    if (!target || !IsWindow(target)) return;
    // Alt makes a system key, but Ctrl and Alt together do not.
    const bool sys = bVk == VK_F10 || bVk == VK_MENU || (alt && !ctrl);
    UINT msg = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    // The key message layout: repeat count 1, scan code from bit 16, extended key in bit 24, Alt
    // held in bit 29, and bits 30 and 31 both set on release. Releasing scan code 0x1E without Alt
    // gives 0xC01E0001.
    uint32_t l = 1u | (static_cast<uint32_t>(bScan) << 16);
    if (dwFlags & KEYEVENTF_EXTENDEDKEY) l |= 1u << 24;
    if (alt && bVk != VK_MENU) l |= 1u << 29;
    if (up) l |= 3u << 30;
    PostMessageA(target, msg, bVk, static_cast<LPARAM>(l));
}

YXPLAT_API BOOL TranslateMessage(const MSG *pMsg) {
    if (!pMsg || (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN)) return FALSE;
    // Shift, Ctrl and Caps Lock are read when this is called. Caps Lock is tested by bit 0, its
    // toggle state, and not by whether the key is held down.
    const unsigned char ch = KeyChar(static_cast<UINT>(pMsg->wParam), GetKeyState(VK_SHIFT) < 0,
                                     GetKeyState(VK_CONTROL) < 0, (GetKeyState(VK_CAPITAL) & 1) != 0);
    if (!ch) return FALSE;
    // The character is posted rather than sent, so it arrives through the message loop after this
    // key-down, with the same lParam.
    return PostMessageA(pMsg->hwnd, pMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, pMsg->lParam);
}
