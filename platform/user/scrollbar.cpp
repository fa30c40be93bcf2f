// The SCROLLBAR control: arrows at both ends, a shaft and a thumb. It never
// moves itself; the parent hears of every click, drag and key through
// WM_HSCROLL / WM_VSCROLL and sets the position it wants.
#include "controls.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <strings.h>

namespace yx::plat {
namespace {

// Keeps one Bar of state per window, which BarProc fetches to handle a message. Measure turns
// range and position into pixels for both painting and hit-testing, PosAt goes the other way for a
// drag, and Tell carries the result to the parent. A drag changes trackPos and leaves pos alone,
// so the thumb is drawn at the old place until the parent answers with SBM_SETPOS.
// DragScrollBarThumb sends the messages of a finished drag without any mouse input.
struct Bar {
    int lo = 0, hi = 100, pos = 0;
    bool dragging = false; // the thumb is held
    int grab = 0;          // pointer offset inside the thumb while held
    // Starts as pos on the press, so a release without a move reports the position unchanged.
    int trackPos = 0;
    bool clicked = false;  // an arrow or the shaft was pressed: SB_ENDSCROLL on release
};
// Allocated once and never freed, so messages that arrive while statics are destroyed at exit
// still find the map.
StateMap<Bar> &Bars() {
    static auto *m = new StateMap<Bar>;
    return *m;
}

bool Vert(HWND h) { return (StyleOf(h) & SBS_VERT) != 0; }

struct Geometry {
    int len;    // along the bar
    int arrow;  // each arrow's length
    int thumb;  // the thumb's length
    int thumbAt; // the thumb's first pixel
};

// For a bar 100 long and 16 across, range 0 to 100 and pos 50: arrows 16, shaft 68, thumb 16, free
// span 52, so thumbAt is 16 + 50 * 52 / 100 = 42.
Geometry Measure(HWND h, const Bar &b) {
    RECT c;
    GetClientRect(h, &c);
    const bool v = Vert(h);
    Geometry g{};
    g.len = v ? c.bottom : c.right;
    const int across = v ? c.right : c.bottom;
    // Half the length is the cap, so the arrows of a short bar never overlap: length 20 and 16
    // across give two arrows of 10 and no shaft.
    g.arrow = std::min(std::max(across, 1), g.len / 2);
    const int shaft = std::max(0, g.len - 2 * g.arrow);
    g.thumb = std::min(std::max(across, 6), shaft);
    const int span = shaft - g.thumb;
    g.thumbAt = g.arrow;
    // An empty range would divide by zero below, and std::clamp needs lo <= hi; in those cases the
    // thumb rests against the first arrow.
    if (b.hi > b.lo && span > 0)
        g.thumbAt += static_cast<int>(static_cast<int64_t>(std::clamp(b.pos, b.lo, b.hi) - b.lo) * span / (b.hi - b.lo));
    return g;
}

// The position a thumb whose first pixel lies at px stands for.
int PosAt(HWND h, const Bar &b, int px) {
    const Geometry g = Measure(h, b);
    const int span = g.len - 2 * g.arrow - g.thumb;
    if (span <= 0 || b.hi <= b.lo) return b.lo;
    const int off = std::clamp(px - g.arrow, 0, span);
    // Adding span / 2 rounds to the nearest position. With the span of 52 above, px 42 gives off
    // 26 and (2600 + 26) / 52 = 50.
    return b.lo + static_cast<int>((static_cast<int64_t>(off) * (b.hi - b.lo) + span / 2) / span);
}

// SendMessage returns after the parent has handled the message, so pos and range may already have
// changed when Tell comes back.
void Tell(HWND h, int code, int pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    const bool thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    SendMessageA(parent, Vert(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, thumb ? pos : 0),
                 reinterpret_cast<LPARAM>(h));
}

void Paint(HWND h, HDC dc, const Bar &b) {
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, ControlBrush(h, dc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR));
    const bool v = Vert(h);
    const Geometry g = Measure(h, b);
    auto span = [&](int a, int n) { return v ? RECT{0, a, c.right, a + n} : RECT{a, 0, a + n, c.bottom}; };
    RECT first = span(0, g.arrow), last = span(g.len - g.arrow, g.arrow), thumb = span(g.thumbAt, g.thumb);
    for (RECT *r : {&first, &last, &thumb}) {
        FillRect(dc, r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, r, EDGE_RAISED, BF_RECT);
    }
}

LRESULT BarProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Handled ahead of Make, which would otherwise set up fresh state for a window that is going
    // away.
    if (m == WM_NCDESTROY) {
        Bars().Drop(h);
        return DefWindowProcA(h, m, w, l);
    }
    // This reference keeps the Bar alive if the parent destroys the window from inside Tell.
    std::shared_ptr<Bar> b = Bars().Make(h);
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            Paint(h, dc, *b);
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        if (!Enabled(h)) return 0;
        const int at = Vert(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l);
        const Geometry g = Measure(h, *b);
        // With the capture, moves and the release reach the bar even when the pointer has left it.
        SetCapture(h);
        if (at >= g.thumbAt && at < g.thumbAt + g.thumb && at >= g.arrow && at < g.len - g.arrow) {
            b->dragging = true;
            // Keeps the thumb from jumping to the pointer: pressed at 45 with thumbAt 42, grab is
            // 3, and a move to 55 is measured as 52.
            b->grab = at - g.thumbAt;
            b->trackPos = b->pos;
            return 0;
        }
        b->clicked = true;
        if (at < g.arrow) Tell(h, SB_LINEUP, 0);
        else if (at >= g.len - g.arrow) Tell(h, SB_LINEDOWN, 0);
        else if (at < g.thumbAt) Tell(h, SB_PAGEUP, 0);
        else Tell(h, SB_PAGEDOWN, 0);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (b->dragging) {
            const int at = Vert(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l);
            b->trackPos = PosAt(h, *b, at - b->grab);
            Tell(h, SB_THUMBTRACK, b->trackPos);
        }
        return 0;
    case WM_LBUTTONUP:
        if (b->dragging || b->clicked) {
            const bool thumb = b->dragging;
            // State is reset and the capture released before the parent is told, since its handler
            // may send messages back to this window.
            b->dragging = b->clicked = false;
            ReleaseCapture();
            if (thumb) Tell(h, SB_THUMBPOSITION, b->trackPos);
            Tell(h, SB_ENDSCROLL, 0);
        }
        return 0;
    case WM_KEYDOWN: {
        int code;
        switch (w) {
        case VK_LEFT: case VK_UP: code = SB_LINEUP; break;
        case VK_RIGHT: case VK_DOWN: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
        }
        Tell(h, code, 0);
        return 0;
    }
    case WM_KEYUP:
        switch (w) {
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
            Tell(h, SB_ENDSCROLL, 0);
        }
        return 0;
    case SBM_SETPOS: {
        const int old = b->pos;
        // The range may be stored reversed, so the bounds are sorted first: range 100 to 0 with a
        // request of 150 gives 100.
        b->pos = std::clamp(static_cast<int>(w), std::min(b->lo, b->hi), std::max(b->lo, b->hi));
        if (l) InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS: return b->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = b->pos;
        b->lo = static_cast<int>(w), b->hi = static_cast<int>(l);
        // A narrower range pulls the position in: pos 80 becomes 50 under 0 to 50, while the reply
        // is still 80.
        b->pos = std::clamp(b->pos, std::min(b->lo, b->hi), std::max(b->lo, b->hi));
        if (m == SBM_SETRANGEREDRAW) InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_GETRANGE:
        if (w) *reinterpret_cast<int *>(w) = b->lo;
        if (l) *reinterpret_cast<int *>(l) = b->hi;
        return 0;
    default: return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

void RegisterScrollBarClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.hInstance = PlatformModule();
    wc.lpfnWndProc = BarProc;
    wc.lpszClassName = "SCROLLBAR";
    RegisterClassA(&wc);
}

bool IsScrollBarControl(HWND h) {
    // A longer class name is cut to 15 characters, which still cannot equal the nine of SCROLLBAR.
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    return strcasecmp(cls, "SCROLLBAR") == 0;
}

// Leaves pos and the drag state untouched; the bar moves if the parent answers. False means that h
// is not a scroll bar.
bool DragScrollBarThumb(HWND h, int pos) {
    if (!IsScrollBarControl(h)) return false;
    std::shared_ptr<Bar> b = Bars().Make(h);
    const int p = std::clamp(pos, std::min(b->lo, b->hi), std::max(b->lo, b->hi));
    Tell(h, SB_THUMBTRACK, p);
    Tell(h, SB_THUMBPOSITION, p);
    Tell(h, SB_ENDSCROLL, 0);
    return true;
}

} // namespace yx::plat
