// Window geometry and state: frames with fixed metrics, client areas,
// positions, showing, texts, properties, icons and system metrics.
#include "../base/guard.h"
#include "controls.h"
#include "user.h"
#include "../present/present.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace yx::plat {

// Classic metrics: a fixed (dialog) frame of 3, a sizing frame of 4, a thin
// border of 1, a caption of 19 including its line.
int FrameBorder(DWORD style) {
    // The first match decides, so the order matters. WS_CAPTION is made of WS_BORDER and
    // WS_DLGFRAME, so a captioned window without a sizing frame gets 3, not 1.
    if (style & WS_THICKFRAME) return 4;
    if (style & WS_DLGFRAME) return 3;
    if (style & WS_BORDER) return 1;
    return 0;
}

// The two edges add up: a window with both styles has 3 on each side.
int EdgeWidth(DWORD exStyle) {
    return ((exStyle & WS_EX_CLIENTEDGE) ? 2 : 0) + ((exStyle & WS_EX_STATICEDGE) ? 1 : 0);
}

// Tool windows have the small caption.
int CaptionHeight(DWORD style, DWORD exStyle) {
    // WS_CAPTION is two bits and both must be set. A plain nonzero test would give a caption to a
    // window that has only WS_BORDER.
    if ((style & WS_CAPTION) != WS_CAPTION) return 0;
    return (exStyle & WS_EX_TOOLWINDOW) ? 15 : 19;
}

// Takes frame, edges, caption, menu bar and shown scroll bars off the outer rectangle. A 200 by
// 100 window with caption and fixed frame has 200 - 6 = 194 by 100 - 6 - 19 = 75, and a vertical
// bar leaves 178 by 75. Results below 0 become 0.
SIZE ClientSize(const Window &w) {
    const int b = FrameBorder(w.style) + EdgeWidth(w.exStyle), c = CaptionHeight(w.style, w.exStyle);
    const int vbar = w.barShown[SB_VERT] ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int hbar = w.barShown[SB_HORZ] ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    return SIZE{std::max<LONG>(0, w.rect.right - w.rect.left - 2 * b - vbar),
                std::max<LONG>(0, w.rect.bottom - w.rect.top - 2 * b - c - MenuBarHeight(w) - hbar)};
}

// Gives the client corner in screen coordinates by adding up the parents' origins. A captioned
// top-level window at (100, 50) with a fixed frame and no menu has (103, 72), so its borderless
// child at (10, 5) has (113, 77). Scroll bars do not count: they take space at the right and
// bottom.
POINT ClientOrigin(HWND h) {
    std::shared_ptr<Window> w = GetWindow(h);
    if (!w) return POINT{0, 0};
    const int b = FrameBorder(w->style) + EdgeWidth(w->exStyle);
    POINT p{w->rect.left + b, w->rect.top + b + CaptionHeight(w->style, w->exStyle) + MenuBarHeight(*w)};
    if ((w->style & WS_CHILD) && w->parent) {
        const POINT o = ClientOrigin(w->parent);
        p.x += o.x, p.y += o.y;
    }
    return p;
}

// Lists the window and its siblings from top to bottom, that is by rising z. Children are grouped
// by parent, and all other windows form one group whatever their owner.
std::vector<HWND> Siblings(HWND h) {
    std::shared_ptr<Window> self = GetWindow(h);
    if (!self) return {};
    const bool child = (self->style & WS_CHILD) != 0;
    std::vector<std::pair<int64_t, HWND>> all;
    for (const auto &kv : WindowTable().Snapshot()) {
        const Window &o = *kv.second;
        // Windows on their way out are left off, but the one asked about stays, so callers can
        // still find its place.
        if (o.destroying && kv.second != self) continue;
        if (child ? ((o.style & WS_CHILD) && o.parent == self->parent) : !(o.style & WS_CHILD))
            all.emplace_back(o.z, reinterpret_cast<HWND>(kv.first));
    }
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<HWND> out;
    for (const auto &p : all) out.push_back(p.second);
    return out;
}

// Windows outside any transparent window keep the given order and come first. Those within one
// follow, so that what lies beneath is already painted when they draw over it.
std::vector<HWND> PaintOrder(const std::vector<HWND> &windows) {
    // the outermost transparent window holding each one (itself included)
    auto holder = [](HWND h) -> HWND {
        HWND found = nullptr;
        for (int depth = 0; h && depth < 64; ++depth) {
            std::shared_ptr<Window> w = GetWindow(h);
            if (!w) break;
            // The climb goes on after a hit, so a transparent window further out replaces one
            // found earlier.
            if (w->exStyle & WS_EX_TRANSPARENT) found = h;
            if (!(w->style & WS_CHILD)) break;
            h = w->parent;
        }
        return found;
    };
    std::vector<HWND> out;
    std::vector<std::pair<HWND, HWND>> later; // (holder, window)
    for (HWND h : windows) {
        if (HWND t = holder(h)) later.emplace_back(t, h);
        else out.push_back(h);
    }
    auto zOf = [](HWND h) {
        std::shared_ptr<Window> w = GetWindow(h);
        return w ? w->z : 0;
    };
    // Sorts by group. The holder with the larger z lies lower and paints first, so z 3 comes
    // before z 1. Within a group the holder leads, and stable sorting keeps the others in their
    // given order.
    std::stable_sort(later.begin(), later.end(), [&](const auto &a, const auto &b) {
        if (a.first == b.first) return a.second == a.first && b.second != b.first; // the holder first
        return zOf(a.first) > zOf(b.first); // lower siblings first
    });
    for (const auto &p : later) out.push_back(p.second);
    return out;
}

namespace {

// Moves a window among its siblings: to the top, the bottom, or just below
// the window given.
void PlaceInZOrder(HWND h, Window &w, HWND after) {
    std::vector<HWND> sib = Siblings(h);
    // The window is taken out first, so positions refer to the list without it. With A, B, C,
    // moving A below B searches B, C, finds B at 0 and inserts at 1, giving B, A, C.
    sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
    size_t at = 0;
    if (after == HWND_BOTTOM) {
        at = sib.size();
    } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        const auto it = std::find(sib.begin(), sib.end(), after);
        if (it == sib.end()) return; // not a sibling: left where it is
        at = static_cast<size_t>(it - sib.begin()) + 1;
    }
    // Both special values place the window at the front, as HWND_TOP does. They differ only in the
    // style bit they set or clear.
    if (after == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w.exStyle &= ~WS_EX_TOPMOST;
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(at), h);
    // Renumbers the group from 1. Windows made later still fit in: a new top-level window has a
    // negative z and goes above these, and a new child's serial is larger than any z here.
    for (size_t i = 0; i < sib.size(); ++i)
        if (std::shared_ptr<Window> o = GetWindow(sib[i])) o->z = static_cast<int64_t>(i) + 1;
}

// Makes one key space for both kinds of name: atom 49 becomes "#49" and "Data" becomes "data".
// Null would turn into "#0", so callers refuse it first.
std::string PropKey(LPCSTR name) {
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string k(name);
    for (char &c : k) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return k;
}

// Each value is cut to 16 bits before it is widened, so a negative x cannot spill into the upper
// half: (-1, 2) packs to 0x0002FFFF.
LPARAM PackPoint(int x, int y) {
    return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

// The WM_SIZE kind of a window in its present state.
WPARAM SizeKind(const Window &w) {
    // Minimized is tested first, so it wins when a window carries both state bits.
    if (w.style & WS_MINIMIZE) return SIZE_MINIMIZED;
    return (w.style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// The track sizes a window answers to WM_GETMINMAXINFO (the defaults: the
// system's smallest window, the screen with the frame).
MINMAXINFO SizingLimits(HWND h) {
    std::shared_ptr<Window> w = GetWindow(h);
    const int b = w ? FrameBorder(w->style) : 0;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    MINMAXINFO mm{};
    // The frame is allowed to lie outside the screen: with a 1024 wide screen and a frame of 4,
    // the maximum is 1032 wide, placed at -4.
    mm.ptMaxSize = POINT{sw + 2 * b, sh + 2 * b};
    mm.ptMaxPosition = POINT{-b, -b};
    mm.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = POINT{sw + 2 * b, sh + 2 * b};
    // The defaults are filled in before sending, since a handler may change just some fields. The
    // handler can also destroy the window, so the caller has to check the handle again.
    SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    return mm;
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL AdjustWindowRect(RECT *pRect, DWORD dwStyle, BOOL bMenu) {
    return AdjustWindowRectEx(pRect, dwStyle, bMenu, 0);
}

YXPLAT_API BOOL AdjustWindowRectEx(RECT *pRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (!pRect) return FALSE;
    // the rectangle is often a script's: its edges clamp at the limits
    const int b = FrameBorder(dwStyle) + EdgeWidth(dwExStyle);
    // Undoes the subtraction in ClientSize, scroll bars aside. For a caption and fixed frame
    // without a menu, a client of (0, 0, 194, 75) grows to (-3, -22, 197, 78), which is 200 by 100
    // again.
    pRect->left = YxSatSub(pRect->left, b);
    pRect->right = YxSatAdd(pRect->right, b);
    pRect->top = YxSatSub(pRect->top, b + CaptionHeight(dwStyle, dwExStyle) + (bMenu ? GetSystemMetrics(SM_CYMENU) : 0));
    pRect->bottom = YxSatAdd(pRect->bottom, b);
    return TRUE;
}

// The frame, caption and small caption values here repeat those in FrameBorder and CaptionHeight,
// so a change to one side needs the same change on the other. An unknown index answers 0.
YXPLAT_API int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        HDC dc = GetDC(nullptr);
        const int v = GetDeviceCaps(dc, nIndex == SM_CXSCREEN ? HORZRES : VERTRES);
        ReleaseDC(nullptr, dc);
        return v;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_MOUSEPRESENT: return 1;
    default: return 0;
    }
}

YXPLAT_API BOOL GetClientRect(HWND hWnd, RECT *pRect) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !pRect) return FALSE;
    const SIZE s = ClientSize(*w);
    *pRect = RECT{0, 0, s.cx, s.cy};
    return TRUE;
}

// Screen coordinates (a child's too).
YXPLAT_API BOOL GetWindowRect(HWND hWnd, RECT *pRect) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !pRect) return FALSE;
    *pRect = w->rect;
    if ((w->style & WS_CHILD) && w->parent) {
        // A child's rect is stored relative to its parent's client area, so the parent's origin
        // turns it into screen coordinates.
        const POINT o = ClientOrigin(w->parent);
        pRect->left += o.x, pRect->right += o.x, pRect->top += o.y, pRect->bottom += o.y;
    }
    return TRUE;
}

YXPLAT_API BOOL ClientToScreen(HWND hWnd, POINT *pPoint) {
    // The handle is tested first because ClientOrigin answers (0, 0) for a missing window, which
    // would pass for a real origin.
    if (!IsWindow(hWnd) || !pPoint) return FALSE;
    const POINT o = ClientOrigin(hWnd);
    pPoint->x = YxSatAdd(pPoint->x, o.x), pPoint->y = YxSatAdd(pPoint->y, o.y);
    return TRUE;
}

YXPLAT_API BOOL ScreenToClient(HWND hWnd, POINT *pPoint) {
    if (!IsWindow(hWnd) || !pPoint) return FALSE;
    const POINT o = ClientOrigin(hWnd);
    pPoint->x = YxSatSub(pPoint->x, o.x), pPoint->y = YxSatSub(pPoint->y, o.y);
    return TRUE;
}

// WM_MOVE and WM_SIZE follow a change; a new client size gets a new surface
// and is painted again, erased, as a whole.
YXPLAT_API BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    // The new rectangle is built in a copy. w->rect keeps the old one while WM_GETMINMAXINFO is
    // handled and until the old client size has been measured.
    RECT r = w->rect;
    if (!(uFlags & SWP_NOMOVE)) {
        // The far edges are set first because they need the old width and height. A rectangle from
        // 10 to 110 moved to X = 50 gets right = 50 + 100 = 150, and only then left = 50.
        r.right = YxSatAdd(X, YxSatWidth(&r)), r.bottom = YxSatAdd(Y, YxSatHeight(&r));
        r.left = X, r.top = Y;
    }
    if (!(uFlags & SWP_NOSIZE)) {
        // sizing frames only: fixed overlapped windows (the pan window) keep any size
        if (w->style & WS_THICKFRAME) {
            const MINMAXINFO mm = SizingLimits(hWnd);
            // std::clamp needs its lower limit to be no larger than the upper one. If a handler
            // answers a maximum below its minimum, the minimum serves as both.
            cx = std::clamp<int>(cx, mm.ptMinTrackSize.x, std::max(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
            cy = std::clamp<int>(cy, mm.ptMinTrackSize.y, std::max(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
            // The handler of WM_GETMINMAXINFO may have destroyed the window.
            if (!IsWindow(hWnd)) return FALSE;
        }
        r.right = YxSatAdd(r.left, std::max(0, cx));
        r.bottom = YxSatAdd(r.top, std::max(0, cy));
    }
    // HWND_TOP is the null handle, so a call that passes null without SWP_NOZORDER raises the
    // window.
    if (!(uFlags & SWP_NOZORDER) && hWndInsertAfter != hWnd) PlaceInZOrder(hWnd, *w, hWndInsertAfter);
    const SIZE before = ClientSize(*w);
    // styles set since the surface was made take effect now
    SIZE made{};
    // Both client sizes here are computed with the present styles, so a style change alone shows
    // no difference between them. The size the surface was really made with reveals it.
    const bool stale = (uFlags & SWP_FRAMECHANGED) && SurfaceSize(hWnd, &made);
    const bool moved = r.left != w->rect.left || r.top != w->rect.top;
    w->rect = r;
    const SIZE after = ClientSize(*w);
    // The surface is compared with at least 1 by 1, so an empty client area whose surface measures
    // 1 by 1 does not count as a change each time.
    const bool sized = before.cx != after.cx || before.cy != after.cy ||
                       (stale && (made.cx != std::max<LONG>(1, after.cx) || made.cy != std::max<LONG>(1, after.cy)));
    if ((uFlags & SWP_FRAMECHANGED) && !sized && !(uFlags & SWP_NOREDRAW)) InvalidateRect(hWnd, nullptr, TRUE);
    // Comes after the rectangle is stored, so handlers of WM_SHOWWINDOW already see the new
    // geometry.
    if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOWNA);
    if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    if (sized || moved) {
        WINDOWPOS wp{hWnd, hWndInsertAfter, static_cast<int>(r.left), static_cast<int>(r.top),
                     static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top), uFlags};
        SendMessageA(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
        // The window existed and was changed, so the call still counts as a success when the
        // handler destroyed it.
        if (!IsWindow(hWnd)) return TRUE;
    }
    if (sized) {
        // The surface is replaced before the area is invalidated and WM_SIZE is sent, so a handler
        // that draws at once draws on one of the right size.
        ResizeWindowSurface(hWnd);
        if (!(uFlags & SWP_NOREDRAW)) InvalidateRect(hWnd, nullptr, TRUE);
        SendMessageA(hWnd, WM_SIZE, SizeKind(*w), PackPoint(after.cx, after.cy));
    }
    if (moved && IsWindow(hWnd)) {
        // the client's corner in the parent's coordinates (a child's) or the screen's
        const int b = FrameBorder(w->style) + EdgeWidth(w->exStyle);
        POINT o{r.left + b, r.top + b + CaptionHeight(w->style, w->exStyle) + MenuBarHeight(*w)};
        SendMessageA(hWnd, WM_MOVE, 0, PackPoint(o.x, o.y));
    }
    if ((moved || sized || !(uFlags & SWP_NOZORDER)) && IsWindow(hWnd)) PresentChanged(hWnd);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) try {
    // Without SWP_NOZORDER the null second argument would bring the window to the top.
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | (bRepaint ? 0 : SWP_NOREDRAW));
} YXPLAT_CATCH(FALSE)

// Answers whether the window was visible before.
YXPLAT_API BOOL ShowWindow(HWND hWnd, int nCmdShow) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    const BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    const DWORD oldStyle = w->style;
    switch (nCmdShow) {
    case SW_HIDE:
        if (was) {
            // The message goes out before the bit is cleared, so the handler still finds the
            // window marked visible. Showing works the same way round: message first, then the
            // bit.
            SendMessageA(hWnd, WM_SHOWWINDOW, FALSE, 0);
            w->style &= ~WS_VISIBLE;
            // A hidden child uncovers part of its parent, so the parent is the one reported as
            // changed.
            PresentChanged(w->parent && (w->style & WS_CHILD) ? w->parent : hWnd);
        }
        return was;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: w->style |= WS_MINIMIZE; break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE); break;
    case SW_SHOWMAXIMIZED: w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE; break;
    default: break;
    }
    // Going to or from an icon is a size change for the window's own code;
    // the rectangle is kept, as the restored place.
    if (((w->style ^ oldStyle) & WS_MINIMIZE) && IsWindow(hWnd)) {
        // An iconic window reports a client size of 0 by 0, although its rectangle, and so
        // ClientSize, stays the same.
        const SIZE c = (w->style & WS_MINIMIZE) ? SIZE{0, 0} : ClientSize(*w);
        SendMessageA(hWnd, WM_SIZE, SizeKind(*w), PackPoint(c.cx, c.cy));
    }
    // A window that was already visible gets no second WM_SHOWWINDOW and no repaint from here.
    if (!was) {
        SendMessageA(hWnd, WM_SHOWWINDOW, TRUE, 0);
        w->style |= WS_VISIBLE;
        InvalidateRect(hWnd, nullptr, TRUE);
        PresentChanged(hWnd);
    }
    return was;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL IsWindowVisible(HWND hWnd) {
    // A child is visible only if each parent up to the top-level window is too, so one hidden
    // parent makes it FALSE. The limit of 64 ends the walk in any case.
    for (int depth = 0; hWnd && depth < 64; ++depth) {
        std::shared_ptr<Window> w = GetWindow(hWnd);
        if (!w || !(w->style & WS_VISIBLE)) return FALSE;
        if (!(w->style & WS_CHILD)) return TRUE;
        hWnd = w->parent;
    }
    return TRUE;
}

YXPLAT_API BOOL IsIconic(HWND hWnd) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

YXPLAT_API BOOL SetWindowTextA(HWND hWnd, LPCSTR pszString) try {
    if (!IsWindow(hWnd)) return FALSE;
    // The text goes through the window's procedure, so a control can keep it in its own way.
    // DefWindowProcA stores it in the window.
    const BOOL ok = SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pszString)) ? TRUE : FALSE;
    PresentChanged(hWnd);
    return ok;
} YXPLAT_CATCH(FALSE)

YXPLAT_API int GetWindowTextA(HWND hWnd, LPSTR pszString, int nMaxCount) {
    if (!pszString || nMaxCount <= 0 || !IsWindow(hWnd)) return 0;
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(pszString)));
}

YXPLAT_API int GetClassNameA(HWND hWnd, LPSTR pszClassName, int nMaxCount) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !pszClassName || nMaxCount <= 0) return 0;
    // nMaxCount includes the terminator: a buffer of 4 takes three characters of the name, and a
    // buffer of 1 only the terminator.
    const int n = std::min(static_cast<int>(w->cls->name.size()), nMaxCount - 1);
    memcpy(pszClassName, w->cls->name.data(), static_cast<size_t>(n));
    pszClassName[n] = 0;
    return n;
}

// An overload of the internal lookup that takes just a handle. The one-argument call below goes to
// that lookup, not back here.
YXPLAT_API HWND GetWindow(HWND hWnd, UINT uCmd) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return nullptr;
    switch (uCmd) {
    case GW_OWNER: return w->owner;
    // Finds the topmost child, the one with the smallest z. The WS_CHILD test is needed because
    // owned windows also keep this handle in their parent field.
    case GW_CHILD: {
        HWND top = nullptr;
        int64_t best = 0;
        for (const auto &kv : WindowTable().Snapshot())
            if (kv.second->parent == hWnd && (kv.second->style & WS_CHILD) && !kv.second->destroying &&
                (!top || kv.second->z < best))
                top = reinterpret_cast<HWND>(kv.first), best = kv.second->z;
        return top;
    }
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        // The list runs from top to bottom, so the next window is the one below and the previous
        // one the one above. At either end the answer is null.
        const std::vector<HWND> sib = Siblings(hWnd);
        if (sib.empty()) return nullptr;
        if (uCmd == GW_HWNDFIRST) return sib.front();
        if (uCmd == GW_HWNDLAST) return sib.back();
        const auto at = std::find(sib.begin(), sib.end(), hWnd);
        if (at == sib.end()) return nullptr;
        if (uCmd == GW_HWNDNEXT) return at + 1 == sib.end() ? nullptr : *(at + 1);
        return at == sib.begin() ? nullptr : *(at - 1);
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

YXPLAT_API LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, uMsg, wParam, lParam) : 0;
}

YXPLAT_API BOOL SetPropA(HWND hWnd, LPCSTR pszString, HANDLE hData) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !pszString) return FALSE;
    // Setting a name again replaces the old value. Only the handle is stored, and no code here
    // frees it when it is replaced or removed.
    w->props[PropKey(pszString)] = hData;
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API HANDLE GetPropA(HWND hWnd, LPCSTR pszString) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !pszString) return nullptr;
    auto it = w->props.find(PropKey(pszString));
    return it == w->props.end() ? nullptr : it->second;
}

YXPLAT_API HANDLE RemovePropA(HWND hWnd, LPCSTR pszString) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !pszString) return nullptr;
    auto it = w->props.find(PropKey(pszString));
    if (it == w->props.end()) return nullptr;
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

YXPLAT_API ULONG_PTR GetClassLongPtrA(HWND hWnd, int nIndex) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return 0;
    switch (nIndex) {
    // This is the procedure the class was registered with. GetWindowLongPtrA gives the window's
    // current one, which differs after subclassing.
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(w->cls->proc);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(w->cls->instance);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(w->cls->background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
    case GCL_STYLE: return w->cls->style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(w->cls->wndExtra);
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

// Plays a drag of the lower right corner, with cx and cy as the wanted outer size. The WM_SIZING
// handler may alter the rectangle first, and the size the window really has afterwards is
// returned.
YXPLAT_API SIZE YxTestDragFrame(HWND hWnd, int cx, int cy) {
    SIZE got{0, 0};
    if (!IsWindow(hWnd)) return got;
    SendMessageA(hWnd, WM_ENTERSIZEMOVE, 0, 0);
    RECT r{};
    GetWindowRect(hWnd, &r);
    r.right = r.left + cx, r.bottom = r.top + cy;
    SendMessageA(hWnd, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
    if (IsWindow(hWnd))
        SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsWindow(hWnd)) SendMessageA(hWnd, WM_EXITSIZEMOVE, 0, 0);
    GetWindowRect(hWnd, &r);
    got = SIZE{r.right - r.left, r.bottom - r.top};
    return got;
}

// Drags whichever edge the window reports at screen point (x, y) by (dx, dy). If the hit is not a
// sizing edge, nothing moves. The hit code is returned in both cases.
YXPLAT_API LRESULT YxTestDragFrameAt(HWND hWnd, int x, int y, int dx, int dy) {
    if (!IsWindow(hWnd)) return HTNOWHERE;
    const LRESULT hit = SendMessageA(hWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y));
    int edge = 0;
    switch (hit) {
    case HTLEFT: edge = WMSZ_LEFT; break;
    case HTRIGHT: edge = WMSZ_RIGHT; break;
    case HTTOP: edge = WMSZ_TOP; break;
    case HTTOPLEFT: edge = WMSZ_TOPLEFT; break;
    case HTTOPRIGHT: edge = WMSZ_TOPRIGHT; break;
    case HTBOTTOM: edge = WMSZ_BOTTOM; break;
    case HTBOTTOMLEFT: edge = WMSZ_BOTTOMLEFT; break;
    case HTBOTTOMRIGHT: edge = WMSZ_BOTTOMRIGHT; break;
    default: return hit;
    }
    SendMessageA(hWnd, WM_ENTERSIZEMOVE, 0, 0);
    // The pointer is put at the end of the drag before WM_SIZING, so a handler that asks for its
    // position sees the finished movement.
    SetCursorPos(x + dx, y + dy);
    RECT r{};
    GetWindowRect(hWnd, &r);
    // A corner takes part in two of these tests. Dragging the top left by (-10, -5) moves left and
    // top, so the window asks for 10 more in width and 5 more in height.
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r.left += dx;
    if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r.right += dx;
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r.top += dy;
    if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) r.bottom += dy;
    SendMessageA(hWnd, WM_SIZING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&r));
    if (IsWindow(hWnd))
        SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsWindow(hWnd)) SendMessageA(hWnd, WM_EXITSIZEMOVE, 0, 0);
    return hit;
}

YXPLAT_API BOOL IsZoomed(HWND hWnd) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

YXPLAT_API LRESULT DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) try {
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
} YXPLAT_CATCH(0)

namespace {
// Shows or hides one bar; the client area shrinks or grows by its width.
void ShowBar(HWND h, Window &w, int bar, bool show) {
    // Besides saving work, this ends the recursion when a WM_SIZE handler sets the same scroll
    // range again and so comes back here.
    if (w.barShown[bar] == show) return;
    const SIZE before = ClientSize(w);
    // Must change before the second measurement, because ClientSize reads barShown and not the
    // style bits.
    w.barShown[bar] = show;
    const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    w.style = show ? (w.style | bit) : (w.style & ~bit);
    const SIZE after = ClientSize(w);
    // A client area already at 0 cannot shrink further, so a bar may appear without any size
    // change. No surface or message is needed then.
    if (before.cx == after.cx && before.cy == after.cy) return;
    try {
        ResizeWindowSurface(h);
    } catch (...) {
        // no surface for the new client size: the bar stays as it was
        w.barShown[bar] = !show;
        w.style ^= bit;
        throw;
    }
    InvalidateRect(h, nullptr, TRUE);
    SendMessageA(h, WM_SIZE, SizeKind(w), PackPoint(after.cx, after.cy));
}
} // namespace

YXPLAT_API BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) try {
    if (nBar == SB_CTL) {
        // With SB_CTL the handle is the scroll bar control itself, and the values go to it as
        // messages instead of into the window's fields.
        if (!IsScrollBarControl(hWnd)) return FALSE;
        SendMessageA(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
        return TRUE;
    }
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || (nBar != SB_HORZ && nBar != SB_VERT)) return FALSE;
    w->scrollMin[nBar] = nMinPos;
    w->scrollMax[nBar] = nMaxPos;
    // This call knows no page size, so an earlier one is dropped and positions may again reach the
    // end of the range.
    w->scrollPage[nBar] = 0;
    // The limits may come in reversed, and std::clamp needs them in order.
    w->scrollPos[nBar] = std::clamp(w->scrollPos[nBar], std::min(nMinPos, nMaxPos), std::max(nMinPos, nMaxPos));
    // An empty range, with equal ends, hides the bar.
    ShowBar(hWnd, *w, nBar, nMinPos != nMaxPos);
    (void)bRedraw;
    PresentChanged(hWnd);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL GetScrollRange(HWND hWnd, int nBar, int *pnMinPos, int *pnMaxPos) {
    if (nBar == SB_CTL) {
        if (!IsScrollBarControl(hWnd) || !pnMinPos || !pnMaxPos) return FALSE;
        SendMessageA(hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(pnMinPos), reinterpret_cast<LPARAM>(pnMaxPos));
        return TRUE;
    }
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || (nBar != SB_HORZ && nBar != SB_VERT) || !pnMinPos || !pnMaxPos) return FALSE;
    *pnMinPos = w->scrollMin[nBar];
    *pnMaxPos = w->scrollMax[nBar];
    return TRUE;
}

YXPLAT_API int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    if (nBar == SB_CTL)
        return IsScrollBarControl(hWnd) ? static_cast<int>(SendMessageA(hWnd, SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw))
                                        : 0;
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || (nBar != SB_HORZ && nBar != SB_VERT)) return 0;
    const int old = w->scrollPos[nBar];
    const int lo = std::min(w->scrollMin[nBar], w->scrollMax[nBar]), hi = std::max(w->scrollMin[nBar], w->scrollMax[nBar]);
    const UINT page = w->scrollPage[nBar];
    // With a page, the last position is the one where the page still ends inside the range: 0 to
    // 99 with a page of 10 stops at 99 - 10 + 1 = 90. The 64-bit step keeps the unsigned page from
    // turning a negative result into a large one.
    w->scrollPos[nBar] = std::clamp(nPos, lo, page ? static_cast<int>(std::max<int64_t>(lo, int64_t(hi) - page + 1)) : hi);
    (void)bRedraw;
    if (old != w->scrollPos[nBar]) PresentChanged(hWnd);
    return old;
}

YXPLAT_API int GetScrollPos(HWND hWnd, int nBar) {
    if (nBar == SB_CTL) return IsScrollBarControl(hWnd) ? static_cast<int>(SendMessageA(hWnd, SBM_GETPOS, 0, 0)) : 0;
    std::shared_ptr<Window> w = GetWindow(hWnd);
    return w && (nBar == SB_HORZ || nBar == SB_VERT) ? w->scrollPos[nBar] : 0;
}

YXPLAT_API BOOL ShowScrollBar(HWND hWnd, int nBar, BOOL bShow) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    if (nBar == SB_HORZ || nBar == SB_BOTH) ShowBar(hWnd, *w, SB_HORZ, bShow != FALSE);
    if (nBar == SB_VERT || nBar == SB_BOTH) ShowBar(hWnd, *w, SB_VERT, bShow != FALSE);
    PresentChanged(hWnd);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API int SetScrollInfo(HWND hWnd, int nBar, const SCROLLINFO *psi, BOOL bRedraw) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !psi || (nBar != SB_HORZ && nBar != SB_VERT)) return 0;
    // The range is stored first because the page and the position are both limited by it below.
    if (psi->fMask & SIF_RANGE) w->scrollMin[nBar] = psi->nMin, w->scrollMax[nBar] = psi->nMax;
    const int lo = std::min(w->scrollMin[nBar], w->scrollMax[nBar]), hi = std::max(w->scrollMin[nBar], w->scrollMax[nBar]);
    // A page cannot exceed the number of positions: for 0 to 99, a page of 500 is stored as 100.
    if (psi->fMask & SIF_PAGE)
        w->scrollPage[nBar] = static_cast<UINT>(std::min<int64_t>(psi->nPage, int64_t(hi) - lo + 1));
    const UINT page = w->scrollPage[nBar];
    const int top = page ? static_cast<int>(std::max<int64_t>(lo, int64_t(hi) - page + 1)) : hi;
    if (psi->fMask & SIF_POS) w->scrollPos[nBar] = psi->nPos;
    // Runs even when no position was passed, since a new range or page can leave the old position
    // outside the limits.
    w->scrollPos[nBar] = std::clamp(w->scrollPos[nBar], lo, top);
    // The bar shows only if there is something to scroll. For 0 to 99, a page of 100 gives 100 >
    // 100, so it hides, while a page of 10 shows it. Without a page, unequal ends are enough.
    const bool show = page ? static_cast<long long>(hi) - lo + 1 > page : hi != lo;
    ShowBar(hWnd, *w, nBar, show);
    (void)bRedraw;
    PresentChanged(hWnd);
    // Answers the position after clamping, which may differ from the one asked for.
    return w->scrollPos[nBar];
} YXPLAT_CATCH(0)

YXPLAT_API BOOL GetScrollInfo(HWND hWnd, int nBar, SCROLLINFO *psi) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !psi || (nBar != SB_HORZ && nBar != SB_VERT)) return FALSE;
    if (psi->fMask & SIF_RANGE) psi->nMin = w->scrollMin[nBar], psi->nMax = w->scrollMax[nBar];
    if (psi->fMask & SIF_PAGE) psi->nPage = w->scrollPage[nBar];
    if (psi->fMask & SIF_POS) psi->nPos = w->scrollPos[nBar];
    // No separate thumb position is kept during a drag, so the current position is given for both.
    if (psi->fMask & SIF_TRACKPOS) psi->nTrackPos = w->scrollPos[nBar];
    return TRUE;
}

YXPLAT_API BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    // Leaves SB_HORZ, SB_VERT and SB_BOTH as accepted values, so the loop below indexes only the
    // window's own two bars.
    if (!w || wSBflags > SB_BOTH || wSBflags == SB_CTL) return FALSE;
    const UINT arrows = wArrows & ESB_DISABLE_BOTH;
    BOOL changed = FALSE;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (wSBflags != SB_BOTH && wSBflags != UINT(bar)) continue;
        // The comparison has to come before the store. The result is TRUE if at least one of the
        // chosen bars had other arrow flags before.
        changed = changed || w->barArrowsOff[bar] != arrows;
        w->barArrowsOff[bar] = arrows;
    }
    if (changed) PresentChanged(hWnd);
    return changed;
}

YXPLAT_API BOOL GetScrollBarInfo(HWND hWnd, LONG idObject, PSCROLLBARINFO psbi) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !psbi || (idObject != OBJID_HSCROLL && idObject != OBJID_VSCROLL)) return FALSE;
    const int bar = idObject == OBJID_HSCROLL ? SB_HORZ : SB_VERT;
    // The caller's size field is saved, because the reset below clears the whole structure.
    const DWORD size = psbi->cbSize;
    *psbi = SCROLLBARINFO{};
    psbi->cbSize = size;
    if (!w->barShown[bar]) psbi->rgstate[0] |= STATE_SYSTEM_INVISIBLE;
    // ESB_DISABLE_BOTH is the two single flags together, so the two tests below hold as well and
    // all three entries are marked.
    if (w->barArrowsOff[bar] == ESB_DISABLE_BOTH) psbi->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
    if (w->barArrowsOff[bar] & ESB_DISABLE_LTUP) psbi->rgstate[2] |= STATE_SYSTEM_UNAVAILABLE;
    if (w->barArrowsOff[bar] & ESB_DISABLE_RTDN) psbi->rgstate[4] |= STATE_SYSTEM_UNAVAILABLE;
    return TRUE;
}

// The client area is painted again: the result equals moving its pixels and
// painting what the move uncovers.
YXPLAT_API BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT *prcScroll, const RECT *prcClip) try {
    (void)dx, (void)dy, (void)prcClip;
    return InvalidateRect(hWnd, prcScroll, TRUE);
} YXPLAT_CATCH(FALSE)
