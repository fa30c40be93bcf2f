// Tooltips: a pop-up that names the tool under a resting pointer. Tools are
// rectangles of a window (or whole windows); the tip learns of the mouse by
// subclassing the tool window (TTF_SUBCLASS) or through TTM_RELAYEVENT.
#include "controls.h"

#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

// Ids of the tip window's two timers. A repeating timer fires until killed, so Show kills the
// first as it starts and Hide kills both.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;
// The pointer value -1 in lpszText marks a text to be asked for by notification. It must be
// compared and never read through.
const LPSTR kCallback = reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1));

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    // With hwnd this forms the key that FindTool looks up. Under TTF_IDISHWND it holds the tool's
    // own window handle.
    UINT_PTR id = 0;
    // In client coordinates of hwnd; ToolAt ignores it for TTF_IDISHWND tools.
    RECT rect{};
    HINSTANCE hinst = nullptr;
    std::string text;
    bool callback = false;
    LPARAM param = 0;
};
struct Tip {
    std::vector<Tool> tools;
    bool active = true;
    // An index into tools, or -1 for none, so DropTool has to adjust it whenever an earlier
    // element goes.
    int cur = -1;        // the tool under the pointer
    bool popped = false; // hidden by a click or time-out until the pointer leaves the tool
    // Set by Show and cleared by Hide, which sends TTN_POP only when it was set.
    bool shown = false;
    // Milliseconds, indexed by the TTDT_ constants.
    int delays[4] = {0, 100, 5000, 500}; // automatic, reshow, auto-pop, initial
    int maxWidth = -1;
};
StateMap<Tip> &Tips() {
    // Allocated once and never freed, so no static destructor can remove the map while a window
    // procedure still needs it at exit.
    static auto *m = new StateMap<Tip>;
    return *m;
}

// The tool windows subclassed by tips: their old procedures and tips.
struct Subclass {
    WNDPROC old = nullptr;
    std::vector<HWND> tips;
};
// Guards Subs. It is not recursive, so it must not be held while a message is sent or an old
// procedure is called.
std::mutex &SubMu() {
    static auto *m = new std::mutex;
    return *m;
}
std::map<HWND, Subclass> &Subs() {
    static auto *m = new std::map<HWND, Subclass>;
    return *m;
}

LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l);

void Relay(HWND tip, Tip &t, const MSG &msg);

void Watch(HWND tool, HWND tip) {
    std::lock_guard<std::mutex> lock(SubMu());
    auto it = Subs().find(tool);
    if (it == Subs().end()) {
        Subclass s;
        s.old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(tool, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
        // A zero result means there is no procedure to forward to, so nothing is recorded.
        if (!s.old) return;
        it = Subs().emplace(tool, s).first;
    }
    // A tip with several tools in one window is listed once; a second entry would relay each mouse
    // message to it twice.
    if (std::find(it->second.tips.begin(), it->second.tips.end(), tip) == it->second.tips.end())
        it->second.tips.push_back(tip);
}

// The tip no longer watches the window (its last subclassed tool there went).
void Unwatch(HWND tool, HWND tip) {
    std::lock_guard<std::mutex> lock(SubMu());
    auto it = Subs().find(tool);
    if (it == Subs().end()) return;
    auto &v = it->second.tips;
    v.erase(std::remove(v.begin(), v.end(), tip), v.end());
    // The old procedure is put back only while SubclassProc is still the window's current one. If
    // someone subclassed the window later, restoring would cut them out, so the entry stays with
    // an empty tip list: SubclassProc keeps forwarding through it, and a later Watch finds it and
    // adds its tip without subclassing again.
    if (v.empty() && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(tool, GWLP_WNDPROC)) == SubclassProc) {
        SetWindowLongPtrA(tool, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.old));
        Subs().erase(it);
    }
}

LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    WNDPROC old = nullptr;
    std::vector<HWND> tips;
    {
        // The lock covers only the copying of the entry. Relay and the old procedure below can
        // send messages that end in Watch or Unwatch, which take the same mutex and may change the
        // tip list.
        std::lock_guard<std::mutex> lock(SubMu());
        auto it = Subs().find(h);
        if (it == Subs().end()) return DefWindowProcA(h, m, w, l);
        old = it->second.old;
        tips = it->second.tips;
        // WM_NCDESTROY is the window's last message, so the entry goes now, before the handle can
        // be reused; the local copy of the old procedure still receives the message.
        if (m == WM_NCDESTROY) Subs().erase(it);
    }
    if (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) {
        MSG msg{};
        msg.hwnd = h;
        msg.message = m;
        msg.wParam = w;
        msg.lParam = l;
        for (HWND tip : tips)
            if (std::shared_ptr<Tip> t = Tips().Get(tip)) Relay(tip, *t, msg);
    }
    return CallWindowProcA(old, h, m, w, l);
}

int FindTool(const Tip &t, HWND hwnd, UINT_PTR id) {
    for (size_t i = 0; i < t.tools.size(); ++i)
        if (t.tools[i].hwnd == hwnd && t.tools[i].id == id) return static_cast<int>(i);
    return -1;
}

// The tool under a point of a window's client area.
int ToolAt(const Tip &t, HWND hwnd, POINT p) {
    for (size_t i = 0; i < t.tools.size(); ++i) {
        const Tool &k = t.tools[i];
        if (k.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(k.id) != hwnd) continue;
            RECT c;
            GetClientRect(hwnd, &c);
            if (PtInRect(&c, p)) return static_cast<int>(i);
        } else if (k.hwnd == hwnd && PtInRect(&k.rect, p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Sends WM_NOTIFY to the tool's window, or to the tip's owner if the tool names none; with
// neither, the result is 0. The header may be the first member of a larger record, as in ToolText,
// which the receiver fills in place.
LRESULT NotifyTool(HWND tip, const Tool &k, UINT code, NMHDR *hdr) {
    hdr->hwndFrom = tip;
    hdr->idFrom = k.id;
    hdr->code = code;
    HWND to = k.hwnd ? k.hwnd : GetWindow(tip, GW_OWNER);
    return to ? SendMessageA(to, WM_NOTIFY, k.id, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// A callback tool is asked afresh on every call and its answer is not stored, so the text may
// differ from one showing to the next.
std::string ToolText(HWND tip, Tip &t, int i) {
    Tool &k = t.tools[static_cast<size_t>(i)];
    if (!k.callback) return k.text;
    NMTTDISPINFOA d{};
    d.lParam = k.param;
    d.uFlags = k.flags;
    NotifyTool(tip, k, TTN_GETDISPINFOA, &d.hdr);
    std::string s;
    // The handler may point lpszText at its own string or leave it null and fill szText, which is
    // read with a bound in case it has no terminator. Values below 0x10000 are resource ids, not
    // addresses; they must not be dereferenced and give an empty text.
    if (d.lpszText && d.lpszText != kCallback && reinterpret_cast<uintptr_t>(d.lpszText) >= 0x10000)
        s = d.lpszText;
    else if (!d.lpszText || d.lpszText == d.szText)
        s.assign(d.szText, strnlen(d.szText, sizeof d.szText));
    return s;
}

// Also cancels a show that is still waiting. Call it before changing cur or erasing the tool,
// since TTN_POP goes to the tool that cur names.
void Hide(HWND tip, Tip &t) {
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kPopTimer);
    if (!t.shown) return;
    // Cleared before the calls below, so a handler that leads back into Hide does not cause a
    // second TTN_POP.
    t.shown = false;
    ShowWindow(tip, SW_HIDE);
    if (t.cur >= 0 && t.cur < static_cast<int>(t.tools.size())) {
        NMHDR hdr{};
        NotifyTool(tip, t.tools[static_cast<size_t>(t.cur)], TTN_POP, &hdr);
    }
}

void Show(HWND tip, Tip &t) {
    KillTimer(tip, kShowTimer);
    if (!t.active || t.cur < 0 || t.cur >= static_cast<int>(t.tools.size())) return;
    const std::string text = ToolText(tip, t, t.cur);
    if (text.empty()) return;
    SetWindowTextA(tip, text.c_str());
    HDC dc = GetDC(tip);
    // The text is measured in the font that WM_PAINT draws with; otherwise the window would not
    // fit it.
    HFONT f = ControlFont(tip);
    HGDIOBJ old = f ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)) : nullptr;
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &sz);
    if (old) SelectObject(dc, old);
    ReleaseDC(tip, dc);
    POINT p{0, 0};
    GetCursorPos(&p);
    // The margins match the InflateRect in WM_PAINT: a text of 100 by 13 gives a window of 108 by
    // 17, and insetting by 4 and 2 on each side leaves 100 by 13 again.
    const int w = sz.cx + 8, hgt = sz.cy + 4;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int x = std::max(0, std::min<int>(p.x, sw - w)), y = p.y + 20;
    // A tip that would cross the bottom edge goes above the pointer. On a screen 1080 high with
    // the pointer at 1070 and a height of 17, y is 1090 and the end 1107, so y becomes 1070 - 17 -
    // 2 = 1051.
    if (y + hgt > sh) y = std::max(0, static_cast<int>(p.y) - hgt - 2);
    SetWindowPos(tip, nullptr, x, y, w, hgt, SWP_NOZORDER | SWP_NOACTIVATE);
    // Set before TTN_SHOW, so a handler that sends TTM_GETCURRENTTOOLA already gets this tool.
    t.shown = true;
    NMHDR hdr{};
    NotifyTool(tip, t.tools[static_cast<size_t>(t.cur)], TTN_SHOW, &hdr);
    ShowWindow(tip, SW_SHOWNA);
    InvalidateRect(tip, nullptr, TRUE);
    // Setting a timer id that is already running restarts it, so showing again gives the full
    // auto-pop time.
    SetTimer(tip, kPopTimer, static_cast<UINT>(t.delays[TTDT_AUTOPOP]), nullptr);
}

// Both routes for mouse messages, SubclassProc and TTM_RELAYEVENT, end here. It tracks the tool
// under the pointer and starts the show timer; Show itself runs later, from WM_TIMER.
void Relay(HWND tip, Tip &t, const MSG &msg) {
    if (!IsWindow(msg.hwnd)) return;
    if (msg.message != WM_MOUSEMOVE) {
        // a button pops the tip until the pointer leaves the tool
        if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK) {
            Hide(tip, t);
            t.popped = t.cur >= 0;
        }
        return;
    }
    // The coordinates are signed 16-bit values: with the mouse captured, a point left of the
    // window may arrive as 0xFFFB, which must become -5 and not 65531.
    const POINT p{static_cast<int16_t>(LOWORD(msg.lParam)), static_cast<int16_t>(HIWORD(msg.lParam))};
    const int k = ToolAt(t, msg.hwnd, p);
    // Moves within one tool neither restart the delay nor clear popped, which is what keeps a
    // clicked or timed-out tip away.
    if (k == t.cur) return;
    // Read before Hide clears it: going straight from a visible tip to another tool uses the
    // shorter reshow delay, by default 100 instead of 500.
    const bool wasShown = t.shown;
    Hide(tip, t);
    t.cur = k;
    t.popped = false;
    if (k >= 0 && t.active)
        SetTimer(tip, kShowTimer, static_cast<UINT>(wasShown ? t.delays[TTDT_RESHOW] : t.delays[TTDT_INITIAL]), nullptr);
}

// Copies the text into the tool, so the caller's buffer need not outlive the message. Returns
// false for a null or too small record, leaving the tool untouched.
bool CopyIn(Tool &k, const TOOLINFOA *ti, bool withRect) {
    if (!ti || ti->cbSize < TTTOOLINFOA_V1_SIZE) return false;
    k.flags = ti->uFlags;
    k.hwnd = ti->hwnd;
    k.id = ti->uId;
    if (withRect) k.rect = ti->rect;
    k.hinst = ti->hinst;
    k.callback = ti->lpszText == kCallback;
    k.text = !k.callback && ti->lpszText && reinterpret_cast<uintptr_t>(ti->lpszText) >= 0x10000 ? ti->lpszText : "";
    // The V1 record ends before lParam, so the field is read only if cbSize says there is room for
    // it.
    if (ti->cbSize >= TTTOOLINFOA_V1_SIZE + sizeof(LPARAM)) k.param = ti->lParam;
    return true;
}

// Fills the caller's record; the text goes into its buffer (80 characters
// at most, as the record's users size it).
void CopyOut(const Tool &k, TOOLINFOA *ti) {
    ti->uFlags = k.flags;
    ti->hwnd = k.hwnd;
    ti->uId = k.id;
    ti->rect = k.rect;
    ti->hinst = k.hinst;
    if (k.callback) ti->lpszText = kCallback;
    else if (ti->lpszText && ti->lpszText != kCallback && reinterpret_cast<uintptr_t>(ti->lpszText) >= 0x10000) {
        const size_t n = std::min<size_t>(k.text.size(), 79);
        memcpy(ti->lpszText, k.text.data(), n);
        ti->lpszText[n] = 0;
    }
    if (ti->cbSize >= TTTOOLINFOA_V1_SIZE + sizeof(LPARAM)) ti->lParam = k.param;
}

void DropTool(HWND tip, Tip &t, int i) {
    // A copy, because the flags and handles are still needed after the erase.
    const Tool k = t.tools[static_cast<size_t>(i)];
    if (i == t.cur) Hide(tip, t), t.cur = -1;
    else if (t.cur > i) --t.cur;
    t.tools.erase(t.tools.begin() + i);
    if (k.flags & TTF_SUBCLASS) {
        HWND watched = (k.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(k.id) : k.hwnd;
        // Several tools can share one watched window, so the watch ends only when no remaining
        // subclassed tool resolves to it.
        const bool still = std::any_of(t.tools.begin(), t.tools.end(), [&](const Tool &o) {
            return (o.flags & TTF_SUBCLASS) && ((o.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(o.id) : o.hwnd) == watched;
        });
        if (!still) Unwatch(watched, tip);
    }
}

LRESULT TipProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Handled ahead of Make below, so that a dying window gets no new state. Dropping the tools
    // first ends their watches; going from the back avoids shifting the rest.
    if (m == WM_NCDESTROY) {
        if (std::shared_ptr<Tip> t = Tips().Get(h))
            while (!t->tools.empty()) DropTool(h, *t, static_cast<int>(t->tools.size()) - 1);
        Tips().Drop(h);
        return DefWindowProcA(h, m, w, l);
    }
    // The shared pointer keeps the state alive to the end of this call, even if a notification
    // handler destroys the tip window meanwhile.
    std::shared_ptr<Tip> sp = Tips().Make(h);
    Tip &t = *sp;
    const int n = static_cast<int>(t.tools.size());
    switch (m) {
    // WM_PAINT fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        SetControlFont(h, reinterpret_cast<HFONT>(w));
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(h));
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            RECT c;
            GetClientRect(h, &c);
            FillRect(dc, &c, GetSysColorBrush(COLOR_INFOBK));
            FrameRect(dc, &c, GetSysColorBrush(COLOR_WINDOWFRAME));
            HFONT f = ControlFont(h);
            HGDIOBJ old = f ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)) : nullptr;
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            char text[512] = {};
            GetWindowTextA(h, text, sizeof text);
            RECT r = c;
            InflateRect(&r, -4, -2);
            DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
            if (old) SelectObject(dc, old);
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_TIMER:
        if (w == kShowTimer) {
            if (!t.popped) Show(h, t);
            else KillTimer(h, kShowTimer);
        } else if (w == kPopTimer) {
            Hide(h, t);
            // Marks a timed-out tip like a clicked one; Relay clears the mark when the tool under
            // the pointer changes.
            t.popped = t.cur >= 0;
        }
        return 0;
    case TTM_ACTIVATE:
        t.active = w != 0;
        if (!t.active) Hide(h, t);
        return 0;
    case TTM_SETDELAYTIME: {
        // Sign-extended so that -1, arriving as 0xFFFF, counts as negative and restores the
        // default.
        const int ms = static_cast<int16_t>(LOWORD(l));
        if (w == TTDT_AUTOMATIC) {
            const int base = ms < 0 ? 500 : ms;
            // All three follow from one base: 500 gives 500 initial, 100 reshow and 5000 auto-pop,
            // the same as the defaults.
            t.delays[TTDT_INITIAL] = base, t.delays[TTDT_RESHOW] = base / 5, t.delays[TTDT_AUTOPOP] = base * 10;
        } else if (w <= TTDT_INITIAL) {
            static const int defaults[4] = {500, 100, 5000, 500};
            t.delays[w] = ms < 0 ? defaults[w] : ms;
        }
        return 0;
    }
    case TTM_GETDELAYTIME: return w <= TTDT_INITIAL ? t.delays[w] : 0;
    case TTM_ADDTOOLA: {
        Tool k;
        if (!CopyIn(k, reinterpret_cast<const TOOLINFOA *>(l), true)) return FALSE;
        // The pair of window and id must stay unique, since FindTool returns only the first match.
        if (FindTool(t, k.hwnd, k.id) >= 0) return FALSE;
        HWND watched = (k.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(k.id) : k.hwnd;
        // Checked before the tool is stored, so a refusal leaves nothing to undo.
        if ((k.flags & TTF_SUBCLASS) && !IsWindow(watched)) return FALSE;
        t.tools.push_back(k);
        if (k.flags & TTF_SUBCLASS) Watch(watched, h);
        return TRUE;
    }
    case TTM_DELTOOLA: {
        const auto *ti = reinterpret_cast<const TOOLINFOA *>(l);
        if (!ti || ti->cbSize < TTTOOLINFOA_V1_SIZE) return 0;
        const int i = FindTool(t, ti->hwnd, ti->uId);
        if (i >= 0) DropTool(h, t, i);
        return 0;
    }
    case TTM_NEWTOOLRECTA:
    case TTM_SETTOOLINFOA:
    case TTM_UPDATETIPTEXTA: {
        const auto *ti = reinterpret_cast<const TOOLINFOA *>(l);
        if (!ti || ti->cbSize < TTTOOLINFOA_V1_SIZE) return 0;
        const int i = FindTool(t, ti->hwnd, ti->uId);
        if (i < 0) return 0;
        Tool &k = t.tools[static_cast<size_t>(i)];
        if (m == TTM_NEWTOOLRECTA) k.rect = ti->rect;
        else if (m == TTM_UPDATETIPTEXTA) {
            k.callback = ti->lpszText == kCallback;
            k.text = !k.callback && ti->lpszText && reinterpret_cast<uintptr_t>(ti->lpszText) >= 0x10000 ? ti->lpszText : "";
        } else {
            const UINT oldFlags = k.flags;
            CopyIn(k, ti, true);
            k.flags = (k.flags & ~TTF_SUBCLASS) | (oldFlags & TTF_SUBCLASS); // the watch stays as made
        }
        // A visible tip is measured, placed and drawn again at once, as its text may have changed.
        if (i == t.cur && t.shown) Show(h, t);
        return 0;
    }
    case TTM_GETTOOLINFOA:
    case TTM_ENUMTOOLSA:
    case TTM_GETCURRENTTOOLA: {
        auto *ti = reinterpret_cast<TOOLINFOA *>(l);
        int i;
        // Each message picks its index differently, by key, by position or by what is showing; -1
        // means no such tool.
        if (m == TTM_GETTOOLINFOA) i = ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE ? FindTool(t, ti->hwnd, ti->uId) : -1;
        else if (m == TTM_ENUMTOOLSA) i = w < static_cast<WPARAM>(n) ? static_cast<int>(w) : -1;
        else i = t.shown ? t.cur : -1;
        if (i < 0) return FALSE;
        // A null record is allowed for the enumerating and current-tool messages, which then only
        // report whether the tool exists.
        if (ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE) CopyOut(t.tools[static_cast<size_t>(i)], ti);
        else if (ti) return FALSE;
        return TRUE;
    }
    case TTM_GETTEXTA: {
        auto *ti = reinterpret_cast<TOOLINFOA *>(l);
        if (!ti || ti->cbSize < TTTOOLINFOA_V1_SIZE || !ti->lpszText) return 0;
        const int i = FindTool(t, ti->hwnd, ti->uId);
        const std::string s = i >= 0 ? ToolText(h, t, i) : "";
        // Counts the terminator. Zero is taken as 80, so cap - 1 cannot wrap; with w at 10, a text
        // of 25 characters yields 9 and the result is 9.
        const size_t cap = w ? static_cast<size_t>(w) : 80;
        const size_t k = std::min(s.size(), cap - 1);
        memcpy(ti->lpszText, s.data(), k);
        ti->lpszText[k] = 0;
        return static_cast<LRESULT>(k);
    }
    case TTM_GETTOOLCOUNT: return n;
    case TTM_HITTESTA: {
        auto *ht = reinterpret_cast<TTHITTESTINFOA *>(l);
        if (!ht) return FALSE;
        const int i = ToolAt(t, ht->hwnd, ht->pt);
        if (i < 0) return FALSE;
        // The hit is reported even when the embedded record's size is too small for it to be
        // filled.
        if (ht->ti.cbSize >= TTTOOLINFOA_V1_SIZE) CopyOut(t.tools[static_cast<size_t>(i)], &ht->ti);
        return TRUE;
    }
    case TTM_RELAYEVENT:
        if (const MSG *msg = reinterpret_cast<const MSG *>(l)) Relay(h, t, *msg);
        return 0;
    case TTM_POP: Hide(h, t); return 0;
    case TTM_SETMAXTIPWIDTH: {
        const int old = t.maxWidth;
        t.maxWidth = static_cast<int>(l);
        return old;
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

void RegisterTooltipClass() {
    WNDCLASSA wc{};
    // A global class can be used by windows created with another module's instance handle, not
    // just this one's.
    wc.style = CS_GLOBALCLASS;
    wc.hInstance = PlatformModule();
    wc.lpfnWndProc = TipProc;
    wc.lpszClassName = TOOLTIPS_CLASSA;
    RegisterClassA(&wc);
}

} // namespace yx::plat
