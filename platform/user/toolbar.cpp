// Image lists and the tool bar control ("ToolbarWindow32"): buttons of one
// image size in rows of a layout of our own, check groups, drop-down arrows,
// the hot item and tool tips asked of the parent; and the hot-key field
// ("msctls_hotkey32").
#include "controls.h"

#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <set>
#include <vector>

// Stores images as plain colour arrays and draws them on tool bar buttons. An image list handle is
// looked up in a registry before use, so one that is not registered is refused. ToolbarProc works
// on one Bar per window: Layout writes each button's rectangle, and painting, hit-testing and the
// tool tips read it, so a change to size or visibility must be followed by Layout. A click updates
// the check state first and then sends WM_COMMAND to the parent. The hot-key field is separate and
// packs its whole state into one integer in the window's extra bytes.
struct YxImageList {
    int cx = 0, cy = 0;
    // Each image has cx * cy colours, pixel (x, y) lying at y * cx + x.
    std::vector<std::vector<COLORREF>> images; // rows top first
};

namespace yx::plat {
namespace {

// Guards the set of live handles; the images inside a list are not covered by it.
std::mutex g_listsMu;
std::set<const void *> &Lists() {
    static auto *s = new std::set<const void *>;
    return *s;
}

// The lock ends on return, so a list must not be destroyed while another thread still uses the
// pointer.
YxImageList *List(HIMAGELIST h) {
    std::lock_guard<std::mutex> lock(g_listsMu);
    return h && Lists().count(h) ? h : nullptr;
}

// The images a bitmap holds: one for each image width it spans.
bool ReadImages(const YxImageList &l, HBITMAP bm, std::vector<std::vector<COLORREF>> &out) {
    BITMAP info{};
    if (!bm || GetObjectA(reinterpret_cast<HGDIOBJ>(bm), sizeof info, &info) != int(sizeof info)) return false;
    // Leftover columns are ignored: a bitmap 50 wide with cx 16 holds 3 images. The division
    // relies on ImageList_Create refusing a cx of 0.
    const int n = info.bmWidth / l.cx;
    if (n < 1) return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    for (int k = 0; k < n; ++k) {
        // Starts as black, which is what remains in the lower rows when the bitmap is shorter than
        // cy.
        std::vector<COLORREF> px(size_t(l.cx) * l.cy, 0);
        for (int y = 0; y < l.cy && y < info.bmHeight; ++y)
            for (int x = 0; x < l.cx; ++x) px[size_t(y) * l.cx + x] = GetPixel(dc, k * l.cx + x, y);
        out.push_back(std::move(px));
    }
    // The bitmap must be out of the DC before the DC is deleted, as the caller goes on owning it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return true;
}

// kPad is added to both image dimensions, so a 16 by 15 image gives a 23 by 22 button; kArrow
// widens a drop-down button further, to 37.
constexpr int kPad = 7, kArrow = 14;

// The caller's description together with the client rectangle that Layout computes, empty while
// the button is hidden.
struct Button {
    TBBUTTON b{};
    RECT rc{};
};

struct Bar {
    std::vector<Button> buttons;
    HIMAGELIST normal = nullptr, hot = nullptr;
    DWORD exStyle = 0;
    // Holds the wish of TB_SETROWS during Layout and the number of rows really used afterwards.
    int rows = 1;
    // Both are indices into buttons, not command ids; -1 means none.
    int hotItem = -1, pressed = -1;
    // Stays null without TBSTYLE_TOOLTIPS. The bar creates this window and destroys it in
    // WM_NCDESTROY.
    HWND tips = nullptr;
};

StateMap<Bar> &Bars() {
    static auto *m = new StateMap<Bar>;
    return *m;
}

// No list, or one already destroyed, falls back to a 16 by 15 image.
SIZE ButtonSize(const Bar &t) {
    int cx = 16, cy = 15;
    if (YxImageList *l = List(t.normal)) cx = l->cx, cy = l->cy;
    return SIZE{cx + kPad, cy + kPad};
}

bool Hidden(const Button &b) { return (b.b.fsState & TBSTATE_HIDDEN) != 0; }
// The bar's extended style and the button's own style must both ask for the arrow.
bool HasArrow(const Bar &t, const Button &b) {
    return (t.exStyle & TBSTYLE_EX_DRAWDDARROWS) && (b.b.fsStyle & TBSTYLE_DROPDOWN);
}

int VisibleCount(const Bar &t) {
    int n = 0;
    for (const Button &b : t.buttons) n += !Hidden(b);
    return n;
}

// Places the visible buttons, ceil(count / rows) in a row; the rows used.
int Layout(HWND h, Bar &t) {
    const SIZE bs = ButtonSize(t);
    const int n = VisibleCount(t);
    // Never more rows than visible buttons, and at least one even for an empty bar.
    const int rows = std::max(1, std::min(t.rows, std::max(n, 1)));
    // Rounds up, so fewer rows than requested may be filled: 4 buttons in 3 rows give 2 per row,
    // and the function returns 2.
    const int per = n ? (n + rows - 1) / rows : 1;
    int x = 0, y = 0, inRow = 0;
    for (Button &b : t.buttons) {
        // A hidden button takes no place in its row, and its empty rectangle cannot be hit.
        if (Hidden(b)) {
            b.rc = RECT{0, 0, 0, 0};
            continue;
        }
        if (inRow == per) x = 0, y += bs.cy, inRow = 0;
        const int w = bs.cx + (HasArrow(t, b) ? kArrow : 0);
        b.rc = RECT{x, y, x + w, y + bs.cy};
        x += w;
        ++inRow;
    }
    // The tool tip window holds its own copy of each rectangle, found by window and command id,
    // and would otherwise react at the old places.
    if (t.tips) {
        for (const Button &b : t.buttons) {
            TOOLINFOA ti{};
            ti.cbSize = sizeof ti;
            ti.hwnd = h;
            ti.uId = static_cast<UINT_PTR>(b.b.idCommand);
            ti.rect = b.rc;
            SendMessageA(t.tips, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
        }
    }
    InvalidateRect(h, nullptr, TRUE);
    return n ? (n + per - 1) / per : 1;
}

// UnionRect ignores the empty starting rectangle. As Layout begins at (0, 0), right and bottom are
// also the width and height that TB_AUTOSIZE needs.
RECT Bounds(const Bar &t) {
    RECT r{0, 0, 0, 0};
    for (const Button &b : t.buttons)
        if (!Hidden(b)) UnionRect(&r, &r, &b.rc);
    return r;
}

// With duplicate command ids the first button wins.
int IndexOf(const Bar &t, int id) {
    for (size_t i = 0; i < t.buttons.size(); ++i)
        if (t.buttons[i].b.idCommand == id) return static_cast<int>(i);
    return -1;
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two neighbours
// belongs to just one.
int HitTest(const Bar &t, POINT p) {
    for (size_t i = 0; i < t.buttons.size(); ++i)
        if (!Hidden(t.buttons[i]) && PtInRect(&t.buttons[i].rc, p)) return static_cast<int>(i);
    return -1;
}

// Checks button i; a check group's other members lose their check.
void Check(Bar &t, int i, bool on) {
    Button &b = t.buttons[size_t(i)];
    // TBSTYLE_CHECKGROUP combines the check and group bits, hence the comparison with the full
    // mask.
    if (on && (b.b.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) {
        auto inGroup = [&](size_t k) { return (t.buttons[k].b.fsStyle & TBSTYLE_GROUP) != 0; };
        // A group is the unbroken run of buttons with the group bit around i. Testing k-- > 0
        // stops at index 0 without wrapping the unsigned counter.
        for (size_t k = size_t(i); k-- > 0 && inGroup(k);) t.buttons[k].b.fsState &= ~TBSTATE_CHECKED;
        for (size_t k = size_t(i) + 1; k < t.buttons.size() && inGroup(k); ++k)
            t.buttons[k].b.fsState &= ~TBSTATE_CHECKED;
    }
    b.b.fsState = static_cast<BYTE>(on ? (b.b.fsState | TBSTATE_CHECKED) : (b.b.fsState & ~TBSTATE_CHECKED));
}

void Paint(HWND h, Bar &t) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    for (size_t i = 0; i < t.buttons.size(); ++i) {
        Button &b = t.buttons[i];
        if (Hidden(b)) continue;
        RECT r = b.rc;
        const bool down = (b.b.fsState & TBSTATE_CHECKED) || int(i) == t.pressed;
        if (down)
            DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        else if (int(i) == t.hotItem)
            DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        // The hot button uses the normal images when no hot list is set.
        HIMAGELIST l = int(i) == t.hotItem && t.hot ? t.hot : t.normal;
        ImageList_Draw(l, b.b.iBitmap, dc, r.left + kPad / 2 + (down ? 1 : 0), r.top + kPad / 2 + (down ? 1 : 0),
                       ILD_NORMAL);
        if (HasArrow(t, b)) {
            // a small triangle in the arrow part
            const int ax = r.right - kArrow / 2 - 3, ay = (r.top + r.bottom) / 2 - 1;
            // LineTo leaves out its end point, so the three lines are 6, 4 and 2 pixels wide and
            // form a triangle pointing down.
            for (int k = 0; k < 3; ++k) {
                MoveToEx(dc, ax + k, ay + k, nullptr);
                LineTo(dc, ax + 6 - k, ay + k);
            }
        }
    }
    EndPaint(h, &ps);
}

// TTF_SUBCLASS lets the tool tip window watch the bar's mouse messages itself. The callback text
// makes it ask this window through WM_NOTIFY, which ToolbarProc passes to the parent.
void AddTool(HWND h, Bar &t, const Button &b) {
    if (!t.tips) return;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = h;
    ti.uId = static_cast<UINT_PTR>(b.b.idCommand);
    ti.rect = b.rc;
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(t.tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

LRESULT ToolbarProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // State is made here; a message that Windows sends earlier finds none and goes to the default
    // handler.
    if (m == WM_NCCREATE) {
        Bars().Make(h);
        return DefWindowProcA(h, m, w, l);
    }
    // Holding the shared_ptr keeps t valid if a parent's handler destroys the bar during a
    // SendMessage.
    std::shared_ptr<Bar> tp = Bars().Get(h);
    if (!tp) return DefWindowProcA(h, m, w, l);
    Bar &t = *tp;
    switch (m) {
    case WM_CREATE:
        if (StyleOf(h) & TBSTYLE_TOOLTIPS)
            t.tips = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
        return 0;
    case WM_NCDESTROY:
        if (t.tips && IsWindow(t.tips)) DestroyWindow(t.tips);
        Bars().Drop(h);
        return DefWindowProcA(h, m, w, l);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, t); return 0;
    case WM_SIZE: return 0;
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBUTTONSA: {
        auto *in = reinterpret_cast<const TBBUTTON *>(l);
        if (!in) return FALSE;
        for (WPARAM i = 0; i < w; ++i) {
            Button b;
            b.b = in[i];
            t.buttons.push_back(b);
        }
        // Layout comes before AddTool so that each new tool is registered with its final
        // rectangle.
        Layout(h, t);
        // The new buttons are the last w entries.
        for (size_t i = t.buttons.size() - w; i < t.buttons.size(); ++i) AddTool(h, t, t.buttons[i]);
        return TRUE;
    }
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(t.buttons.size());
    case TB_GETBUTTON: {
        auto *out = reinterpret_cast<TBBUTTON *>(l);
        if (!out || w >= t.buttons.size()) return FALSE;
        *out = t.buttons[w].b;
        return TRUE;
    }
    case TB_COMMANDTOINDEX: return IndexOf(t, static_cast<int>(w));
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST: {
        // The bar only stores the handle and does not destroy the list with itself. Layout follows
        // because the image size sets the button size.
        HIMAGELIST &slot = m == TB_SETIMAGELIST ? t.normal : t.hot;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(l);
        Layout(h, t);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(t.normal);
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(t.hot);
    case TB_SETEXTENDEDSTYLE: {
        const DWORD old = t.exStyle;
        t.exStyle = static_cast<DWORD>(l);
        // Drop-down arrows may appear or vanish with the style, which changes button widths.
        Layout(h, t);
        return old;
    }
    case TB_GETEXTENDEDSTYLE: return t.exStyle;
    case TB_SETROWS: {
        t.rows = std::max(1, static_cast<int>(LOWORD(w)));
        // Layout reads the request from t.rows and its answer replaces it, so TB_GETROWS reports 2
        // after asking 3 rows for 4 buttons.
        t.rows = Layout(h, t);
        if (auto *r = reinterpret_cast<RECT *>(l)) *r = Bounds(t);
        return 0;
    }
    case TB_GETROWS: return t.rows;
    case TB_AUTOSIZE: {
        const RECT b = Bounds(t);
        SetWindowPos(h, nullptr, 0, 0, b.right, b.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case TB_GETBUTTONSIZE: {
        const SIZE s = ButtonSize(t);
        return MAKELPARAM(s.cx, s.cy);
    }
    case TB_GETITEMRECT:
    case TB_GETRECT: {
        // TB_GETRECT takes a command id, TB_GETITEMRECT an index.
        const int i = m == TB_GETRECT ? IndexOf(t, static_cast<int>(w)) : static_cast<int>(w);
        auto *r = reinterpret_cast<RECT *>(l);
        if (!r || i < 0 || size_t(i) >= t.buttons.size()) return FALSE;
        *r = t.buttons[size_t(i)].rc;
        // For a hidden button the empty rectangle is still written, but the result is 0.
        return !Hidden(t.buttons[size_t(i)]);
    }
    case TB_SETBUTTONINFOA: {
        auto *bi = reinterpret_cast<const TBBUTTONINFOA *>(l);
        // A null bi falls through to IndexOf here and is refused on the next line, before it is
        // read.
        const int i = bi && (bi->dwMask & TBIF_BYINDEX) ? static_cast<int>(w) : IndexOf(t, static_cast<int>(w));
        if (!bi || i < 0 || size_t(i) >= t.buttons.size()) return FALSE;
        TBBUTTON &b = t.buttons[size_t(i)].b;
        const int oldId = b.idCommand;
        if (bi->dwMask & TBIF_COMMAND) b.idCommand = bi->idCommand;
        if (bi->dwMask & TBIF_IMAGE) b.iBitmap = bi->iImage;
        if (bi->dwMask & TBIF_STATE) b.fsState = bi->fsState;
        if (bi->dwMask & TBIF_STYLE) b.fsStyle = bi->fsStyle;
        if (bi->dwMask & TBIF_LPARAM) b.dwData = bi->lParam;
        // Tools are keyed by command id, so a new id means removing the old tool and adding
        // another; oldId was saved because b refers to the live button.
        if (t.tips && oldId != b.idCommand) {
            TOOLINFOA ti{};
            ti.cbSize = sizeof ti;
            ti.hwnd = h;
            ti.uId = static_cast<UINT_PTR>(oldId);
            SendMessageA(t.tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
            AddTool(h, t, t.buttons[size_t(i)]);
        }
        Layout(h, t);
        return TRUE;
    }
    case TB_CHECKBUTTON:
    case TB_ENABLEBUTTON:
    case TB_HIDEBUTTON: {
        const int i = IndexOf(t, static_cast<int>(w));
        if (i < 0) return FALSE;
        TBBUTTON &b = t.buttons[size_t(i)].b;
        const bool on = LOWORD(l) != 0;
        if (m == TB_CHECKBUTTON) Check(t, i, on);
        if (m == TB_ENABLEBUTTON)
            b.fsState = static_cast<BYTE>(on ? b.fsState | TBSTATE_ENABLED : b.fsState & ~TBSTATE_ENABLED);
        // Hiding shifts the buttons that follow, unlike checking or enabling, which need just a
        // repaint.
        if (m == TB_HIDEBUTTON) {
            b.fsState = static_cast<BYTE>(on ? b.fsState | TBSTATE_HIDDEN : b.fsState & ~TBSTATE_HIDDEN);
            Layout(h, t);
        }
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONHIDDEN: {
        const int i = IndexOf(t, static_cast<int>(w));
        if (i < 0) return 0;
        const BYTE bit = m == TB_ISBUTTONCHECKED   ? TBSTATE_CHECKED
                         : m == TB_ISBUTTONENABLED ? TBSTATE_ENABLED
                                                   : TBSTATE_HIDDEN;
        return (t.buttons[size_t(i)].b.fsState & bit) ? 1 : 0;
    }
    case TB_HITTEST: {
        auto *p = reinterpret_cast<const POINT *>(l);
        if (!p) return -1;
        const int i = HitTest(t, *p);
        // A miss is always negative and tells the count: with 5 buttons it is -6.
        return i >= 0 ? i : -1 - static_cast<int>(t.buttons.size());
    }
    case TB_GETHOTITEM: return t.hotItem;
    case TB_SETHOTITEM: {
        const int old = t.hotItem;
        const int i = static_cast<int>(w);
        t.hotItem = i >= 0 && size_t(i) < t.buttons.size() ? i : -1;
        if (old != t.hotItem) InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(t.tips);
    case WM_NOTIFY: {
        // the tool tips ask the parent for their texts
        auto *hdr = reinterpret_cast<NMHDR *>(l);
        HWND parent = GetParent(h);
        // idFrom is the command id given in AddTool, so the parent can tell which button's text is
        // wanted.
        if (hdr && hdr->hwndFrom == t.tips && parent) return SendMessageA(parent, WM_NOTIFY, hdr->idFrom, l);
        return 0;
    }
    case WM_MOUSEMOVE: {
        // The signed casts matter while the mouse is captured: a pointer 3 pixels left of the bar
        // must read as -3, not 65533.
        const POINT p{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
        int i = HitTest(t, p);
        // Disabled buttons never become hot through the mouse.
        if (i >= 0 && !(t.buttons[size_t(i)].b.fsState & TBSTATE_ENABLED)) i = -1;
        if (i != t.hotItem) {
            t.hotItem = i;
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; handling it as a
    // press keeps fast clicking from losing every other one.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT p{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
        const int i = HitTest(t, p);
        if (i < 0 || !(t.buttons[size_t(i)].b.fsState & TBSTATE_ENABLED)) return 0;
        const Button &b = t.buttons[size_t(i)];
        // The last kArrow pixels open the drop-down: on a button spanning 0 to 37, from x = 23.
        // This notifies on the press, with no capture and no later WM_COMMAND.
        if (HasArrow(t, b) && p.x >= b.rc.right - kArrow) {
            NMTOOLBARA nm{};
            nm.iItem = b.b.idCommand;
            nm.tbButton = b.b;
            nm.rcButton = b.rc;
            NotifyParentHdr(h, TBN_DROPDOWN, &nm.hdr);
            return 0;
        }
        t.pressed = i;
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONUP: {
        const POINT p{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
        const int was = t.pressed;
        t.pressed = -1;
        if (GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        // Releasing away from the pressed button cancels the click.
        if (was < 0 || HitTest(t, p) != was) return 0;
        TBBUTTON &b = t.buttons[size_t(was)].b;
        // Tested before the plain check style, whose bit a check-group button also has; toggling
        // there would let a click clear the group's checked button.
        if ((b.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
            Check(t, was, true);
        else if (b.fsStyle & TBSTYLE_CHECK)
            Check(t, was, !(b.fsState & TBSTATE_CHECKED));
        const int id = b.idCommand;
        // Sent after Check, so a parent asking TB_ISBUTTONCHECKED in its handler gets the new
        // state.
        if (HWND parent = GetParent(h))
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(h));
        return 0;
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

namespace {

// A hot-key field's key, modifiers and rules in its extra bytes.
struct HotKeyState {
    uint8_t vk = 0, flags = 0;
    // refused is a mask of HKCOMB_ bits; replacement holds the HOTKEYF_ flags used in place of a
    // refused combination.
    uint16_t refused = 0, replacement = 0;
};

// From the low end: 8 bits of key, 8 of flags, 16 of refused combinations, 16 of replacement. Ctrl
// with A is stored as 0x241 when there are no rules. The packing needs a 64-bit LONG_PTR.
HotKeyState HotKeyOf(HWND h) {
    const auto v = static_cast<uint64_t>(GetWindowLongPtrA(h, 0));
    HotKeyState s;
    s.vk = static_cast<uint8_t>(v), s.flags = static_cast<uint8_t>(v >> 8);
    s.refused = static_cast<uint16_t>(v >> 16), s.replacement = static_cast<uint16_t>(v >> 32);
    return s;
}

void SetHotKeyOf(HWND h, const HotKeyState &s) {
    // Widening before the shifts keeps the upper fields from being lost in 32-bit arithmetic.
    const uint64_t v = s.vk | static_cast<uint64_t>(s.flags) << 8 | static_cast<uint64_t>(s.refused) << 16 |
                       static_cast<uint64_t>(s.replacement) << 32;
    SetWindowLongPtrA(h, 0, static_cast<LONG_PTR>(v));
}

// Modifiers without a key give a text such as "Ctrl + "; "None" appears when neither is set.
std::string HotKeyText(const HotKeyState &s) {
    std::string t;
    if (s.flags & HOTKEYF_CONTROL) t += "Ctrl + ";
    if (s.flags & HOTKEYF_SHIFT) t += "Shift + ";
    if (s.flags & HOTKEYF_ALT) t += "Alt + ";
    const int vk = s.vk;
    char key[16] = "";
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) std::snprintf(key, sizeof key, "%c", vk);
    else if (vk >= VK_F1 && vk < VK_F1 + 24) std::snprintf(key, sizeof key, "F%d", vk - VK_F1 + 1);
    else if (vk == VK_ESCAPE) std::snprintf(key, sizeof key, "Esc");
    else if (vk == VK_SPACE) std::snprintf(key, sizeof key, "Space");
    else if (vk) std::snprintf(key, sizeof key, "0x%02X", vk);
    t += key;
    return t.empty() ? "None" : t;
}

LRESULT HotKeyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case HKM_SETHOTKEY: {
        // Read first so that the rules survive a change of key.
        HotKeyState s = HotKeyOf(h);
        s.vk = static_cast<uint8_t>(w), s.flags = static_cast<uint8_t>(w >> 8);
        SetHotKeyOf(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case HKM_GETHOTKEY: {
        const HotKeyState s = HotKeyOf(h);
        return static_cast<LRESULT>(s.vk | s.flags << 8);
    }
    // Rules are applied on a key press; a key already stored, or set by HKM_SETHOTKEY, is left as
    // it is.
    case HKM_SETRULES: {
        HotKeyState s = HotKeyOf(h);
        s.refused = static_cast<uint16_t>(w), s.replacement = static_cast<uint16_t>(LOWORD(l));
        SetHotKeyOf(h, s);
        return 0;
    }
    // Claims keys such as Tab, Enter and Escape, which a dialog would otherwise use for itself.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        HotKeyState s = HotKeyOf(h);
        uint8_t flags = 0;
        if (GetKeyState(VK_SHIFT) < 0) flags |= HOTKEYF_SHIFT;
        if (GetKeyState(VK_CONTROL) < 0) flags |= HOTKEYF_CONTROL;
        if (GetKeyState(VK_MENU) < 0 || m == WM_SYSKEYDOWN) flags |= HOTKEYF_ALT;
        const bool modifier = w == VK_SHIFT || w == VK_CONTROL || w == VK_MENU;
        // Without modifiers these two clear the field; with one held they are recorded like other
        // keys.
        if (!flags && (w == VK_BACK || w == VK_DELETE)) {
            s.vk = 0, s.flags = 0;
        } else {
            // Indexed by the flag bits, Shift 1, Control 2 and Alt 4: Control with Shift is 3 and
            // selects HKCOMB_SC.
            static const uint16_t kCombination[8] = {HKCOMB_NONE, HKCOMB_S, HKCOMB_C, HKCOMB_SC,
                                                     HKCOMB_A,    HKCOMB_SA, HKCOMB_CA, HKCOMB_SCA};
            // The replacement takes over the whole set of modifiers. If HKCOMB_NONE is refused and
            // the replacement is Control with Alt, a plain A becomes Ctrl + Alt + A.
            if (s.refused & kCombination[flags & 7]) flags = static_cast<uint8_t>(s.replacement);
            // A modifier pressed by itself is kept in flags alone, until a real key follows.
            s.vk = modifier ? 0 : static_cast<uint8_t>(w);
            s.flags = flags;
        }
        // Stored before EN_CHANGE goes out, so the parent can read the new key with HKM_GETHOTKEY.
        SetHotKeyOf(h, s);
        InvalidateRect(h, nullptr, TRUE);
        if (HWND parent = GetParent(h))
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), EN_CHANGE), reinterpret_cast<LPARAM>(h));
        return 0;
    }
    case WM_CHAR:
    case WM_SYSCHAR: return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r{};
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_BTNFACE));
        const std::string t = HotKeyText(HotKeyOf(h));
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, 2, 1, t.c_str(), static_cast<int>(t.size()));
        EndPaint(h, &ps);
        return 0;
    }
    case WM_GETTEXT: {
        const std::string t = HotKeyText(HotKeyOf(h));
        if (!l || w == 0) return 0;
        // Leaves room for the terminator: a buffer of 5 receives "Ctrl" from "Ctrl + A", and the
        // result is 4.
        const size_t n = std::min(t.size(), static_cast<size_t>(w) - 1);
        std::memcpy(reinterpret_cast<char *>(l), t.data(), n);
        reinterpret_cast<char *>(l)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

void RegisterHotKeyClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.hInstance = PlatformModule();
    wc.lpfnWndProc = HotKeyProc;
    // Reserves the slot at offset 0 that HotKeyOf and SetHotKeyOf use; it begins as zero, which
    // reads as no key and no rules.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = HOTKEY_CLASSA;
    RegisterClassA(&wc);
}

void RegisterToolbarClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.hInstance = PlatformModule();
    wc.lpfnWndProc = ToolbarProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = TOOLBARCLASSNAMEA;
    RegisterClassA(&wc);
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
    // ReadImages and ButtonSize rely on positive sizes, and the upper bound keeps cx * cy at no
    // more than 16777216, well inside an int.
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
    auto *l = new YxImageList;
    l->cx = cx, l->cy = cy;
    std::lock_guard<std::mutex> lock(g_listsMu);
    Lists().insert(l);
    return l;
}

YXPLAT_API BOOL ImageList_Destroy(HIMAGELIST himl) {
    std::lock_guard<std::mutex> lock(g_listsMu);
    // Erasing under the lock decides who deletes: a second call with the same handle finds nothing
    // and returns FALSE.
    if (!himl || !Lists().erase(himl)) return FALSE;
    delete himl;
    return TRUE;
}

// Pixels are copied, so the caller keeps the bitmap. One bitmap may add several images, and the
// index of the first is returned, or -1 on failure. The mask is not used.
YXPLAT_API int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP) {
    YxImageList *l = List(himl);
    std::vector<std::vector<COLORREF>> add;
    if (!l || !ReadImages(*l, hbmImage, add)) return -1;
    const int first = static_cast<int>(l->images.size());
    for (auto &im : add) l->images.push_back(std::move(im));
    return first;
}

YXPLAT_API BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP) {
    YxImageList *l = List(himl);
    std::vector<std::vector<COLORREF>> one;
    if (!l || i < 0 || size_t(i) >= l->images.size() || !ReadImages(*l, hbmImage, one)) return FALSE;
    // Of a wide bitmap just the first image is taken; it exists because ReadImages fails when
    // there is none.
    l->images[size_t(i)] = std::move(one[0]);
    return TRUE;
}

YXPLAT_API int ImageList_GetImageCount(HIMAGELIST himl) {
    YxImageList *l = List(himl);
    return l ? static_cast<int>(l->images.size()) : 0;
}

YXPLAT_API BOOL ImageList_GetIconSize(HIMAGELIST himl, int *cx, int *cy) {
    YxImageList *l = List(himl);
    if (!l || !cx || !cy) return FALSE;
    *cx = l->cx, *cy = l->cy;
    return TRUE;
}

YXPLAT_API BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT) {
    YxImageList *l = List(himl);
    // An index outside the list, as a button's iBitmap may hold, draws nothing.
    if (!l || i < 0 || size_t(i) >= l->images.size() || !hdcDst) return FALSE;
    const std::vector<COLORREF> &px = l->images[size_t(i)];
    // Writes the full rectangle, with no transparent colour; the flags are ignored.
    for (int yy = 0; yy < l->cy; ++yy)
        for (int xx = 0; xx < l->cx; ++xx) SetPixel(hdcDst, x + xx, y + yy, px[size_t(yy) * l->cx + xx]);
    return TRUE;
}
