// Common controls: tabs, trackbars and up-down controls.
#include "controls.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

// Implements the window procedures of tabs, trackbars and up-down controls and registers their
// classes. Each procedure first offers a message to a shared handler for erasing, font and
// enabling, then fetches the control's state by window handle and acts on it; the state is dropped
// at WM_NCDESTROY. User input changes the state, repaints and tells the parent, while the setter
// messages send no notification of their own. ChooseInCommonControl lets code choose a tab or move
// a trackbar along the same path as the mouse.
template <class T>
HGDIOBJ Obj(T h) {
    return reinterpret_cast<HGDIOBJ>(h);
}

LRESULT Notify(HWND h, UINT code, NMHDR *hdr) { return NotifyParentHdr(h, code, hdr); }

int FontHeight(HWND h) { return ControlTextMetrics(h).tmHeight; }

// Answers the messages the three controls treat alike. r is written only when the result is true,
// so a caller must not read it otherwise.
bool CommonMessage(HWND h, UINT m, WPARAM w, LPARAM l, LRESULT &r) {
    switch (m) {
    // Claims the background as erased, because each paint routine fills the whole client area
    // itself.
    case WM_ERASEBKGND: r = 1; return true;
    case WM_SETFONT:
        SetControlFont(h, reinterpret_cast<HFONT>(w));
        if (l) InvalidateRect(h, nullptr, TRUE);
        r = 0;
        return true;
    case WM_GETFONT: r = reinterpret_cast<LRESULT>(ControlFont(h)); return true;
    // The controls draw differently when disabled, so a change has to repaint them.
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); r = 0; return true;
    default: return false;
    }
}

// ---- tabs ------------------------------------------------------------------------

struct Tab {
    std::string text;
    LPARAM param = 0;
};
struct Tabs {
    std::vector<Tab> tabs;
    // -1 only while there are no tabs: the first insertion selects tab 0, and deleting the current
    // tab falls back to 0.
    int cur = -1;
};
StateMap<Tabs> &TabStates() {
    static auto *m = new StateMap<Tabs>;
    return *m;
}

// The label rectangles, left to right along the top.
std::vector<RECT> TabRects(HWND h, const Tabs &t) {
    HDC dc = GetDC(h);
    // The control's font must be selected before measuring, or the widths would not match what
    // PaintTabs draws.
    HFONT f = ControlFont(h);
    HGDIOBJ old = f ? SelectObject(dc, Obj(f)) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    std::vector<RECT> out;
    int x = 2;
    for (const Tab &tab : t.tabs) {
        SIZE sz{0, 0};
        GetTextExtentPoint32A(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &sz);
        // A label is its text width plus 12, starting at x = 2: texts 30 and 40 wide give 2 to 44
        // and 44 to 96. Painting and hit testing both use these rectangles.
        out.push_back(RECT{x, 2, x + sz.cx + 12, 2 + tm.tmHeight + 6});
        x = out.back().right;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(h, dc);
    return out;
}

// Equals the bottom edge of the labels (2 + height + 6), so the body starts right below them.
int TabRowHeight(HWND h) { return FontHeight(h) + 8; }

void PaintTabs(HWND h, HDC dc, Tabs &t) {
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    RECT body{c.left, TabRowHeight(h), c.right, c.bottom};
    DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
    HFONT f = ControlFont(h);
    HGDIOBJ old = f ? SelectObject(dc, Obj(f)) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(Enabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const std::vector<RECT> rects = TabRects(h, t);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        // The current tab grows by 2 pixels and gives one back at the bottom, so it covers the
        // first pixel row of the body's edge and looks joined to it.
        if (static_cast<int>(i) == t.cur) InflateRect(&r, 2, 2), r.bottom -= 1;
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        DrawTextA(dc, t.tabs[i].text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    if (old) SelectObject(dc, old);
}

// A change of tab as a click makes it: the parent may refuse it.
bool ChooseTab(HWND h, Tabs &t, int i) {
    // Indexes out of range are refused here, so callers may pass them. Choosing the current tab
    // again sends no notification.
    if (i < 0 || i >= static_cast<int>(t.tabs.size()) || i == t.cur) return false;
    NMHDR hdr{};
    // A nonzero answer from the parent keeps the old tab.
    if (Notify(h, TCN_SELCHANGING, &hdr)) return false;
    // Set before TCN_SELCHANGE goes out, so a parent that asks for the selection in its handler
    // gets the new one.
    t.cur = i;
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, TCN_SELCHANGE, &hdr);
    return true;
}

LRESULT TabProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    LRESULT r;
    if (CommonMessage(h, m, w, l, r)) return r;
    // Handled before Make below, which would otherwise create a new state for a window that is
    // going away.
    if (m == WM_NCDESTROY) {
        TabStates().Drop(h);
        return DefWindowProcA(h, m, w, l);
    }
    // Holding the shared_ptr keeps the state alive for this message, even if the parent destroys
    // the control while it handles a notification.
    std::shared_ptr<Tabs> t = TabStates().Make(h);
    const int n = static_cast<int>(t->tabs.size());
    // For the messages that take an index; -1 stays negative and fails the range checks.
    const int i = static_cast<int>(static_cast<intptr_t>(w));
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            PaintTabs(h, dc, *t);
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        if (!Enabled(h)) return 0;
        const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        const std::vector<RECT> rects = TabRects(h, *t);
        for (size_t k = 0; k < rects.size(); ++k)
            if (PtInRect(&rects[k], p)) ChooseTab(h, *t, static_cast<int>(k));
        return 0;
    }
    case WM_KEYDOWN:
        // A step past either end gives an index that ChooseTab refuses, so the arrows stop there.
        if (w == VK_LEFT || w == VK_RIGHT) ChooseTab(h, *t, t->cur + (w == VK_RIGHT ? 1 : -1));
        return 0;
    case TCM_GETITEMCOUNT: return n;
    case TCM_INSERTITEMA: {
        const auto *item = reinterpret_cast<const TCITEMA *>(l);
        if (!item) return -1;
        Tab tab;
        if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
        if (item->mask & TCIF_PARAM) tab.param = item->lParam;
        // An index past the end appends, a negative one inserts at the front; the place actually
        // used is returned.
        const int at = std::clamp(i, 0, n);
        t->tabs.insert(t->tabs.begin() + at, tab);
        // The selection stays on the same tab: with tab 1 current, inserting at 0 makes it tab 2.
        if (t->cur < 0) t->cur = 0;
        else if (t->cur >= at && n > 0) ++t->cur;
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case TCM_SETITEMA:
    case TCM_GETITEMA: {
        auto *item = reinterpret_cast<TCITEMA *>(l);
        if (!item || i < 0 || i >= n) return FALSE;
        Tab &tab = t->tabs[static_cast<size_t>(i)];
        if (m == TCM_SETITEMA) {
            // Only the fields named in the mask change; the others keep their values.
            if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
            if (item->mask & TCIF_PARAM) tab.param = item->lParam;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        // Text goes into the caller's buffer, cut to cchTextMax with its terminator.
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
            snprintf(item->pszText, static_cast<size_t>(item->cchTextMax), "%s", tab.text.c_str());
        if (item->mask & TCIF_PARAM) item->lParam = tab.param;
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (i < 0 || i >= n) return FALSE;
        t->tabs.erase(t->tabs.begin() + i);
        // Deleting tab 1 while 3 is current leaves 2 current, the same tab. Deleting the current
        // tab selects the first one, without telling the parent.
        if (t->cur == i) t->cur = t->tabs.empty() ? -1 : 0;
        else if (t->cur > i) --t->cur;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_DELETEALLITEMS:
        t->tabs.clear();
        t->cur = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMRECT: {
        const std::vector<RECT> rects = TabRects(h, *t);
        if (i < 0 || i >= n || !l) return FALSE;
        *reinterpret_cast<RECT *>(l) = rects[static_cast<size_t>(i)];
        return TRUE;
    }
    case TCM_GETCURSEL: return t->cur;
    // Selects without asking or telling the parent, unlike ChooseTab, and returns the previous
    // index.
    case TCM_SETCURSEL: {
        if (i < 0 || i >= n) return -1;
        const int old = t->cur;
        t->cur = i;
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_ADJUSTRECT: {
        // TRUE: a display rectangle to the window's; FALSE: the other way
        auto *rc = reinterpret_cast<RECT *>(l);
        if (!rc) return 0;
        // With a font 13 high, top is 21: a window rectangle 0, 0, 200, 100 becomes a display area
        // of 2, 23, 198, 98. The other direction undoes exactly these steps.
        const int top = TabRowHeight(h);
        if (w) rc->left -= 2, rc->right += 2, rc->top -= top + 2, rc->bottom += 2;
        else rc->left += 2, rc->right -= 2, rc->top += top + 2, rc->bottom -= 2;
        return 0;
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

// ---- trackbars -----------------------------------------------------------------

struct Track {
    // The setters keep lo <= hi and pos between them; std::clamp relies on that order.
    int lo = 0, hi = 100, pos = 0;
    int line = 1, page = 20;
    int selStart = 0, selEnd = 0;
    int freq = 1;
    // Ticks set one by one, unsorted and without the two ends, which are ticked anyway.
    std::vector<int> tics;
    bool dragging = false;
};
StateMap<Track> &Tracks() {
    static auto *m = new StateMap<Track>;
    return *m;
}

bool Vertical(HWND h) { return (StyleOf(h) & TBS_VERT) != 0; }

// The channel's first and last pixel along the bar.
void Channel(HWND h, int &a, int &b) {
    RECT c;
    GetClientRect(h, &c);
    const int len = Vertical(h) ? c.bottom : c.right;
    // Leaves room for half a thumb at both ends. In a tiny window b is still a + 1, so the
    // divisions by b - a below hold.
    a = 8, b = std::max(a + 1, len - 9);
}

int PosToPixel(HWND h, const Track &t, int pos) {
    int a, b;
    Channel(h, a, b);
    if (t.hi <= t.lo) return a;
    // The product is taken in 64 bits because range times pixels can exceed an int. In a bar 217
    // long the channel runs from 8 to 208, so 25 of 0 to 100 lies at 8 + 25 * 200 / 100 = 58.
    return a + static_cast<int>(static_cast<int64_t>(pos - t.lo) * (b - a) / (t.hi - t.lo));
}

int PixelToPos(HWND h, const Track &t, int px) {
    int a, b;
    Channel(h, a, b);
    // A drag beyond the channel counts as its end.
    px = std::clamp(px, a, b);
    if (b <= a) return t.lo;
    // Adding half the divisor rounds to the nearest position. In the same bar pixel 57 gives (4900
    // + 100) / 200 = 25, and pixel 59 gives 5200 / 200 = 26.
    return t.lo + static_cast<int>((static_cast<int64_t>(px - a) * (t.hi - t.lo) + (b - a) / 2) / (b - a));
}

void Scroll(HWND h, int code, int pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    // Only the two thumb codes carry a position in the high word; the others send 0.
    const bool thumb = code == TB_THUMBPOSITION || code == TB_THUMBTRACK;
    SendMessageA(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, thumb ? pos : 0),
                 reinterpret_cast<LPARAM>(h));
}

// The one path for mouse and keys: clamps, repaints and then notifies, so the parent sees the
// final position. It notifies even when the position did not change.
void MoveTo(HWND h, Track &t, int pos, int code) {
    t.pos = std::clamp(pos, t.lo, t.hi);
    InvalidateRect(h, nullptr, TRUE);
    Scroll(h, code, t.pos);
}

void PaintTrack(HWND h, HDC dc, Track &t) {
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    const bool v = Vertical(h);
    int a, b;
    Channel(h, a, b);
    const int mid = (v ? c.right : c.bottom) / 2 - 4;
    RECT ch = v ? RECT{mid - 2, a, mid + 2, b + 1} : RECT{a, mid - 2, b + 1, mid + 2};
    DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT);
    if ((StyleOf(h) & TBS_ENABLESELRANGE) && t.selEnd > t.selStart) {
        const int s0 = PosToPixel(h, t, t.selStart), s1 = PosToPixel(h, t, t.selEnd);
        RECT sel = v ? RECT{mid - 1, s0, mid + 1, s1 + 1} : RECT{s0, mid - 1, s1 + 1, mid + 1};
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    // The two ends are always ticked, then come the single ticks, then the automatic ones strictly
    // between the ends. The test for freq > 0 keeps that loop from running forever.
    if (!(StyleOf(h) & TBS_NOTICKS)) {
        std::vector<int> ticks{t.lo, t.hi};
        ticks.insert(ticks.end(), t.tics.begin(), t.tics.end());
        if ((StyleOf(h) & TBS_AUTOTICKS) && t.freq > 0)
            for (int p = t.lo + t.freq; p < t.hi; p += t.freq) ticks.push_back(p);
        for (int p : ticks) {
            const int px = PosToPixel(h, t, p);
            RECT tick = v ? RECT{mid + 8, px, mid + 12, px + 1} : RECT{px, mid + 8, px + 1, mid + 12};
            FillRect(dc, &tick, GetSysColorBrush(COLOR_BTNTEXT));
        }
    }
    const int px = PosToPixel(h, t, t.pos);
    // Nine pixels along the bar, centred on the position, and drawn last so that it lies over the
    // channel and the selection.
    RECT thumb = v ? RECT{mid - 8, px - 4, mid + 8, px + 5} : RECT{px - 4, mid - 8, px + 5, mid + 8};
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
}

LRESULT TrackProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    LRESULT r;
    if (CommonMessage(h, m, w, l, r)) return r;
    if (m == WM_NCDESTROY) {
        Tracks().Drop(h);
        return DefWindowProcA(h, m, w, l);
    }
    std::shared_ptr<Track> t = Tracks().Make(h);
    // Used by the setters that leave the switch with break: wParam asks for a repaint and lParam
    // holds the value.
    const bool redraw = w != 0;
    const int v = static_cast<int>(l);
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            PaintTrack(h, dc, *t);
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        if (!Enabled(h)) return 0;
        SetFocus(h);
        // With the capture, moves and the button release still arrive when the pointer leaves the
        // bar.
        SetCapture(h);
        t->dragging = true;
        // The thumb jumps to the click at once, and the drag goes on from there.
        MoveTo(h, *t, PixelToPos(h, *t, Vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l)), TB_THUMBTRACK);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (t->dragging) MoveTo(h, *t, PixelToPos(h, *t, Vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l)), TB_THUMBTRACK);
        return 0;
    case WM_LBUTTONUP:
        if (t->dragging) {
            // Ends the drag, then reports the final position followed by the end of tracking.
            t->dragging = false;
            ReleaseCapture();
            Scroll(h, TB_THUMBPOSITION, t->pos);
            Scroll(h, TB_ENDTRACK, t->pos);
        }
        return 0;
    case WM_KEYDOWN: {
        // pos may leave the range here, since MoveTo clamps it. A key that is not listed returns
        // without a notification.
        int code = -1, pos = t->pos;
        switch (w) {
        case VK_LEFT: case VK_UP: code = TB_LINEUP, pos -= t->line; break;
        case VK_RIGHT: case VK_DOWN: code = TB_LINEDOWN, pos += t->line; break;
        case VK_PRIOR: code = TB_PAGEUP, pos -= t->page; break;
        case VK_NEXT: code = TB_PAGEDOWN, pos += t->page; break;
        case VK_HOME: code = TB_TOP, pos = t->lo; break;
        case VK_END: code = TB_BOTTOM, pos = t->hi; break;
        default: return 0;
        }
        MoveTo(h, *t, pos, code);
        Scroll(h, TB_ENDTRACK, t->pos);
        return 0;
    }
    case TBM_GETPOS: return t->pos;
    case TBM_GETRANGEMIN: return t->lo;
    case TBM_GETRANGEMAX: return t->hi;
    case TBM_SETPOS: t->pos = std::clamp(v, t->lo, t->hi); break;
    // The casts to int16_t keep negative limits: a low word of 0xFFF6 means -10.
    case TBM_SETRANGE: t->lo = static_cast<int16_t>(LOWORD(l)), t->hi = static_cast<int16_t>(HIWORD(l)); break;
    case TBM_SETRANGEMIN: t->lo = v; break;
    case TBM_SETRANGEMAX: t->hi = v; break;
    case TBM_SETTIC:
        // A tick on or beyond an end is refused; the ends have their own.
        if (v <= t->lo || v >= t->hi) return FALSE;
        t->tics.push_back(v);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TBM_GETTIC: {
        // Sorted in a copy, so index 0 is the lowest tick whatever the order of insertion. The two
        // ends are not included.
        std::vector<int> s = t->tics;
        std::sort(s.begin(), s.end());
        return w < s.size() ? s[w] : -1;
    }
    case TBM_CLEARTICS: t->tics.clear(); break;
    case TBM_GETNUMTICS: {
        if (StyleOf(h) & TBS_NOTICKS) return 0;
        LRESULT n = 2 + static_cast<LRESULT>(t->tics.size());
        // Matches the ticks PaintTrack draws: 0 to 100 with a frequency of 10 gives 99 / 10 = 9,
        // for 10 up to 90. An empty range would give a negative count, so it is held at 0.
        if ((StyleOf(h) & TBS_AUTOTICKS) && t->freq > 0) n += std::max(0, (t->hi - t->lo - 1) / t->freq);
        return n;
    }
    case TBM_SETSEL: t->selStart = static_cast<int16_t>(LOWORD(l)), t->selEnd = static_cast<int16_t>(HIWORD(l)); break;
    case TBM_SETSELSTART: t->selStart = v; break;
    case TBM_SETSELEND: t->selEnd = v; break;
    case TBM_GETSELSTART: return t->selStart;
    case TBM_GETSELEND: return t->selEnd;
    case TBM_CLEARSEL: t->selStart = t->selEnd = 0; break;
    // At least 1, because the frequency is a divisor and a loop step.
    case TBM_SETTICFREQ: t->freq = std::max(1, static_cast<int>(w)); InvalidateRect(h, nullptr, TRUE); return 0;
    case TBM_SETPAGESIZE: { const int old = t->page; t->page = v; return old; }
    case TBM_GETPAGESIZE: return t->page;
    case TBM_SETLINESIZE: { const int old = t->line; t->line = v; return old; }
    case TBM_GETLINESIZE: return t->line;
    default: return DefWindowProcA(h, m, w, l);
    }
    // the range and position setters: the position stays inside the range
    if (t->hi < t->lo) std::swap(t->lo, t->hi);
    // Runs after the limits are put in order, as std::clamp needs. A narrower range pulls the
    // position in with it.
    t->pos = std::clamp(t->pos, t->lo, t->hi);
    // These three repaint whatever wParam says.
    if (redraw || m == TBM_CLEARTICS || m == TBM_SETSELSTART || m == TBM_SETSELEND) InvalidateRect(h, nullptr, TRUE);
    return 0;
}

// ---- up-down controls ------------------------------------------------------------

constexpr UINT_PTR kRepeatTimer = 1;

struct UpDown {
    int lo = 100, hi = 0, pos = 0; // the system's default range runs backwards
    HWND buddy = nullptr;
    int held = 0; // +1 or -1 while an arrow is held
};
StateMap<UpDown> &UpDowns() {
    static auto *m = new StateMap<UpDown>;
    return *m;
}

bool Horizontal(HWND h) { return (StyleOf(h) & UDS_HORZ) != 0; }

void ShowInBuddy(HWND h, const UpDown &u) {
    // Only a control with UDS_SETBUDDYINT writes to its buddy; the others leave the text to the
    // program.
    if (!u.buddy || !(StyleOf(h) & UDS_SETBUDDYINT)) return;
    char buf[16];
    snprintf(buf, sizeof buf, "%d", u.pos);
    SetWindowTextA(u.buddy, buf);
}

// The buddy's number, when it holds one.
bool ReadBuddy(HWND h, UpDown &u) {
    // Without a buddy to read, the stored position counts as valid.
    if (!u.buddy || !(StyleOf(h) & UDS_SETBUDDYINT)) return true;
    char buf[32] = {};
    GetWindowTextA(u.buddy, buf, sizeof buf);
    std::string s;
    // Separators are skipped, so "1,234" reads as 1234.
    for (const char *p = buf; *p; ++p)
        if (*p != ',' && *p != ' ') s += *p;
    char *end = nullptr;
    const long v = strtol(s.c_str(), &end, 10);
    // Empty text or trailing characters fail and leave the stored position as it was.
    if (s.empty() || *end) return false;
    u.pos = static_cast<int>(v);
    return true;
}

// One step up (+1) or down (-1) from the current position, as the parent
// allows it.
void Step(HWND h, UpDown &u, int dir) {
    // Starts from what the user may have typed; text that is no number leaves the last position as
    // the start.
    ReadBuddy(h, u);
    const int lo = std::min(u.lo, u.hi), hi = std::max(u.lo, u.hi);
    // "up" moves towards the range's maximum, whichever end that is
    const int delta = u.hi >= u.lo ? dir : -dir;
    // With the default range of 100 down to 0, "up" from 50 gives 49, because the maximum is 0.
    int next = u.pos + delta;
    if (next < lo || next > hi) {
        // At a limit the step is dropped, unless UDS_WRAP sends it to the opposite end.
        if (!(StyleOf(h) & UDS_WRAP)) return;
        next = next < lo ? hi : lo;
    }
    NMUPDOWN nm{};
    nm.iPos = u.pos;
    nm.iDelta = next - u.pos;
    // The parent sees the move before it happens. A nonzero answer cancels it, and a changed
    // iDelta replaces the step.
    if (Notify(h, UDN_DELTAPOS, &nm.hdr)) return;
    // Clamped again, since the parent may have chosen a delta that leads out of the range.
    u.pos = std::clamp(u.pos + nm.iDelta, lo, hi);
    ShowInBuddy(h, u);
    if (HWND parent = GetParent(h))
        SendMessageA(parent, Horizontal(h) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, u.pos),
                     reinterpret_cast<LPARAM>(h));
}

void Attach(HWND h, UpDown &u, HWND buddy) {
    // A null buddy detaches the control, and without an alignment style neither window is moved.
    u.buddy = buddy;
    if (!buddy) return;
    const DWORD s = StyleOf(h);
    if (!(s & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    // the control sits at the buddy's side, inside its old width
    RECT br, me;
    GetWindowRect(buddy, &br);
    GetWindowRect(h, &me);
    HWND parent = GetParent(h);
    // GetWindowRect gives screen coordinates, but MoveWindow places a child in its parent's.
    POINT a{br.left, br.top};
    ScreenToClient(parent, &a);
    const int bw = br.right - br.left, bh = br.bottom - br.top, w = me.right - me.left;
    // A buddy 100 wide and a control 16 wide end as 84 and 16, so together they fill the old
    // width.
    if (s & UDS_ALIGNRIGHT) {
        MoveWindow(buddy, a.x, a.y, bw - w, bh, TRUE);
        MoveWindow(h, a.x + bw - w, a.y, w, bh, TRUE);
    } else {
        MoveWindow(buddy, a.x + w, a.y, bw - w, bh, TRUE);
        MoveWindow(h, a.x, a.y, w, bh, TRUE);
    }
}

void PaintUpDown(HWND h, HDC dc, const UpDown &u) {
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    const bool horz = Horizontal(h);
    RECT first = horz ? RECT{0, 0, c.right / 2, c.bottom} : RECT{0, 0, c.right, c.bottom / 2};
    RECT second = horz ? RECT{c.right / 2, 0, c.right, c.bottom} : RECT{0, c.bottom / 2, c.right, c.bottom};
    // the "up" half is the top (or the right one)
    RECT up = horz ? second : first, down = horz ? first : second;
    DrawEdge(dc, &up, u.held > 0 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    DrawEdge(dc, &down, u.held < 0 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    auto arrow = [&](const RECT &r, bool pointsUp) {
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // Three rows of 1, 3 and 5 pixels make the arrow, widening downwards for "up" and upwards
        // for "down".
        for (int k = 0; k < 3; ++k) {
            const int y = pointsUp ? cy - 1 + k : cy + 1 - k;
            RECT row{cx - k, y, cx + k + 1, y + 1};
            FillRect(dc, &row, GetSysColorBrush(Enabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        }
    };
    arrow(up, true);
    arrow(down, false);
}

LRESULT UpDownProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    LRESULT r;
    if (CommonMessage(h, m, w, l, r)) return r;
    if (m == WM_NCDESTROY) {
        UpDowns().Drop(h);
        return DefWindowProcA(h, m, w, l);
    }
    std::shared_ptr<UpDown> u = UpDowns().Make(h);
    switch (m) {
    case WM_CREATE:
        if (StyleOf(h) & UDS_AUTOBUDDY) {
            // the window made just before this one, among the parent's children
            HWND prev = nullptr;
            // Among the siblings with a smaller serial the largest wins: for a control with serial
            // 8 and siblings 4, 7 and 9 that is 7.
            for (const auto &kv : WindowTable().Snapshot()) {
                std::shared_ptr<Window> me = GetWindow(h);
                if (me && kv.second->parent == me->parent && kv.second->serial < me->serial &&
                    (!prev || kv.second->serial > GetWindow(prev)->serial))
                    prev = reinterpret_cast<HWND>(kv.first);
            }
            Attach(h, *u, prev);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            PaintUpDown(h, dc, *u);
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick clicks arrives under this message and
    // must step as well.
    case WM_LBUTTONDBLCLK: {
        if (!Enabled(h)) return 0;
        RECT c;
        GetClientRect(h, &c);
        const bool upHalf = Horizontal(h) ? GET_X_LPARAM(l) >= c.right / 2 : GET_Y_LPARAM(l) < c.bottom / 2;
        // held is set before Step, and the repeat timer and the sunken arrow both go by it.
        u->held = upHalf ? 1 : -1;
        SetCapture(h);
        InvalidateRect(h, nullptr, TRUE);
        Step(h, *u, u->held);
        // A longer wait before the first repeat; WM_TIMER then sets the same timer to 100 ms.
        SetTimer(h, kRepeatTimer, 250, nullptr);
        return 0;
    }
    case WM_TIMER:
        // A tick already queued when the timer was killed can still arrive, and held is 0 by then.
        if (w == kRepeatTimer && u->held) {
            Step(h, *u, u->held);
            SetTimer(h, kRepeatTimer, 100, nullptr);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (u->held) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here; that nested
            // call finds 0, so the parent gets SB_ENDSCROLL once.
            u->held = 0;
            KillTimer(h, kRepeatTimer);
            if (m == WM_LBUTTONUP) ReleaseCapture();
            InvalidateRect(h, nullptr, TRUE);
            if (HWND parent = GetParent(h))
                SendMessageA(parent, Horizontal(h) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, u->pos),
                             reinterpret_cast<LPARAM>(h));
        }
        return 0;
    // The maximum is in the low word and the minimum in the high word, both signed. They are
    // stored as given, so a reversed range stays reversed.
    case UDM_SETRANGE: u->hi = static_cast<int16_t>(LOWORD(l)), u->lo = static_cast<int16_t>(HIWORD(l)); return 0;
    case UDM_GETRANGE: return static_cast<LRESULT>(MAKELPARAM(u->hi, u->lo));
    case UDM_SETRANGE32: u->lo = static_cast<int>(w), u->hi = static_cast<int>(l); return 0;
    case UDM_GETRANGE32:
        if (w) *reinterpret_cast<int *>(w) = u->lo;
        if (l) *reinterpret_cast<int *>(l) = u->hi;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = u->pos;
        // The range may run backwards, so its ends are ordered first. Returns the old position.
        u->pos = std::clamp(m == UDM_SETPOS ? static_cast<int>(static_cast<int16_t>(LOWORD(l))) : static_cast<int>(l),
                            std::min(u->lo, u->hi), std::max(u->lo, u->hi));
        ShowInBuddy(h, *u);
        return old;
    }
    case UDM_GETPOS: {
        const bool ok = ReadBuddy(h, *u);
        // The high word is 1 when the buddy's text is no number; the low word is then the last
        // known position.
        return static_cast<LRESULT>(MAKELPARAM(u->pos, ok ? 0 : 1));
    }
    case UDM_GETPOS32: {
        const bool ok = ReadBuddy(h, *u);
        // The flag reports an error, so it is TRUE when reading failed.
        if (l) *reinterpret_cast<BOOL *>(l) = ok ? FALSE : TRUE;
        return u->pos;
    }
    case UDM_SETBUDDY: {
        HWND old = u->buddy;
        // Returns the former buddy, which is not moved or resized back.
        Attach(h, *u, reinterpret_cast<HWND>(w));
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    default: return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

void RegisterCommonControlClasses() {
    WNDCLASSA wc{};
    // One WNDCLASSA serves the three classes in turn; only the procedure and the name change
    // between the calls.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.hInstance = PlatformModule();
    wc.lpfnWndProc = TabProc;
    wc.lpszClassName = WC_TABCONTROLA;
    RegisterClassA(&wc);
    wc.lpfnWndProc = TrackProc;
    wc.lpszClassName = TRACKBAR_CLASSA;
    RegisterClassA(&wc);
    wc.lpfnWndProc = UpDownProc;
    wc.lpszClassName = UPDOWN_CLASSA;
    RegisterClassA(&wc);
    RegisterToolbarClass();
    RegisterHotKeyClass();
}

// Returns false for other window classes and for a tab that ChooseTab refuses, so the caller can
// tell that nothing changed.
bool ChooseInCommonControl(HWND h, int index) {
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (strcasecmp(cls, WC_TABCONTROLA) == 0) {
        std::shared_ptr<Tabs> t = TabStates().Get(h);
        return t && ChooseTab(h, *t, index);
    }
    if (strcasecmp(cls, TRACKBAR_CLASSA) == 0) {
        // a drag of the thumb to the position
        std::shared_ptr<Track> t = Tracks().Make(h);
        // Sends what a mouse drag would: tracking, final position, end of tracking. MoveTo clamps
        // the index, so this branch always succeeds.
        MoveTo(h, *t, index, TB_THUMBTRACK);
        Scroll(h, TB_THUMBPOSITION, t->pos);
        Scroll(h, TB_ENDTRACK, t->pos);
        return true;
    }
    return false;
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API void InitCommonControls(void) { EnsureControlClasses(); }

YXPLAT_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *pInit) {
    // The structure size must match exactly; which classes the caller asks for is not looked at.
    if (!pInit || pInit->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    EnsureControlClasses();
    return TRUE;
}
