// X input on the windows' own threads: the presenter queues each event and
// posts the thread a message of its own; DispatchMessageA hands it here,
// and it reaches the windows the way the testing header's injection does
// (hit test, WM_SETCURSOR, capture), with double clicks timed, the frame's
// caption, borders, scroll bars and close box doing what they do on a
// desktop. Also the message box and popup menu a person answers.
#include "present.h"
#include "present_internal.h"

#include "../user/controls.h"
#include "../user/user.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

constexpr UINT kWheel = 0x020A;       // WM_MOUSEWHEEL
constexpr WPARAM kScClose = 0xF060;   // SC_CLOSE

// Input on its way from the presenter to a window thread. The posted message carries just an id;
// waiting and thread hold entries under the same ids. Ids rise, so map order is order of arrival.
struct InputQueue {
    std::mutex mu;
    uint64_t next = 1;
    std::map<uint64_t, PresentInput> waiting;
    std::map<uint64_t, DWORD> thread; // whose queue each waits in
};
InputQueue &InputQueueOf() {
    static auto *q = new InputQueue;
    return *q;
}

// Removes the input before it is delivered, so no lock is held while window procedures run and a
// nested message loop can take the next one. False means it was dropped in the meantime.
bool TakeInput(uint64_t id, PresentInput &in) {
    InputQueue &q = InputQueueOf();
    std::lock_guard<std::mutex> lock(q.mu);
    auto it = q.waiting.find(id);
    if (it == q.waiting.end()) return false;
    in = it->second;
    q.waiting.erase(it);
    q.thread.erase(id);
    return true;
}

LPARAM PackScreenPoint(int x, int y) {
    // The 16-bit casts keep negative coordinates from spilling into the other half: (-1, 5) packs
    // to 0x0005FFFF.
    return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint16_t>(x)) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16)));
}

// X button and modifier state as the MK_ flags.
WPARAM KeysOf(unsigned state) {
    WPARAM k = 0;
    if (state & 0x100) k |= MK_LBUTTON;
    if (state & 0x400) k |= MK_RBUTTON;
    if (state & 0x200) k |= MK_MBUTTON;
    if (state & 1) k |= MK_SHIFT;
    if (state & 4) k |= MK_CONTROL;
    return k;
}
// X numbers the buttons left 1, middle 2, right 3. Others, such as the wheel's, have no MK_ flag.
WPARAM ButtonKey(unsigned button) { return button == 1 ? MK_LBUTTON : button == 3 ? MK_RBUTTON : button == 2 ? MK_MBUTTON : 0; }

// The deepest visible window under a screen point, from h down.
HWND At(HWND h, POINT pt) {
    // Goes one level down per turn and takes the first visible child that contains the point,
    // right and bottom edges excluded. Disabled windows are found as well; Mouse decides about
    // them. The depth limit bounds the walk.
    for (int depth = 0; depth < 64; ++depth) {
        HWND first = GetWindow(h, GW_CHILD);
        if (!first) return h;
        HWND found = nullptr;
        for (HWND k : Siblings(first)) {
            RECT r;
            if (!IsWindowVisible(k) || !GetWindowRect(k, &r)) continue;
            if (pt.x >= r.left && pt.y >= r.top && pt.x < r.right && pt.y < r.bottom) {
                found = k;
                break;
            }
        }
        if (!found) return h;
        h = found;
    }
    return h;
}

// A child counts as enabled when it and its ancestors up to the first non-child window are. The
// walk stops there, so the owner of a popup is not asked.
bool EnabledChain(HWND h) {
    for (int depth = 0; h && depth < 64; h = GetParent(h), ++depth) {
        if (!IsWindowEnabled(h)) return false;
        if (!(GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return true;
}

// The frame's own parts the platform's hit test does not name.
constexpr int kHitClose = 20, kHitVScroll = 7, kHitHScroll = 6;

// Refines the window's own hit test with the close box and the scroll bars. Where none of them is
// under the point, the code passed in comes back unchanged.
int FramePart(HWND h, POINT pt, LRESULT hit) {
    std::shared_ptr<Window> w = GetWindow(h);
    if (!w) return static_cast<int>(hit);
    RECT wr;
    GetWindowRect(h, &wr);
    const int b = FrameBorder(w->style), cap = CaptionHeight(w->style, w->exStyle);
    if (cap && (w->style & WS_SYSMENU)) {
        // The box is a square set in from the top right corner. With border 3, caption 18 and a
        // window whose right edge is 200 and top 0, it spans x 182 to 195 and y 5 to 18.
        const int s = cap - 5;
        const RECT box{wr.right - b - s - 2, wr.top + b + 2, wr.right - b - 2, wr.top + b + 2 + s};
        if (PtInRect(&box, pt)) return kHitClose;
    }
    POINT c = pt;
    ScreenToClient(h, &c);
    RECT cr;
    GetClientRect(h, &cr);
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    // The bars lie just outside the client area, so in client coordinates the vertical one starts
    // at cr.right and the horizontal one at cr.bottom.
    if (w->barShown[SB_VERT] && c.x >= cr.right && c.x < cr.right + cx && c.y >= 0 && c.y < cr.bottom) return kHitVScroll;
    if (w->barShown[SB_HORZ] && c.y >= cr.bottom && c.y < cr.bottom + cy && c.x >= 0 && c.x < cr.right) return kHitHScroll;
    return static_cast<int>(hit);
}

// What a press on a frame part started.
struct FrameDrag {
    // Null means no drag is under way; Mouse tests this first.
    HWND h = nullptr;
    int part = 0;
    POINT start{};
    // The window's screen rectangle for a move or resize, the client rectangle for a scroll thumb.
    RECT rect{};
    int bar = 0;
    int pos = 0;  // the thumb's position at the start
};
// Filled by ScrollPress or Mouse on the press, followed by DragTo, and cleared there when the
// button is released or the window is gone.
FrameDrag g_drag;

struct LastClick {
    HWND h = nullptr;
    unsigned button = 0;
    unsigned long time = 0;
    POINT pt{};
    // Makes a third quick press start over as a single click instead of a second double click.
    bool wasDouble = false;
} g_last;

HWND g_menuWindow = nullptr; // a popup menu being tracked takes the keys

// A scroll bar press: arrows step a line, the trough a page, the thumb drags.
void ScrollPress(HWND h, int bar, POINT pt) {
    std::shared_ptr<Window> w = GetWindow(h);
    if (!w) return;
    POINT c = pt;
    ScreenToClient(h, &c);
    RECT cr;
    GetClientRect(h, &cr);
    const int arrow = bar == SB_VERT ? GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CYHSCROLL);
    // Both bars are handled as one axis: len is the bar's length and at the press along it.
    const int len = bar == SB_VERT ? cr.bottom : cr.right, at = bar == SB_VERT ? c.y : c.x;
    const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    int code;
    if (at < arrow) code = SB_LINEUP;
    else if (at >= len - arrow) code = SB_LINEDOWN;
    else {
        const long range = static_cast<long>(w->scrollMax[bar]) - w->scrollMin[bar] + 1;
        const int track = len - 2 * arrow;
        const long page = w->scrollPage[bar];
        // The thumb takes the page's share of the track, at least 8 pixels and at most the whole
        // track. Without a page it is as long as an arrow.
        const int size = std::min(track, page ? static_cast<int>(std::max<long>(8, track * page / std::max(1L, range))) : arrow);
        // The number of positions the thumb can move through. At least 1, since it is a divisor
        // below.
        const long span = std::max<long>(1, range - std::max<long>(page, 1));
        // With range 0 to 99, page 10, position 45, arrows 16 and length 232: track 200, size 20,
        // span 90, so the thumb starts at 16 + 180 * 45 / 90 = 106. DragTo repeats this
        // arithmetic, and the two must agree or the thumb slips under the pointer.
        const int thumb = arrow + static_cast<int>((track - size) * std::clamp<long>(w->scrollPos[bar] - w->scrollMin[bar], 0, span) / span);
        if (at < thumb) code = SB_PAGEUP;
        else if (at >= thumb + size) code = SB_PAGEDOWN;
        else {
            // No message goes out yet; DragTo sends them as the pointer moves.
            g_drag = FrameDrag{h, bar == SB_VERT ? kHitVScroll : kHitHScroll, pt, cr, bar, w->scrollPos[bar]};
            return;
        }
    }
    SendMessageA(h, msg, MAKEWPARAM(code, 0), 0);
    // The scroll handler may have destroyed the window, hence the test before the second message.
    if (IsWindow(h)) SendMessageA(h, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

// Applies the pointer's position to the drag in g_drag. end is true for the release, which sends
// the closing messages and clears the drag.
void DragTo(POINT pt, bool end) {
    FrameDrag &d = g_drag;
    if (!IsWindow(d.h)) {
        d = FrameDrag{};
        return;
    }
    // Measured from the press, not from the last motion, so rounding does not add up and folded
    // motion events lose nothing.
    const int dx = pt.x - d.start.x, dy = pt.y - d.start.y;
    if (d.part == kHitVScroll || d.part == kHitHScroll) {
        std::shared_ptr<Window> w = GetWindow(d.h);
        if (!w) return;
        const int bar = d.bar;
        const int arrow = bar == SB_VERT ? GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CYHSCROLL);
        const int track = std::max(1, (bar == SB_VERT ? d.rect.bottom : d.rect.right) - 2 * arrow);
        const long range = static_cast<long>(w->scrollMax[bar]) - w->scrollMin[bar] + 1;
        const long page = w->scrollPage[bar];
        const long span = std::max<long>(1, range - std::max<long>(page, 1));
        const int size = std::min(track, page ? static_cast<int>(std::max<long>(8, track * page / std::max(1L, range))) : arrow);
        // Turns pixels into positions. With track 200, thumb 20 and span 90, a move of 60 pixels
        // is 60 * 90 / 180 = 30 positions, so a start at 45 gives 75.
        const long moved = static_cast<long>(bar == SB_VERT ? dy : dx) * span / std::max(1, track - size);
        // The last position is the minimum plus span, which leaves a full page visible: 90 for a
        // range of 0 to 99 with page 10.
        const int pos = static_cast<int>(std::clamp<long>(d.pos + moved, w->scrollMin[bar], w->scrollMin[bar] + span));
        const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
        SendMessageA(d.h, msg, MAKEWPARAM(end ? SB_THUMBPOSITION : SB_THUMBTRACK, pos), 0);
        if (end && IsWindow(d.h)) SendMessageA(d.h, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    } else if (d.part == HTCAPTION) {
        // The zero width and height are ignored because of SWP_NOSIZE.
        SetWindowPos(d.h, nullptr, d.rect.left + dx, d.rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        RECT r = d.rect;
        const int p = d.part;
        // A corner takes part in two of these four tests, so it moves both its edges.
        if (p == HTLEFT || p == HTTOPLEFT || p == HTBOTTOMLEFT) r.left += dx;
        if (p == HTRIGHT || p == HTTOPRIGHT || p == HTBOTTOMRIGHT) r.right += dx;
        if (p == HTTOP || p == HTTOPLEFT || p == HTTOPRIGHT) r.top += dy;
        if (p == HTBOTTOM || p == HTBOTTOMLEFT || p == HTBOTTOMRIGHT) r.bottom += dy;
        // Indexed by hit code. HTLEFT is 10 and HTBOTTOMRIGHT 17, so ten unused places come first.
        // Mouse starts a resize just for codes in that range, which keeps the index inside the
        // table.
        static const int edges[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, WMSZ_LEFT, WMSZ_RIGHT, WMSZ_TOP, WMSZ_TOPLEFT,
                                    WMSZ_TOPRIGHT, WMSZ_BOTTOM, WMSZ_BOTTOMLEFT, WMSZ_BOTTOMRIGHT};
        // The window may change r here, for instance to keep a minimum size, and the changed
        // rectangle is the one applied.
        SendMessageA(d.h, WM_SIZING, static_cast<WPARAM>(edges[p]), reinterpret_cast<LPARAM>(&r));
        if (IsWindow(d.h))
            SetWindowPos(d.h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (end) {
        // Pairs with the WM_ENTERSIZEMOVE that Mouse sent at the press. Thumb drags have no such
        // pair.
        if (d.part != kHitVScroll && d.part != kHitHScroll && IsWindow(d.h)) SendMessageA(d.h, WM_EXITSIZEMOVE, 0, 0);
        d = FrameDrag{};
    }
}

// Tries the possible receivers in order: a frame drag under way, the capture window, the wheel, a
// frame part, and last the client area of the window under the pointer.
void Mouse(const PresentInput &in) {
    const POINT pt{in.x, in.y};
    if (in.kind != PresentInput::Motion) YxTestSetKeyState(in.detail == 1 ? VK_LBUTTON : in.detail == 3 ? VK_RBUTTON : VK_MBUTTON,
                                                         in.kind == PresentInput::Press);
    // A frame drag swallows pointer input until the left button comes up; no window sees mouse
    // messages meanwhile.
    if (g_drag.h) {
        if (in.kind == PresentInput::Motion) DragTo(pt, false);
        else if (in.kind == PresentInput::Release && in.detail == 1) DragTo(pt, true);
        return;
    }
    HWND capture = GetCapture();
    // A capture window that no longer exists is treated as no capture.
    if (capture && !IsWindow(capture)) capture = nullptr;
    if (!IsWindow(in.top) && !capture) return;
    HWND target = capture ? capture : At(in.top, pt);
    // the wheel turns for the focus window
    if (in.kind == PresentInput::Press && (in.detail == 4 || in.detail == 5)) {
        HWND to = GetFocus() ? GetFocus() : target;
        // X reports a wheel notch as a press of button 4 (away from the user) or 5. One notch is
        // 120 in Windows terms.
        const short delta = in.detail == 4 ? 120 : -120;
        SendMessageA(to, kWheel, MAKEWPARAM(KeysOf(in.state), static_cast<WORD>(delta)), PackScreenPoint(pt.x, pt.y));
        return;
    }
    // The notch was handled at its press, so its release means nothing more.
    if (in.kind == PresentInput::Release && in.detail >= 4) return;
    const bool press = in.kind == PresentInput::Press, release = in.kind == PresentInput::Release;
    // With a capture there is no hit test and no enabled check: the capture window gets the input
    // wherever the pointer is.
    if (!capture) {
        // Presses and releases on a disabled window stop here, with a beep for the press. Motion
        // goes on, so the cursor is still updated.
        if ((press || release) && !EnabledChain(target)) {
            if (press) MessageBeep(0);
            return;
        }
        const LRESULT hit = SendMessageA(target, WM_NCHITTEST, 0, PackScreenPoint(pt.x, pt.y));
        // The hit test ran the window's own code, which may have destroyed it.
        if (!IsWindow(target)) return;
        const int part = FramePart(target, pt, hit);
        if (part != HTCLIENT) {
            SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                         static_cast<LPARAM>((static_cast<uint32_t>(part) & 0xFFFF) | (WM_MOUSEMOVE << 16)));
            // On the frame, motion and other buttons set the cursor and do nothing else. A left
            // press goes on to activate the top-level window and act on the part.
            if (!press || in.detail != 1) return;
            HWND top = target;
            while ((GetWindowLongPtrA(top, GWL_STYLE) & WS_CHILD) && GetParent(top)) top = GetParent(top);
            if (GetActiveWindow() != top) SetActiveWindow(top);
            if (part == kHitClose) {
                SendMessageA(target, WM_SYSCOMMAND, kScClose, PackScreenPoint(pt.x, pt.y));
                if (IsWindow(target)) SendMessageA(target, WM_CLOSE, 0, 0);
            } else if (part == HTMENU) {
                SendMessageA(target, WM_NCLBUTTONDOWN, HTMENU, PackScreenPoint(pt.x, pt.y));
            } else if (part == kHitVScroll || part == kHitHScroll) {
                ScrollPress(target, part == kHitVScroll ? SB_VERT : SB_HORZ, pt);
            } else if (part == HTCAPTION || (part >= HTLEFT && part <= HTBOTTOMRIGHT)) {
                RECT r;
                GetWindowRect(target, &r);
                // The rectangle at the press is the base DragTo adds the pointer's movement to.
                g_drag = FrameDrag{target, part, pt, r, 0, 0};
                SendMessageA(target, WM_ENTERSIZEMOVE, 0, 0);
            }
            return;
        }
    }
    UINT msg = WM_MOUSEMOVE;
    WPARAM keys = KeysOf(in.state);
    if (press) {
        HWND top = in.top;
        // Topmost windows are not activated by a press. The popup menus below are created topmost,
        // so a click in a menu leaves the owner active.
        if (IsWindow(top) && GetActiveWindow() != top && !(GetWindowLongPtrA(top, GWL_EXSTYLE) & WS_EX_TOPMOST))
            SetActiveWindow(top);
        // Activation sends messages, and a handler may have destroyed the target.
        if (!IsWindow(target)) return;
        keys |= ButtonKey(in.detail);
        msg = in.detail == 1 ? WM_LBUTTONDOWN : in.detail == 3 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        // The metrics give the whole box, so half of it is allowed to each side: a width of 4
        // gives cx 3 and accepts moves of up to 2 pixels.
        const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2 + 1, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2 + 1;
        // A double click needs the same window and button as the press before, within 500 ms and
        // close to it, and that press must not itself have been a double click.
        const bool dbl = g_last.h == target && g_last.button == in.detail && !g_last.wasDouble &&
                         in.time - g_last.time <= 500 && std::abs(pt.x - g_last.pt.x) < cx && std::abs(pt.y - g_last.pt.y) < cy;
        if (dbl) msg += 2; // the double click (YxTestMouse gives classes without CS_DBLCLKS the press)
        g_last = LastClick{target, in.detail, in.time, pt, dbl};
    } else if (release) {
        // X gives the button state from just before the event, so a release still shows its button
        // as down, and a press does not show it yet. The flag is removed here and was added above
        // for a press.
        keys &= ~ButtonKey(in.detail);
        msg = in.detail == 1 ? WM_LBUTTONUP : in.detail == 3 ? WM_RBUTTONUP : WM_MBUTTONUP;
    }
    POINT c = pt;
    ScreenToClient(target, &c);
    YxTestMouse(target, msg, c.x, c.y, keys);
}

void Key(const PresentInput &in) {
    static std::map<UINT, bool> taken; // keys a dialog took on their way down
    // An open popup menu comes first, because its window is shown without activation and so does
    // not have the focus. Without a focus window the active window gets the key.
    HWND target = g_menuWindow && IsWindow(g_menuWindow) ? g_menuWindow : GetFocus();
    if (!target) target = GetActiveWindow();
    if (target && !IsWindow(target)) target = nullptr;
    if (in.kind == PresentInput::KeyDown) {
        // What PressKey returns is kept until the key comes up, as ReleaseKey needs it.
        taken[in.vk] = PressKey(target, in.vk, static_cast<char>(in.ch));
    } else {
        // A release whose press was not seen here reads as false.
        const bool was = taken[in.vk];
        taken.erase(in.vk);
        ReleaseKey(target, in.vk, was);
    }
}

// Runs on the window's thread. A window may have been destroyed while its input waited, so the
// cases that use in.top directly test it first.
void Deliver(const PresentInput &in) {
    switch (in.kind) {
    case PresentInput::Press:
    case PresentInput::Release:
    case PresentInput::Motion: Mouse(in); break;
    case PresentInput::Leave:
        // out of the window, onto the desktop or another program's window
        if (IsWindow(in.top)) PointerLeftTop(in.top);
        break;
    case PresentInput::KeyDown:
    case PresentInput::KeyUp: Key(in); break;
    case PresentInput::Configure:
        if (IsWindow(in.top)) {
            SetWindowPos(in.top, nullptr, in.x, in.y, in.w, in.h, SWP_NOZORDER | SWP_NOACTIVATE);
            // the window's own limits may have answered another size
            PresentChanged(in.top);
        }
        break;
    case PresentInput::Compose:
        if (IsWindow(in.top)) PresentDamage(in.top, nullptr);
        break;
    }
}

} // namespace

// Stores the input first and posts its id afterwards, so the receiving thread finds the entry when
// the message arrives.
void QueueInput(DWORD tid, const PresentInput &in) {
    InputQueue &q = InputQueueOf();
    uint64_t id;
    {
        std::lock_guard<std::mutex> lock(q.mu);
        // pointer motion is folded into a move still waiting last in the
        // thread's queue, so that nothing overtakes a press or release
        if (in.kind == PresentInput::Motion)
            for (auto it = q.thread.rbegin(); it != q.thread.rend(); ++it) {
                // Finds the newest entry of this thread. That one alone is considered; if it is a
                // press, or a move over another window, the new motion gets its own entry.
                if (it->second != tid) continue;
                PresentInput &last = q.waiting[it->first];
                if (last.kind == PresentInput::Motion && last.top == in.top) {
                    // Replaced in place under its old id, whose message is already posted. Moves
                    // to (10,10) and then (12,11) still waiting become one delivery at (12,11).
                    last = in;
                    return;
                }
                break;
            }
        id = q.next++;
        q.waiting[id] = in;
        q.thread[id] = tid;
    }
    // Posted outside the lock. If the post fails, no message would ever collect the entry, so it
    // is taken out again.
    if (!PostToThread(tid, nullptr, kPresentInputMessage, 0, static_cast<LPARAM>(id))) {
        std::lock_guard<std::mutex> lock(q.mu);
        q.waiting.erase(id);
        q.thread.erase(id);
    }
}

// Keeps one compose request per window in the queue. The inner block must end before QueueInput,
// which locks the same non-recursive mutex.
void QueueCompose(DWORD tid, HWND top) {
    {
        InputQueue &q = InputQueueOf();
        std::lock_guard<std::mutex> lock(q.mu);
        for (const auto &kv : q.waiting)
            if (kv.second.kind == PresentInput::Compose && kv.second.top == top) return;
    }
    PresentInput in;
    in.kind = PresentInput::Compose;
    in.top = top;
    QueueInput(tid, in);
}

// Messages already posted stay in their threads' queues. When they arrive TakeInput finds nothing,
// and PresentDispatch quietly consumes them.
void DropQueuedInput() {
    InputQueue &q = InputQueueOf();
    std::lock_guard<std::mutex> lock(q.mu);
    q.waiting.clear();
    q.thread.clear();
}

// True means the message was this module's and is used up, even when its input had been dropped.
// The presenter's messages go to the thread, so one with a window handle is somebody else's.
bool PresentDispatch(const MSG &m) {
    if (m.message != kPresentInputMessage || m.hwnd) return false;
    PresentInput in;
    if (!TakeInput(static_cast<uint64_t>(m.lParam), in)) return true;
    // An exception from a window procedure is reported here and does not travel out through the
    // message dispatch.
    try {
        Deliver(in);
    } catch (const std::exception &e) {
        std::string why = std::string("a window procedure threw (") + e.what() + ")";
        PresentFailed(why.c_str());
    } catch (...) {
        PresentFailed("a window procedure threw");
    }
    return true;
}

// A person is asked just when windows are on a display and no dialog script is there to answer
// instead.
bool PresentWaitsForUser() { return Presenting() && !DialogScriptSet(); }

// Maps an X keysym to a Windows key code, 0 for keys without one. Several keysyms may share a
// code, as the result names the key and not the character.
UINT VirtualKeyOf(unsigned long s) {
    // Key codes of letters are their capitals, so 'a' and 'A' both give 'A'. Digits are their own
    // codes.
    if (s >= 'a' && s <= 'z') return static_cast<UINT>(s - 'a' + 'A');
    if ((s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9')) return static_cast<UINT>(s);
    // The function keys are consecutive on both sides: 0xFFC0 is two past the first and gives
    // VK_F1 + 2, which is VK_F3.
    if (s >= 0xFFBE && s <= 0xFFC9) return static_cast<UINT>(VK_F1 + (s - 0xFFBE));
    switch (s) {
    case ' ': return VK_SPACE;
    case 0xFF08: return VK_BACK;
    case 0xFF09:
    case 0xFE20: return VK_TAB;
    case 0xFF0D:
    case 0xFF8D: return VK_RETURN;
    case 0xFF1B: return VK_ESCAPE;
    case 0xFFFF: return VK_DELETE;
    case 0xFF50: return VK_HOME;
    case 0xFF51: return VK_LEFT;
    case 0xFF52: return VK_UP;
    case 0xFF53: return VK_RIGHT;
    case 0xFF54: return VK_DOWN;
    case 0xFF55: return VK_PRIOR;
    case 0xFF56: return VK_NEXT;
    case 0xFF57: return VK_END;
    case 0xFF63: return VK_INSERT;
    // Left and right modifiers are not told apart; the same holds for the Control and Alt pairs
    // below.
    case 0xFFE1:
    case 0xFFE2: return VK_SHIFT;
    case 0xFFE3:
    case 0xFFE4: return VK_CONTROL;
    case 0xFFE9:
    case 0xFFEA: return VK_MENU;
    case '+':
    case '=': return 0xBB; // VK_OEM_PLUS
    case ',': return 0xBC;
    case '-':
    case '_': return 0xBD;
    case '.': return 0xBE;
    case '/': return 0xBF;
    default: return 0;
    }
}

// ---- the message box a person answers ----

namespace {
// The ampersand marks the access key. An unknown id gets an empty caption.
const char *ButtonText(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
    }
}

INT_PTR CALLBACK BoxProc(HWND h, UINT m, WPARAM w, LPARAM) {
    // TRUE lets the dialog manager set the first focus.
    if (m == WM_INITDIALOG) return TRUE;
    if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
        const int id = LOWORD(w);
        // Escape is Cancel only where there is a Cancel (or the only button)
        if (id == IDCANCEL && !GetDlgItem(h, IDCANCEL)) {
            // With OK as the only way out, Escape answers OK. A Yes/No box has neither button, so
            // Escape does nothing and the person must choose.
            if (GetDlgItem(h, IDOK)) EndDialog(h, IDOK);
            return TRUE;
        }
        EndDialog(h, id);
        return TRUE;
    }
    return FALSE;
}
} // namespace

// Builds a dialog in memory from the text and the given buttons and runs it modally. Returns the
// id of the button pressed. def is an index into buttons, not an id, and must be valid.
int PresentMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, const int *buttons, int count, int def) {
    // the text's lines and longest line set the size (dialog units)
    std::string t = text ? text : "";
    int lines = 1, longest = 0, run = 0;
    for (char c : t) {
        // run counts the characters of the current line and starts over at a newline, so longest
        // is the longest single line and not the whole text.
        if (c == '\n') ++lines, run = 0;
        else longest = std::max(longest, ++run);
    }
    const short bw = 50, bh = 14, gap = 6;
    // Four units a character plus a margin, kept between 120 and 400: 30 characters give 128.
    const short textW = static_cast<short>(std::clamp(longest * 4 + 8, 120, 400));
    // Widened when the buttons need more than the text: three of them take 3 * 56 + 10 = 178
    // units.
    const short width = static_cast<short>(std::max<int>(textW + 16, count * (bw + gap) + 10));
    const short textH = static_cast<short>(std::min(lines, 30) * 8 + 4);
    std::vector<YxDialogItem> items;
    // The item keeps a pointer into t, which therefore must stay alive and unchanged until the
    // dialog has closed.
    items.push_back(YxDialogItem{SS_LEFT | WS_VISIBLE, 0, 8, 8, textW, textH, -1, "STATIC", t.c_str(), nullptr});
    // Centres the row. At width 178 three buttons take 162 units, so the first starts at 8.
    const short first = static_cast<short>((width - (count * bw + (count - 1) * gap)) / 2);
    for (int i = 0; i < count; ++i)
        items.push_back(YxDialogItem{static_cast<DWORD>((i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_VISIBLE | WS_TABSTOP), 0,
                                     static_cast<short>(first + i * (bw + gap)), static_cast<short>(textH + 16), bw, bh,
                                     buttons[i], "BUTTON", ButtonText(buttons[i]), nullptr});
    YxDialogTemplate tpl{};
    tpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    tpl.x = 40, tpl.y = 40, tpl.cx = width, tpl.cy = static_cast<short>(textH + 16 + bh + 8);
    tpl.pszTitle = caption ? caption : "Error";
    tpl.nItems = static_cast<int>(items.size());
    // Points into the vector, so no item may be added after this.
    tpl.pItems = items.data();
    (void)type;
    const INT_PTR r = DialogBoxIndirectParamA(nullptr, &tpl, owner, BoxProc, 0);
    // A result that is none of the offered buttons, such as a dialog that could not be created,
    // falls through to the default button.
    for (int i = 0; i < count; ++i)
        if (buttons[i] == r) return static_cast<int>(r);
    return buttons[def];
}

// ---- the popup menu a person chooses from ----

namespace {
constexpr const char *kMenuClass = "YxPresentMenu";
constexpr int kItemHeight = 20, kSeparatorHeight = 8;
// an item with a submenu pointed at this long opens it, as the system's do
constexpr UINT kShowDelay = 400;
constexpr UINT_PTR kShowTimer = 1;

// How a popup ended: a command chosen, back to the popup it opened from
// (Left, Escape, the pointer over another item of that one), or every
// popup dismissed (a press elsewhere, a walk along the bar).
enum class MenuEnd { Open, Chosen, Back, Dismissed };

// The state of one open popup. It lives in Track's stack frame; the popup's window reaches it
// through GWLP_USERDATA, and a submenu through parent. Setting end to anything but Open is how
// handlers stop Track's loop.
struct MenuTrack {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    HWND wnd = nullptr;
    MenuTrack *parent = nullptr; // the popup this one opened from, at item from
    int from = -1;
    MenuBarWalk *walk = nullptr; // opened from a bar
    std::vector<MenuStep> path;  // from a bar: the way down to this popup
    std::vector<int> tops;       // each item's top, and the bottom after the last
    // The highlighted item, -1 for none.
    int hot = -1;
    MenuEnd end = MenuEnd::Open;
    UINT choice = 0;
    // Tells MenuProc that losing the capture is expected, so that the popup does not dismiss
    // itself.
    bool opening = false; // a submenu of this one takes the capture
};

int ItemAt(const MenuTrack &t, int y) {
    // tops has one entry more than there are items. With {0, 20, 28, 48}, y 25 is item 1 and y 48
    // is past the end, giving -1.
    for (size_t i = 0; i + 1 < t.tops.size(); ++i)
        if (y >= t.tops[i] && y < t.tops[i + 1]) return static_cast<int>(i);
    return -1;
}

bool ItemEnabled(HMENU m, int i) {
    const UINT st = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
    // All bits set means there is no such item. Separators count as disabled, so the keyboard
    // steps over them and they cannot be chosen.
    return st != 0xFFFFFFFFu && !(st & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}
// a command (a submenu is opened, not chosen)
bool Choosable(HMENU m, int i) { return ItemEnabled(m, i) && !GetSubMenu(m, i); }

// The access key of an item's caption (lower case), 0 for none.
char AccessOf(HMENU m, int i) {
    char text[256] = {};
    GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    for (const char *p = text; p[0] && p[1]; ++p)
        if (*p == '&') {
            // A doubled ampersand is a literal one and is stepped over as a pair: "Save && E&xit"
            // gives 'x'.
            if (p[1] != '&') return static_cast<char>(tolower(static_cast<unsigned char>(p[1])));
            ++p;
        }
    return 0;
}

MenuTrack Track(HMENU menu, HWND owner, int x, int y, MenuBarWalk *walk, std::vector<MenuStep> path, MenuTrack *parent,
                int from, bool byKey);

// The pointer's item of a popup, -1 outside its items.
int HotAtCursor(const MenuTrack &t) {
    POINT p;
    if (!GetCursorPos(&p) || !ScreenToClient(t.wnd, &p)) return -1;
    RECT cr;
    GetClientRect(t.wnd, &cr);
    // Just x is tested here, since ItemAt already answers -1 for a y outside the items.
    return p.x >= 0 && p.x < cr.right ? ItemAt(t, p.y) : -1;
}

void SetHot(MenuTrack &t, int item) {
    // Motion within one item must not restart the timer, or a submenu would not open while the
    // pointer keeps moving.
    if (item == t.hot) return;
    t.hot = item;
    InvalidateRect(t.wnd, nullptr, FALSE);
    // The timer runs while an enabled item with a submenu is highlighted. Moving to any other item
    // stops it.
    if (item >= 0 && ItemEnabled(t.menu, item) && GetSubMenu(t.menu, item)) SetTimer(t.wnd, kShowTimer, kShowDelay, nullptr);
    else KillTimer(t.wnd, kShowTimer);
}

// An enabled item with a submenu opens it beside the item: the owner is
// told first, as the system tells it (and may rebuild its menus then: they
// are found again along the bar), then the person goes on in it.
bool OpenSubmenu(MenuTrack &t, int item, bool byKey) {
    // Returns false when the item has no submenu to open, so callers can try something else. True
    // means the key or click is used up, even if the popups were dismissed on the way.
    HMENU sub = item >= 0 ? GetSubMenu(t.menu, item) : nullptr;
    if (!sub || !ItemEnabled(t.menu, item)) return false;
    KillTimer(t.wnd, kShowTimer);
    std::vector<MenuStep> path = t.path;
    if (t.walk) path.push_back(MenuStepOf(t.menu, item));
    // The handler may rebuild the menu, so t.menu and sub cannot be relied on after this. From a
    // bar they are looked up again by their paths.
    if (IsWindow(t.owner)) SendMessageA(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(item, FALSE));
    if (t.walk && !IsMenu(t.menu)) t.menu = MenuAlong(t.owner, t.path);
    if (t.walk && !IsMenu(sub)) sub = MenuAlong(t.owner, path);
    if (!t.menu || !sub || !IsWindow(t.wnd)) {
        t.end = MenuEnd::Dismissed;
        return true;
    }
    RECT wr{};
    GetWindowRect(t.wnd, &wr);
    // Track gives the capture to the new window, which sends WM_CAPTURECHANGED to this one. The
    // flag must be up for the whole nested run.
    t.opening = true;
    // Runs a message loop of its own and returns when the submenu has closed. It opens level with
    // the item, overlapping this popup by 2 pixels.
    const MenuTrack inner = Track(sub, t.owner, wr.right - 2, wr.top + t.tops[static_cast<size_t>(item)], t.walk, path, &t, item, byKey);
    t.opening = false;
    if (inner.end == MenuEnd::Chosen) {
        // The choice is handed up one level at a time: each popup copies it, ends as Chosen, and
        // its own caller does the same.
        t.choice = inner.choice;
        t.end = MenuEnd::Chosen;
    } else if (inner.end != MenuEnd::Back || (t.walk && t.walk->next >= 0) || !IsWindow(t.wnd)) {
        t.end = MenuEnd::Dismissed;
    } else {
        // back in this one: it takes the pointer again
        SetCapture(t.wnd);
        const int at = HotAtCursor(t);
        SetHot(t, at >= 0 ? at : item);
        // Setting the item hot may have started the timer, which would open the submenu just
        // closed once more.
        if (t.hot == item) KillTimer(t.wnd, kShowTimer);
    }
    return true;
}

// The bar item next to this popup's (dir +1 right, -1 left) opens instead.
bool WalkBar(MenuTrack &t, int dir) {
    // Returns false and changes nothing when the popup did not come from a bar or the bar has no
    // other item to go to.
    if (!t.walk || t.walk->path.empty()) return false;
    const int next = MenuBarNeighbour(t.walk->owner, t.walk->path[0], dir);
    if (next < 0 || next == t.walk->path[0].index) return false;
    // The request is left in the shared walk record for whoever tracks the bar; OpenSubmenu also
    // sees it and closes the outer popups.
    t.walk->next = next;
    t.end = MenuEnd::Dismissed;
    return true;
}

// The pointer outside a popup: over the bar another bar item may open, over
// the popup this one opened from another item of that one takes over; a
// press anywhere else dismisses.
void PointerOutside(MenuTrack &t, UINT m, POINT screen) {
    if (t.walk && !t.walk->path.empty() && (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN)) {
        const int bar = MenuBarItemAt(t.walk->owner, screen);
        if (bar >= 0) {
            if (bar != t.walk->path[0].index) {
                // A disabled bar item leaves the current popup open.
                if (ItemEnabled(GetMenu(t.walk->owner), bar)) {
                    t.walk->next = bar;
                    t.end = MenuEnd::Dismissed;
                }
            } else if (m == WM_LBUTTONDOWN) {
                t.end = MenuEnd::Dismissed; // a press on the open item closes it
            }
            return;
        }
    }
    if (t.parent && IsWindow(t.parent->wnd)) {
        RECT pr;
        GetWindowRect(t.parent->wnd, &pr);
        if (PtInRect(&pr, screen)) {
            POINT c = screen;
            ScreenToClient(t.parent->wnd, &c);
            const int item = ItemAt(*t.parent, c.y);
            // The parent's own item from is where this popup belongs, so resting on it keeps the
            // popup open. Any other item there ends it, and the parent takes the pointer back in
            // OpenSubmenu.
            if ((m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN) && item >= 0 && item != t.from) t.end = MenuEnd::Back;
            return;
        }
    }
    // Outside everything the highlight goes, which also stops a pending submenu. Motion alone does
    // not close the popup; a press does.
    SetHot(t, -1);
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) t.end = MenuEnd::Dismissed;
}

LRESULT CALLBACK MenuProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    MenuTrack *t = reinterpret_cast<MenuTrack *>(GetWindowLongPtrA(h, GWLP_USERDATA));
    // No state is attached before Track stores it and after Track clears it, so messages during
    // creation and destruction get default handling.
    if (!t) return DefWindowProcA(h, m, w, l);
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT cr;
        GetClientRect(h, &cr);
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_MENU)), hot = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(dc, &cr, face);
        SetBkMode(dc, TRANSPARENT);
        for (size_t i = 0; i + 1 < t->tops.size(); ++i) {
            RECT r{0, t->tops[i], cr.right, t->tops[i + 1]};
            const UINT st = GetMenuState(t->menu, static_cast<UINT>(i), MF_BYPOSITION);
            if (st == 0xFFFFFFFFu) continue;
            if (st & MF_SEPARATOR) {
                RECT line{2, r.top + 3, cr.right - 2, r.top + 4};
                HBRUSH sh = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
                FillRect(dc, &line, sh);
                DeleteObject(reinterpret_cast<HGDIOBJ>(sh));
                continue;
            }
            // A disabled item can be hot under the pointer but is not drawn highlighted.
            const bool isHot = static_cast<int>(i) == t->hot && ItemEnabled(t->menu, static_cast<int>(i));
            if (isHot) FillRect(dc, &r, hot);
            char text[256] = {};
            GetMenuStringA(t->menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            std::string s;
            // Access marks are removed and a tab before a shortcut text becomes a blank, as the
            // text is drawn in one piece.
            for (const char *p = text; *p; ++p)
                if (*p != '&') s += *p == '\t' ? ' ' : *p;
            SetTextColor(dc, (st & (MF_GRAYED | MF_DISABLED)) ? GetSysColor(COLOR_GRAYTEXT)
                             : isHot                         ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                             : GetSysColor(COLOR_MENUTEXT));
            TextOutA(dc, 18, r.top + 3, s.c_str(), static_cast<int>(s.size()));
            if (st & MF_CHECKED) TextOutA(dc, 5, r.top + 3, "x", 1);
            if (GetSubMenu(t->menu, static_cast<int>(i))) TextOutA(dc, cr.right - 14, r.top + 3, ">", 1);
        }
        // The brushes are created for each paint and must be deleted each time, or the process
        // would run through its GDI objects.
        DeleteObject(reinterpret_cast<HGDIOBJ>(face));
        DeleteObject(reinterpret_cast<HGDIOBJ>(hot));
        EndPaint(h, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        // Taken as signed: with the capture held, points left of or above the popup arrive as
        // negative coordinates.
        const int x = static_cast<short>(LOWORD(l)), y = static_cast<short>(HIWORD(l));
        RECT cr;
        GetClientRect(h, &cr);
        if (x < 0 || y < 0 || x >= cr.right || y >= cr.bottom) {
            POINT screen{x, y};
            ClientToScreen(h, &screen);
            PointerOutside(*t, m, screen);
            return 0;
        }
        const int item = ItemAt(*t, y);
        SetHot(*t, item);
        // The choice falls on the button's release, so pressing, dragging to an item and letting
        // go works like two clicks.
        if ((m == WM_LBUTTONUP || m == WM_RBUTTONUP) && item >= 0 && Choosable(t->menu, item)) {
            t->choice = GetMenuItemID(t->menu, item);
            t->end = MenuEnd::Chosen;
        } else if (m == WM_LBUTTONUP && item >= 0) {
            OpenSubmenu(*t, item, false);
        }
        return 0;
    }
    case WM_TIMER:
        if (w == kShowTimer) {
            // Window timers repeat, so it is stopped at its first tick.
            KillTimer(h, kShowTimer);
            if (t->hot >= 0) OpenSubmenu(*t, t->hot, false);
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    case WM_KEYDOWN: {
        const int n = static_cast<int>(t->tops.size()) - 1;
        if (w == VK_ESCAPE) {
            // Escape closes one level: a submenu goes back to its parent, the first popup ends the
            // tracking.
            t->end = t->parent ? MenuEnd::Back : MenuEnd::Dismissed;
        } else if (w == VK_RETURN && t->hot >= 0 && Choosable(t->menu, t->hot)) {
            t->choice = GetMenuItemID(t->menu, t->hot);
            t->end = MenuEnd::Chosen;
        } else if ((w == VK_RETURN || w == VK_RIGHT) && t->hot >= 0 && OpenSubmenu(*t, t->hot, true)) {
        } else if (w == VK_RIGHT) {
            WalkBar(*t, +1);
        } else if (w == VK_LEFT) {
            // Left leaves a submenu. In the first popup it moves to the bar's previous item, as
            // Right above moves to the next.
            if (t->parent) t->end = MenuEnd::Back;
            else WalkBar(*t, -1);
        } else if ((w == VK_DOWN || w == VK_UP) && n > 0) {
            int i = t->hot;
            // Looks at no more than n items, so a menu with nothing enabled cannot loop for ever.
            // Down wraps from the last item to the first: with 4 items, (3 + 1 + 4) % 4 = 0.
            for (int k = 0; k < n; ++k) {
                i = w == VK_DOWN ? (i + 1 + n) % n : (i - 1 + n) % n;
                if (ItemEnabled(t->menu, i)) break;
            }
            SetHot(*t, i);
            KillTimer(h, kShowTimer); // the keyboard opens with Right
        }
        return 0;
    }
    case WM_CHAR: {
        // an item's access key chooses it, or opens its submenu
        const char want = static_cast<char>(tolower(static_cast<unsigned char>(w)));
        // The first enabled item with the wanted key wins. Both sides are lower case, so Shift
        // makes no difference.
        for (int i = 0; want && i + 1 < static_cast<int>(t->tops.size()); ++i) {
            if (!ItemEnabled(t->menu, i) || AccessOf(t->menu, i) != want) continue;
            SetHot(*t, i);
            if (Choosable(t->menu, i)) {
                t->choice = GetMenuItemID(t->menu, i);
                t->end = MenuEnd::Chosen;
            } else {
                OpenSubmenu(*t, i, true);
            }
            break;
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the person is busy elsewhere. A popup that is
        // opening a submenu or has already ended keeps its state.
        if (!t->opening && t->end == MenuEnd::Open) t->end = MenuEnd::Dismissed;
        return 0;
    default: return DefWindowProcA(h, m, w, l);
    }
}

// Runs one popup from creation to destruction and returns its final state; submenus call it
// recursively through OpenSubmenu. With byKey the first enabled item starts highlighted.
MenuTrack Track(HMENU menu, HWND owner, int x, int y, MenuBarWalk *walk, std::vector<MenuStep> path, MenuTrack *parent,
                int from, bool byKey) {
    static std::once_flag reg;
    std::call_once(reg, [] {
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = MenuProc;
        wc.lpszClassName = kMenuClass;
        RegisterClassA(&wc);
    });
    MenuTrack t;
    t.menu = menu;
    t.owner = owner;
    t.walk = walk;
    t.path = std::move(path);
    t.parent = parent;
    t.from = from;
    // Set before the early returns, so an empty menu or a failed window reads as dismissed. It
    // becomes Open once the window exists.
    t.end = MenuEnd::Dismissed;
    const int n = GetMenuItemCount(menu);
    if (n <= 0) return t;
    HDC dc = GetDC(nullptr);
    int width = 80, top = 0;
    for (int i = 0; i < n; ++i) {
        t.tops.push_back(top);
        const UINT st = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // A command, a separator and a command give tops 0, 20 and 28, and the closing entry after
        // the loop is 48.
        top += (st & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        char text[256] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        SIZE sz{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &sz);
        // The extra 36 pixels leave room for the check mark left of the text and the submenu arrow
        // at the right.
        width = std::max<int>(width, sz.cx + 36);
    }
    t.tops.push_back(top);
    ReleaseDC(nullptr, dc);
    // on the screen, like the system's menus
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int w = width + 2, h = top + 2;
    // The inner max keeps the upper bound from going below 0 when the popup is larger than the
    // screen; std::clamp requires ordered bounds.
    x = std::clamp(x, 0, std::max(0, sw - w));
    y = std::clamp(y, 0, std::max(0, sh - h));
    HWND wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, "", WS_POPUP | WS_BORDER, x, y, w, h, owner,
                               nullptr, nullptr, nullptr);
    if (!wnd) return t;
    t.wnd = wnd;
    t.end = MenuEnd::Open;
    // The window points at a local variable, so the link has to be cut before this function
    // returns.
    SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&t));
    // opened from the keyboard: its first item is the current one
    if (byKey)
        for (int i = 0; i < n && t.hot < 0; ++i)
            if (ItemEnabled(menu, i)) t.hot = i;
    // Shown without activation, so the owner keeps its active look. Keys arrive because Key sends
    // them to g_menuWindow.
    ShowWindow(wnd, SW_SHOWNA);
    // The outer popup's window is remembered and restored at the end, so keys go back to it when a
    // submenu closes.
    HWND oldMenu = g_menuWindow;
    g_menuWindow = wnd;
    SetCapture(wnd);
    while (t.end == MenuEnd::Open && IsWindow(wnd) && Presenting()) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit is posted again for the outer loops, including those of the popups this
                // one opened from.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            DispatchMessageA(&msg);
            continue;
        }
        PaintAll();
        // Painting runs window procedures, which may have ended the popup; without this test the
        // wait would delay the close.
        if (t.end != MenuEnd::Open) break;
        // The wait is bounded so that the loop condition is looked at again even when no message
        // comes.
        WaitForMessage(nullptr, 0, 0, 250);
    }
    if (t.end == MenuEnd::Open) t.end = MenuEnd::Dismissed;
    g_menuWindow = oldMenu;
    if (IsWindow(wnd)) KillTimer(wnd, kShowTimer);
    // Released just when it is still held here, as another window may have taken it.
    if (GetCapture() == wnd) ReleaseCapture();
    if (IsWindow(wnd)) {
        // Cleared before DestroyWindow, whose messages would otherwise reach MenuProc with a state
        // that is about to go away.
        SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
        DestroyWindow(wnd);
    }
    t.wnd = nullptr;
    return t;
}
} // namespace

// Returns the chosen command's id, or 0 when the menu was left without a choice. With a walk, its
// next field then tells whether another bar item is to open.
UINT PresentTrackMenu(HMENU menu, HWND owner, int x, int y, MenuBarWalk *walk) {
    std::vector<MenuStep> path;
    if (walk) path = walk->path;
    const MenuTrack t = Track(menu, owner, x, y, walk, std::move(path), nullptr, -1, false);
    return t.end == MenuEnd::Chosen ? t.choice : 0;
}

// ---- the colour and font dialogs a person answers ----

namespace {
YxDialogItem PresentItem(DWORD style, short x, short y, short cx, short cy, int id, const char *cls, const char *text) {
    return YxDialogItem{style | WS_VISIBLE, 0, x, y, cx, cy, id, cls, text, nullptr};
}

// The template points into items and at title, so both must outlive the dialog. The callers keep
// the vector in a local across the modal call.
YxDialogTemplate PresentFrame(const std::vector<YxDialogItem> &items, short cx, short cy, const char *title) {
    YxDialogTemplate t{};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.x = 40, t.y = 40, t.cx = cx, t.cy = cy;
    t.pszTitle = title;
    t.nItems = static_cast<int>(items.size());
    t.pItems = items.data();
    return t;
}

INT_PTR CALLBACK ColorProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Null until WM_INITDIALOG has stored the caller's structure, which is why the OK branch tests
    // it.
    auto *cc = reinterpret_cast<CHOOSECOLORA *>(GetWindowLongPtrA(h, DWLP_USER));
    if (m == WM_INITDIALOG) {
        cc = reinterpret_cast<CHOOSECOLORA *>(l);
        SetWindowLongPtrA(h, DWLP_USER, l);
        // Without CC_RGBINIT the fields start at black and not at whatever rgbResult holds.
        const COLORREF c = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
        SetDlgItemInt(h, kColorRed, GetRValue(c), FALSE);
        SetDlgItemInt(h, kColorGreen, GetGValue(c), FALSE);
        SetDlgItemInt(h, kColorBlue, GetBValue(c), FALSE);
        return TRUE;
    }
    if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
        if (LOWORD(w) == IDOK && cc) {
            // Typed values above 255 are cut to 255, since a plain cast to a byte would wrap: 300
            // would become 44.
            auto part = [&](int id) { return static_cast<BYTE>(std::min<UINT>(255, GetDlgItemInt(h, id, nullptr, FALSE))); };
            cc->rgbResult = RGB(part(kColorRed), part(kColorGreen), part(kColorBlue));
        }
        EndDialog(h, LOWORD(w));
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK FontProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto *cf = reinterpret_cast<CHOOSEFONTA *>(GetWindowLongPtrA(h, DWLP_USER));
    if (m == WM_INITDIALOG) {
        cf = reinterpret_cast<CHOOSEFONTA *>(l);
        SetWindowLongPtrA(h, DWLP_USER, l);
        HWND faces = GetDlgItem(h, kFontFace);
        for (const char *f : {"Arial", "Courier New", "Times New Roman"})
            SendMessageA(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
        const bool init = (cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont;
        SetDlgItemTextA(h, kFontFace, init && cf->lpLogFont->lfFaceName[0] ? cf->lpLogFont->lfFaceName : "Arial");
        // iPointSize is in tenths of a point and takes precedence. Otherwise the height is
        // converted at 96 dots per inch, so a height of -16 gives 12 points; with neither it is
        // 10.
        const int points = cf->iPointSize > 0 ? cf->iPointSize / 10
                           : init && cf->lpLogFont->lfHeight ? MulDiv(std::abs(cf->lpLogFont->lfHeight), 72, 96) : 10;
        SetDlgItemInt(h, kFontSize, static_cast<UINT>(points), FALSE);
        CheckDlgButton(h, kFontBold, init && cf->lpLogFont->lfWeight >= 600 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(h, kFontItalic, init && cf->lpLogFont->lfItalic ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
        if (LOWORD(w) == IDOK && cf) {
            int points = static_cast<int>(GetDlgItemInt(h, kFontSize, nullptr, FALSE));
            // The caller's limits apply just when set. The fixed range after them has the last
            // word, so an empty or zero size becomes at least 1.
            if (cf->nSizeMin > 0) points = std::max(points, cf->nSizeMin);
            if (cf->nSizeMax > 0) points = std::min(points, cf->nSizeMax);
            points = std::clamp(points, 1, 1638);
            if (LOGFONTA *lf = cf->lpLogFont) {
                char face[LF_FACESIZE] = {};
                GetDlgItemTextA(h, kFontFace, face, sizeof face);
                *lf = LOGFONTA{};
                memcpy(lf->lfFaceName, face, sizeof face);
                // Negative, which asks for the character height without internal leading: 12
                // points give -16. It is the inverse of the conversion at WM_INITDIALOG.
                lf->lfHeight = -MulDiv(points, 96, 72);
                lf->lfWeight = IsDlgButtonChecked(h, kFontBold) ? FW_BOLD : FW_NORMAL;
                lf->lfItalic = IsDlgButtonChecked(h, kFontItalic) ? 1 : 0;
                lf->lfCharSet = DEFAULT_CHARSET;
            }
            // Written even when there is no lpLogFont, so the caller still learns the size.
            cf->iPointSize = points * 10;
        }
        EndDialog(h, LOWORD(w));
        return TRUE;
    }
    return FALSE;
}
} // namespace

// True when OK was pressed. On Cancel or a dialog that fails to open, rgbResult keeps its value,
// because ColorProc writes it for OK alone.
bool PresentChooseColor(CHOOSECOLORA *cc) {
    const std::vector<YxDialogItem> items{
        PresentItem(SS_LEFT, 8, 10, 30, 8, -1, "STATIC", "&Red:"),
        PresentItem(ES_NUMBER | WS_BORDER | WS_TABSTOP, 40, 8, 30, 12, kColorRed, "EDIT", ""),
        PresentItem(SS_LEFT, 8, 26, 30, 8, -1, "STATIC", "&Green:"),
        PresentItem(ES_NUMBER | WS_BORDER | WS_TABSTOP, 40, 24, 30, 12, kColorGreen, "EDIT", ""),
        PresentItem(SS_LEFT, 8, 42, 30, 8, -1, "STATIC", "&Blue:"),
        PresentItem(ES_NUMBER | WS_BORDER | WS_TABSTOP, 40, 40, 30, 12, kColorBlue, "EDIT", ""),
        PresentItem(BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 8, 50, 14, IDOK, "BUTTON", "OK"),
        PresentItem(BS_PUSHBUTTON | WS_TABSTOP, 80, 26, 50, 14, IDCANCEL, "BUTTON", "Cancel")};
    const YxDialogTemplate t = PresentFrame(items, 138, 60, "Color");
    return DialogBoxIndirectParamA(nullptr, &t, cc->hwndOwner, ColorProc, reinterpret_cast<LPARAM>(cc)) == IDOK;
}

// Works like PresentChooseColor: FontProc fills the caller's structure on OK, and any other end
// returns false with the structure unchanged.
bool PresentChooseFont(CHOOSEFONTA *cf) {
    const std::vector<YxDialogItem> items{
        PresentItem(SS_LEFT, 8, 8, 40, 8, -1, "STATIC", "&Font:"),
        PresentItem(CBS_DROPDOWN | WS_TABSTOP | WS_VSCROLL, 8, 18, 90, 60, kFontFace, "COMBOBOX", ""),
        PresentItem(SS_LEFT, 104, 8, 30, 8, -1, "STATIC", "&Size:"),
        PresentItem(ES_NUMBER | WS_BORDER | WS_TABSTOP, 104, 18, 30, 12, kFontSize, "EDIT", ""),
        PresentItem(BS_AUTOCHECKBOX | WS_TABSTOP, 8, 40, 50, 10, kFontBold, "BUTTON", "&Bold"),
        PresentItem(BS_AUTOCHECKBOX | WS_TABSTOP, 60, 40, 50, 10, kFontItalic, "BUTTON", "&Italic"),
        PresentItem(BS_DEFPUSHBUTTON | WS_TABSTOP, 142, 8, 50, 14, IDOK, "BUTTON", "OK"),
        PresentItem(BS_PUSHBUTTON | WS_TABSTOP, 142, 26, 50, 14, IDCANCEL, "BUTTON", "Cancel")};
    const YxDialogTemplate t = PresentFrame(items, 200, 58, "Font");
    return DialogBoxIndirectParamA(nullptr, &t, cf->hwndOwner, FontProc, reinterpret_cast<LPARAM>(cf)) == IDOK;
}

} // namespace yx::plat
