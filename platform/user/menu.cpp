// Menus: items with strings, flags and submenus; TrackPopupMenu asks the
// test script which item a person would choose.
#include "../base/guard.h"
#include "controls.h"
#include "user.h"
#include "../present/present.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

// Under MF_POPUP, sub holds the submenu and decides what the item opens; without it, id is the
// command. MakeItem fills one of the two, while ApplyRecord can leave both set, so readers test
// the flag first.
struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::string text;
    // A handle rather than a pointer: the submenu can be destroyed while this item still names it,
    // so users look it up again with Get and must expect null.
    HMENU sub = nullptr;
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// Menus share tag 0 with cursors, which no other table uses.
HandleTable<Menu> &Menus() {
    // Allocated once and not deleted, so the table stays usable while other static objects are
    // destroyed at exit.
    static auto *t = new HandleTable<Menu>(static_cast<HandleTag>(0));
    return *t;
}

// The caller shares ownership. A menu destroyed by a message handler leaves the table at once, but
// its items stay readable until the last holder lets go.
std::shared_ptr<Menu> Get(HMENU h) { return Menus().Get(reinterpret_cast<uintptr_t>(h)); }

HMENU Make(bool popup) {
    auto m = std::make_shared<Menu>();
    m->popup = popup;
    return reinterpret_cast<HMENU>(Menus().Insert(std::move(m)));
}

// The item by position, or by command in the menu or its submenus.
struct Found {
    // Holding the menu keeps the index meaningful even if the handle is destroyed meanwhile. The
    // index itself goes stale as soon as items are inserted or erased.
    std::shared_ptr<Menu> menu;
    size_t index = 0;
};
// A position refers to h alone; a command is searched through submenus too, so out.menu may differ
// from the menu asked for. Callers that insert or erase must work on out.menu, not on h.
bool FindItem(HMENU h, UINT which, UINT flags, Found &out, int depth = 0) {
    std::shared_ptr<Menu> m = Get(h);
    // AppendMenuA accepts a menu as its own submenu, so the depth bound is what ends the recursion
    // in such a ring.
    if (!m || depth > 16) return false;
    if (flags & MF_BYPOSITION) {
        if (which >= m->items.size()) return false;
        out = Found{m, which};
        return true;
    }
    // Commands of this level are tried before any submenu, so for a duplicate id the outer item
    // wins, even if a submenu containing the same id stands earlier. Popup items are passed over,
    // since their id is not a command.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (!(m->items[i].flags & MF_POPUP) && m->items[i].id == which) {
            out = Found{m, i};
            return true;
        }
    for (const MenuItem &it : m->items)
        if ((it.flags & MF_POPUP) && FindItem(it.sub, which, flags, out, depth + 1)) return true;
    return false;
}

MenuItem MakeItem(UINT flags, UINT_PTR id, LPCSTR text) {
    MenuItem it;
    // Keeps the lasting state and drops bits that only steer the call, such as MF_BYPOSITION,
    // which would otherwise show up in what GetMenuState returns.
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_DEFAULT);
    // With MF_POPUP the id argument carries the submenu's handle. Callers check that it names a
    // live menu before they come here.
    if (flags & MF_POPUP) it.sub = reinterpret_cast<HMENU>(id);
    else it.id = id;
    if (!(flags & MF_SEPARATOR) && text) it.text = text;
    return it;
}

// The function and its context belong together, so both are read and written under mu; otherwise a
// new function could be called with the old context.
struct MenuScript {
    std::mutex mu;
    YxTestMenuScript fn = nullptr;
    void *ctx = nullptr;
};
MenuScript &Script() {
    static auto *s = new MenuScript;
    return *s;
}

// Templates waiting to be built, by module and name. The two vectors of an entry run in parallel:
// texts[i] is the caption of items[i], and BuildLevel relies on equal lengths.
struct MenuResources {
    std::mutex mu;
    // the items with their texts copied (pszText unused in the copy)
    std::map<std::pair<HINSTANCE, std::string>, std::pair<std::vector<YxMenuItemTemplate>, std::vector<std::string>>>
        menus;
};
MenuResources &Resources() {
    static auto *r = new MenuResources;
    return *r;
}

// Checks that each level closes (MF_END) and no item follows the top one's
// end; the number of items one level spans, or 0 when malformed.
size_t LevelSpan(const std::vector<YxMenuItemTemplate> &items, size_t from, int depth) {
    // Zero can stand for malformed because a level that closes holds at least one item. The bound
    // keeps deeply nested templates from using up the stack.
    if (depth > 16) return 0;
    size_t i = from;
    while (i < items.size()) {
        // For File (popup), Open, Exit (end), Help (end), the call from 0 takes File, the nested
        // call from 1 returns 2, i moves from 1 to 3, and Help closes the level with a span of 4.
        const YxMenuItemTemplate &it = items[i++];
        if (it.uFlags & MF_POPUP) {
            const size_t n = LevelSpan(items, i, depth + 1);
            if (!n) return 0;
            i += n;
        }
        // Tested after the children are skipped, because a popup may itself be the last item of
        // its level: its own MF_END closes the outer level, not the inner one.
        if (it.uFlags & MF_END) return i - from;
    }
    // The items ran out before an MF_END, so this level was left open.
    return 0;
}

// Builds one level into the menu; the index after it.
size_t BuildLevel(HMENU into, const std::vector<YxMenuItemTemplate> &items, const std::vector<std::string> &texts,
                  size_t i) {
    while (i < items.size()) {
        // The recursion below moves i past the children, so the popup's own place is kept to find
        // its caption afterwards.
        const size_t at = i;
        const YxMenuItemTemplate &it = items[i++];
        const UINT flags = it.uFlags & ~MF_END;
        if (flags & MF_POPUP) {
            HMENU sub = Make(true);
            i = BuildLevel(sub, items, texts, i);
            AppendMenuA(into, flags, reinterpret_cast<UINT_PTR>(sub), texts[at].c_str());
        } else {
            AppendMenuA(into, flags, it.uId, texts[at].c_str());
        }
        // Looks at the template's flags, since MF_END was stripped from the local copy. For a
        // popup this comes after its children, in the same order as LevelSpan counts them.
        if (it.uFlags & MF_END) break;
    }
    return i;
}

// The submenus from hMenu down to the command item id: each with its
// position in the menu above it.
bool PathTo(HMENU h, UINT id, std::vector<std::pair<HMENU, int>> &path, int depth = 0) {
    // A command found directly in h adds nothing to path, so success with an empty path means that
    // no submenu has to be opened. The search order is that of FindItem, so both settle on the
    // same item when ids repeat.
    std::shared_ptr<Menu> m = Get(h);
    if (!m || depth > 16) return false;
    for (const MenuItem &it : m->items)
        if (!(it.flags & MF_POPUP) && it.id == id) return true;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem it = m->items[i];
        if (!(it.flags & MF_POPUP)) continue;
        // Pushed before descending and popped when the branch fails, so on success path holds just
        // the branch that leads to the command, outermost submenu first.
        path.emplace_back(it.sub, static_cast<int>(i));
        if (PathTo(it.sub, id, path, depth + 1)) return true;
        path.pop_back();
    }
    return false;
}

// A popup item is excluded as well: it opens a submenu and has no command to give.
bool Choosable(const MenuItem &it) { return !(it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)); }

// The popup as a window ("#32768") while a script tracks it, so that what
// reads the screen sees the menu: its items in rows, on top, never active.
LRESULT PopupWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m != WM_PAINT) return DefWindowProcA(h, m, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r{};
    GetClientRect(h, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    // ShowPopupWindow stores the handle in the window's extra bytes before showing the window, so
    // it is there by the first paint.
    const HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(h, 0));
    const int row = GetSystemMetrics(SM_CYMENU);
    // The count is -1 if the menu has been destroyed meanwhile; the loop then does nothing and an
    // empty background is painted.
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[128] = {};
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            // One pixel high in the middle of its row: with rows of 20, item 2 gets its line from
            // y 50 to 51.
            RECT line{2, i * row + row / 2, r.right - 2, i * row + row / 2 + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            continue;
        }
        // The length returned is that of the copied part, at most 127 characters, so TextOutA
        // stays inside the buffer for longer captions.
        const int len = GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        TextOutA(dc, 12, i * row + 2, text, len);
    }
    EndPaint(h, &ps);
    return 0;
}

HWND ShowPopupWindow(HMENU hMenu, int x, int y) {
    // The class is registered at the first popup and the result kept; the static initializer runs
    // once even when threads arrive together.
    static const ATOM cls = [] {
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS;
        wc.hInstance = PlatformModule();
        wc.lpfnWndProc = PopupWindowProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.lpszClassName = "#32768";
        return RegisterClassA(&wc);
    }();
    if (!cls) return nullptr;
    // An empty menu still gets one row, since a window of height 0 would show nothing.
    const int n = std::max(GetMenuItemCount(hMenu), 1);
    int chars = 4;
    // With a null buffer GetMenuStringA answers the caption's length. The width is estimated from
    // the longest one: 10 characters give 8 * 10 + 24 = 104 pixels, and the floor of 4 gives 56.
    for (int i = 0; i < n; ++i) chars = std::max(chars, GetMenuStringA(hMenu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION));
    HWND h = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP, x, y, 8 * chars + 24,
                             n * GetSystemMetrics(SM_CYMENU), nullptr, nullptr, PlatformModule(), nullptr);
    if (!h) return nullptr;
    SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(hMenu));
    // Created hidden and shown only now that the menu handle is stored. SW_SHOWNOACTIVATE leaves
    // the active window as it was.
    ShowWindow(h, SW_SHOWNOACTIVATE);
    // Paints at once, so that the script finds the rows drawn instead of waiting for a message
    // loop to deliver WM_PAINT.
    UpdateWindow(h);
    return h;
}

// Asks the script (or, on a display, the person) which item of an open
// popup is chosen. Only an enabled command item can be; the submenus on its
// way are opened first (with notify, WM_INITMENUPOPUP each), as a person
// opens them, and the item is judged as they leave it.
UINT AskPopup(HMENU hMenu, HWND hWnd, int x, int y, bool notify, MenuBarWalk *walk = nullptr) {
    PaintAll();
    YxTestMenuScript fn;
    void *ctx;
    {
        MenuScript &s = Script();
        std::lock_guard<std::mutex> lock(s.mu);
        // Copied under the lock and called after its release, so a script may call
        // YxTestSetMenuScript itself without blocking on the mutex its own caller holds.
        fn = s.fn, ctx = s.ctx;
    }
    // on a display without a script, a person chooses
    HWND shown = fn && !Presenting() ? ShowPopupWindow(hMenu, x, y) : nullptr;
    // A script has precedence over the display. With neither, nothing is chosen and the answer is
    // 0, which is also why a command with id 0 cannot be chosen here.
    UINT choice = fn ? fn(hMenu, hWnd, x, y, ctx) : Presenting() ? PresentTrackMenu(hMenu, hWnd, x, y, walk) : 0;
    if (shown) DestroyWindow(shown);
    if (!choice) return 0;
    // the owner rebuilt its bar while the person went through it: the
    // chosen command is judged in the popup as it is now
    if (!Get(hMenu) && walk) hMenu = MenuAlong(hWnd, walk->path);
    std::vector<std::pair<HMENU, int>> path;
    // An id that is nowhere in the menu counts as no choice, so a script cannot produce a command
    // the menu does not offer.
    if (!PathTo(hMenu, choice, path)) return 0;
    // a person on a display opened them already, each telling the window
    for (const auto &step : path) {
        if (notify && fn && IsWindow(hWnd))
            SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(step.first), MAKELPARAM(step.second, FALSE));
        // The handler of the message just sent may have destroyed this submenu; a person could
        // then not go on to the item below it.
        if (!Get(step.first)) return 0;
    }
    Found f;
    // Looked up afresh rather than remembered from PathTo, because the WM_INITMENUPOPUP handlers
    // may have greyed, removed or replaced the item, or destroyed the window.
    if (!IsWindow(hWnd) || !FindItem(hMenu, choice, MF_BYCOMMAND, f) || !Choosable(f.menu->items[f.index])) return 0;
    return choice;
}

// A caption as compared by paths: without its '&' prefixes ("&&" is one '&')
// and without the shortcut text after a tab.
std::string Plain(const std::string &s) {
    std::string out;
    // "&Open\tCtrl+O" becomes "Open" and "Save && Exit" becomes "Save & Exit".
    for (size_t i = 0; i < s.size() && s[i] != '\t'; ++i) {
        // Steps over the '&' and lets the next character through as it is, which also turns "&&"
        // into one. A lone '&' at the very end has nothing to prefix and is kept.
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out.push_back(s[i]);
    }
    return out;
}

// The letter a caption's '&' names (lower case), 0 for none.
unsigned char AccessKey(const std::string &s) {
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == '&') {
            // "&&" is a literal ampersand and is skipped as a pair, so "R&&D &Tools" gives 't' and
            // not 'd'.
            if (s[i + 1] != '&') return static_cast<unsigned char>(tolower(static_cast<unsigned char>(s[i + 1])));
            ++i;
        }
    return 0;
}

// The bar of a window: its menu when it is top-level and the menu lives.
HMENU BarOf(const Window &w) { return !(w.style & WS_CHILD) && w.menu && Get(w.menu) ? w.menu : nullptr; }

constexpr int kBarPad = 6; // on each side of a bar item's text

// The items' rectangles in bar coordinates, one row from the left.
std::vector<RECT> BarLayout(HMENU bar) {
    std::vector<RECT> out;
    std::shared_ptr<Menu> m = Get(bar);
    if (!m) return out;
    HDC dc = CreateCompatibleDC(nullptr);
    const int h = GetSystemMetrics(SM_CYMENU);
    int x = 0;
    // Separators get a rectangle too, so the index into the result equals the item's position in
    // the menu. Drawing, hit testing and GetMenuItemRect depend on that.
    for (const MenuItem &it : m->items) {
        const std::string t = Plain(it.text);
        SIZE sz{0, 0};
        if (!t.empty()) GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &sz);
        // A text 30 pixels wide gives an item of 30 + 2 * 6 = 42; a separator takes 6. The text is
        // measured without '&' and shortcut.
        const int w = (it.flags & MF_SEPARATOR) ? kBarPad : static_cast<int>(sz.cx) + 2 * kBarPad;
        out.push_back(RECT{x, 0, x + w, h});
        x += w;
    }
    DeleteDC(dc);
    return out;
}

// The bar's top-left corner in screen coordinates.
POINT BarOrigin(HWND h, const Window &w) {
    // The frame and edge lie on the left and the top alike; the caption comes between them and the
    // bar. With b at 6 and a caption of 20, a window at (100, 50) has its bar at (106, 76).
    const int b = FrameBorder(w.style) + EdgeWidth(w.exStyle);
    (void)h;
    return POINT{w.rect.left + b, w.rect.top + b + CaptionHeight(w.style, w.exStyle)};
}

// The bar item open while a person goes through its popup, drawn
// highlighted.
struct OpenBar {
    // Guards h and index as a pair, so that a reader cannot combine one window with the index of
    // another.
    std::mutex mu;
    HWND h = nullptr;
    int index = -1;
};
OpenBar &TheOpenBar() {
    static auto *o = new OpenBar;
    return *o;
}
void SetOpenBar(HWND h, int index) {
    HWND was;
    {
        OpenBar &o = TheOpenBar();
        std::lock_guard<std::mutex> lock(o.mu);
        // The former window is remembered because it has to be told as well: its highlight goes
        // away. Both are told after the lock is released, since RenderMenuBar takes the same
        // mutex.
        was = o.h;
        o.h = h, o.index = index;
    }
    if (was && was != h && IsWindow(was)) PresentChanged(was);
    if (h) PresentChanged(h);
}

// The item of a step in a menu: at its old place when the caption is still
// there, else the first item of that caption; -1 for none.
int FindStep(const Menu &m, const MenuStep &step) {
    // The step's text is expected in the form Plain gives. Separators are left out, so an empty
    // text does not match one.
    const auto same = [&](size_t i) { return !(m.items[i].flags & MF_SEPARATOR) && Plain(m.items[i].text) == step.text; };
    // The old place is tried first to tell items of equal caption apart. A step {2, "Edit"} still
    // finds Edit if a rebuilt bar now has it at 1, through the search below.
    if (step.index >= 0 && static_cast<size_t>(step.index) < m.items.size() && same(static_cast<size_t>(step.index)))
        return step.index;
    for (size_t i = 0; i < m.items.size(); ++i)
        if (same(i)) return static_cast<int>(i);
    return -1;
}

// Reads the bar afresh from the window. Code that sends messages calls this again afterwards
// instead of keeping the handle, as a handler may have called SetMenu.
HMENU CurrentBar(HWND h) {
    std::shared_ptr<Window> w = GetWindow(h);
    return w ? BarOf(*w) : nullptr;
}

// Opens a bar item as a person does; a command item on the bar itself is
// chosen at once. On a display the person may walk along the bar from the
// popup (the arrow keys, the pointer over another item): the next item
// opens in its place. Answers the command posted, or 0.
UINT OpenBarItem(HWND hWnd, HMENU bar, int index) {
    // Noted before WM_INITMENU goes out: if the handler rebuilds the bar, the caption is what
    // finds the item again.
    MenuStep step = MenuStepOf(bar, index);
    SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    UINT choice = 0;
    // each walk along the bar is one hop; a person makes a few at most
    for (int hop = 0; hop < 256 && IsWindow(hWnd); ++hop) {
        bar = CurrentBar(hWnd);
        std::shared_ptr<Menu> m = Get(bar);
        index = m ? FindStep(*m, step) : -1;
        if (index < 0) break;
        // A copy, because the message below runs the owner's code, which may change the vector and
        // leave a reference dangling.
        const MenuItem it = m->items[static_cast<size_t>(index)];
        if (it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) break;
        if (!(it.flags & MF_POPUP)) {
            choice = static_cast<UINT>(it.id);
            break;
        }
        // Sent before the popup is shown, so the owner can fill it or set its states first. The
        // low word is the position in the bar, and FALSE says it is not the window menu.
        SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(it.sub), MAKELPARAM(index, FALSE));
        MenuBarWalk walk;
        walk.owner = hWnd;
        walk.path = {MenuStep{index, Plain(it.text)}};
        // Resolved again from the bar as the handler left it, so the submenu opened here may be a
        // different one from it.sub.
        HMENU sub = IsWindow(hWnd) ? MenuAlong(hWnd, walk.path) : nullptr;
        if (!sub) break;
        RECT r{0, 0, 0, 0};
        GetMenuItemRect(hWnd, CurrentBar(hWnd), static_cast<UINT>(walk.path[0].index), &r);
        SetOpenBar(hWnd, walk.path[0].index);
        choice = AskPopup(sub, hWnd, r.left, r.bottom, true, &walk);
        SetOpenBar(nullptr, -1);
        // The loop goes on only when nothing was chosen and the walk names a next item, that is,
        // when the person moved along the bar.
        if (choice || walk.next < 0 || !IsWindow(hWnd)) break;
        // The next item is noted by caption as well, since the bar is read anew at the top of the
        // loop.
        step = MenuStepOf(CurrentBar(hWnd), walk.next);
    }
    // Posted rather than sent, so the command runs from the message loop after the menu code has
    // returned. The zero high word marks it as coming from a menu.
    if (choice) PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(choice, 0), 0);
    return choice;
}

struct AccelTable {
    std::vector<ACCEL> entries;
};
HandleTable<AccelTable> &Accels() {
    static auto *t = new HandleTable<AccelTable>(static_cast<HandleTag>(0));
    return *t;
}

} // namespace

void DropModuleMenus(HINSTANCE inst) {
    MenuResources &r = Resources();
    std::lock_guard<std::mutex> lock(r.mu);
    for (auto it = r.menus.begin(); it != r.menus.end();) {
        // Erasing gives the iterator to go on with; the erased one may not be advanced. Menus
        // already built from these templates have their own items and are not touched.
        if (it->first.first == inst) it = r.menus.erase(it);
        else ++it;
    }
}

MenuStep MenuStepOf(HMENU menu, int index) {
    std::shared_ptr<Menu> m = Get(menu);
    // Out of range, the index is kept with an empty text, so looking the step up later finds at
    // most an item without a caption.
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return MenuStep{index, {}};
    return MenuStep{index, Plain(m->items[static_cast<size_t>(index)].text)};
}

HMENU MenuAlong(HWND h, const std::vector<MenuStep> &path) {
    HMENU menu = CurrentBar(h);
    if (path.empty() || path.size() > 16) return nullptr;
    for (const MenuStep &step : path) {
        std::shared_ptr<Menu> m = Get(menu);
        const int i = m ? FindStep(*m, step) : -1;
        // Each step has to land on a popup, since the result is the menu that the last step opens.
        // A command item on the way ends the walk.
        if (i < 0 || !(m->items[static_cast<size_t>(i)].flags & MF_POPUP)) return nullptr;
        menu = m->items[static_cast<size_t>(i)].sub;
    }
    // An item can still name a submenu that has been destroyed, so the last handle is checked
    // before it is handed out.
    return Get(menu) ? menu : nullptr;
}

int MenuBarNeighbour(HWND h, const MenuStep &from, int dir) {
    std::shared_ptr<Menu> m = Get(CurrentBar(h));
    const int at = m ? FindStep(*m, from) : -1;
    if (at < 0) return -1;
    const int n = static_cast<int>(m->items.size());
    // k stops short of n, so the starting item is not its own neighbour: a bar of one item, or one
    // whose others are separators or disabled, answers -1.
    for (int k = 1; k < n; ++k) {
        // The remainder of a negative number is negative in C++, hence the second step: from 0 to
        // the left with 4 items, -1 % 4 is -1, and (-1 + 4) % 4 is 3.
        const int i = ((at + dir * k) % n + n) % n;
        if (!(m->items[static_cast<size_t>(i)].flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) return i;
    }
    return -1;
}

int MenuBarItemAt(HWND h, POINT screen) {
    std::shared_ptr<Window> w = GetWindow(h);
    HMENU bar = w ? BarOf(*w) : nullptr;
    if (!bar) return -1;
    const std::vector<RECT> at = BarLayout(bar);
    const POINT o = BarOrigin(h, *w);
    for (size_t i = 0; i < at.size(); ++i) {
        RECT r = at[i];
        OffsetRect(&r, o.x, o.y);
        // PtInRect leaves out the right and bottom edges, so a point where two items touch belongs
        // to the right one alone. Disabled items and separators are reported too.
        if (PtInRect(&r, screen)) return static_cast<int>(i);
    }
    return -1;
}

ScratchDib::ScratchDib(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so the first row in memory is the top one.
    // RenderMenuBar copies the pixels out in that order without flipping.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    // Sizes of zero or less get no bitmap. Users have to test Bits() before drawing, as
    // RenderMenuBar does.
    bm_ = dc_ && w > 0 && h > 0 ? CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bm_ && bits) {
        old_ = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(bm_));
        bits_ = static_cast<uint32_t *>(bits);
    }
}

ScratchDib::~ScratchDib() {
    // The order matters: GDI does not delete a bitmap that is still selected into a device
    // context, so the old one goes back first.
    if (old_) SelectObject(dc_, old_);
    if (bm_) DeleteObject(reinterpret_cast<HGDIOBJ>(bm_));
    if (dc_) DeleteDC(dc_);
}

int MenuBarHeight(const Window &w) { return BarOf(w) ? GetSystemMetrics(SM_CYMENU) : 0; }

bool RenderMenuBar(HWND h, std::vector<uint32_t> &pixels, int &width, int &height) {
    std::shared_ptr<Window> w = GetWindow(h);
    HMENU bar = w ? BarOf(*w) : nullptr;
    if (!bar) return false;
    const int b = FrameBorder(w->style) + EdgeWidth(w->exStyle);
    // The frame is taken off both sides: a window 300 wide with b at 4 has a bar of 292. At least
    // 1 keeps the bitmap valid for a very narrow window.
    width = std::max<int>(1, w->rect.right - w->rect.left - 2 * b);
    height = GetSystemMetrics(SM_CYMENU);
    ScratchDib dib(width, height);
    HDC dc = dib.Dc();
    if (!dib.Bits()) return false;
    RECT all{0, 0, width, height};
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(dc, &all, back);
    DeleteObject(reinterpret_cast<HGDIOBJ>(back));
    SetBkMode(dc, TRANSPARENT);
    const std::vector<RECT> at = BarLayout(bar);
    std::shared_ptr<Menu> m = Get(bar);
    int open = -1;
    {
        OpenBar &o = TheOpenBar();
        std::lock_guard<std::mutex> lock(o.mu);
        // The index is copied out so that the lock is not held while drawing.
        if (o.h == h) open = o.index;
    }
    // Layout and menu were fetched one after the other, so the loop is bounded by both sizes in
    // case the menu changed in between.
    for (size_t i = 0; m && i < m->items.size() && i < at.size(); ++i) {
        const MenuItem &it = m->items[i];
        if (it.flags & MF_SEPARATOR) continue;
        RECT r = at[i];
        const bool hot = static_cast<int>(i) == open;
        if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        // A disabled item keeps its grey text even while highlighted, as this test comes before
        // hot.
        SetTextColor(dc, GetSysColor((it.flags & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT
                                     : hot                                  ? COLOR_HIGHLIGHTTEXT
                                                                            : COLOR_MENUTEXT));
        // Without a tab, find gives npos and substr takes the whole text. The '&' stays in, since
        // DrawTextA turns it into an underline, so the drawn width matches BarLayout's measure.
        const std::string t = it.text.substr(0, it.text.find('\t'));
        DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    pixels.assign(dib.Bits(), dib.Bits() + static_cast<size_t>(width) * height);
    // GDI does not define the top byte of a 32-bit pixel. Clearing it leaves 0x00RRGGBB, so pixels
    // can be compared directly.
    for (uint32_t &v : pixels) v &= 0xFFFFFF;
    return true;
}

UINT MenuBarOpen(HWND h, HMENU bar, int index) { return OpenBarItem(h, bar, index); }

void MenuBarKey(HWND h, unsigned char ch) {
    std::shared_ptr<Window> w = GetWindow(h);
    HMENU bar = w ? BarOf(*w) : nullptr;
    std::shared_ptr<Menu> m = Get(bar);
    // A zero key has to be refused: AccessKey answers 0 for a caption without a letter, so zero
    // would open the first such item.
    if (!m || !ch) return;
    const unsigned char want = static_cast<unsigned char>(tolower(ch));
    for (size_t i = 0; i < m->items.size(); ++i)
        if (AccessKey(m->items[i].text) == want) {
            OpenBarItem(h, bar, static_cast<int>(i));
            // The first match ends the search, even if the item turned out to be disabled. Going
            // on would also read a menu that the handlers may have changed.
            return;
        }
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL YxRegisterMenuResource(HINSTANCE hInstance, LPCSTR pszName, const YxMenuItemTemplate *pItems,
                                       int nItems) try {
    if (!hInstance || !pszName || !pItems || nItems <= 0 || nItems > 4096) return FALSE;
    std::vector<YxMenuItemTemplate> items(pItems, pItems + nItems);
    // The top level has to span the whole array. A smaller span means items after its end, and 0
    // means a level that does not close; BuildLevel relies on this and checks nothing itself.
    if (LevelSpan(items, 0, 0) != items.size()) return FALSE;
    std::vector<std::string> texts;
    for (YxMenuItemTemplate &it : items) {
        texts.emplace_back(it.pszText ? it.pszText : "");
        // The caller's strings need to live only until this call returns, so the stored copy keeps
        // no pointer to them.
        it.pszText = nullptr;
    }
    MenuResources &r = Resources();
    std::lock_guard<std::mutex> lock(r.mu);
    // Registering the same module and name again replaces the earlier entry.
    r.menus[{hInstance, ResourceKey(pszName)}] = {std::move(items), std::move(texts)};
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR pszMenuName) try {
    std::vector<YxMenuItemTemplate> items;
    std::vector<std::string> texts;
    {
        MenuResources &r = Resources();
        std::lock_guard<std::mutex> lock(r.mu);
        auto it = pszMenuName ? r.menus.find({hInstance, ResourceKey(pszMenuName)}) : r.menus.end();
        if (it == r.menus.end()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // Copied out so that the menu is built without holding the lock, and so that
        // DropModuleMenus may remove the entry meanwhile.
        items = it->second.first;
        texts = it->second.second;
    }
    HMENU bar = Make(false);
    try {
        BuildLevel(bar, items, texts, 0);
    } catch (...) {
        // Takes the submenus already appended with it, so a failure halfway leaves no half-built
        // bar behind; the exception then goes on to the outer handler.
        DestroyMenu(bar);
        throw;
    }
    return bar;
} YXPLAT_CATCH(nullptr)

YXPLAT_API HMENU CreateMenu(void) try { return Make(false); } YXPLAT_CATCH(nullptr)
YXPLAT_API HMENU CreatePopupMenu(void) try { return Make(true); } YXPLAT_CATCH(nullptr)

YXPLAT_API BOOL DestroyMenu(HMENU hMenu) try {
    // Removed from the table before its submenus are visited. If menus contain each other, the
    // second visit finds nothing and returns, which ends the recursion. Here m keeps the items
    // alive through the loop.
    std::shared_ptr<Menu> m = Menus().Remove(reinterpret_cast<uintptr_t>(hMenu));
    if (!m) return FALSE;
    for (const MenuItem &it : m->items)
        if (it.flags & MF_POPUP) DestroyMenu(it.sub);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL IsMenu(HMENU hMenu) { return Get(hMenu) ? TRUE : FALSE; }

YXPLAT_API BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR pszNewItem) try {
    std::shared_ptr<Menu> m = Get(hMenu);
    // A popup item is accepted only if its submenu exists now, so a submenu has to be created
    // before it is attached.
    if (!m || ((uFlags & MF_POPUP) && !Get(reinterpret_cast<HMENU>(uIDNewItem)))) return FALSE;
    m->items.push_back(MakeItem(uFlags, uIDNewItem, pszNewItem));
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR pszNewItem) try {
    std::shared_ptr<Menu> m = Get(hMenu);
    if (!m || ((uFlags & MF_POPUP) && !Get(reinterpret_cast<HMENU>(uIDNewItem)))) return FALSE;
    MenuItem it = MakeItem(uFlags, uIDNewItem, pszNewItem);
    // Only a position past the end appends; a command that is not found makes the call fail below.
    if ((uFlags & MF_BYPOSITION) && uPosition >= m->items.size()) {
        m->items.push_back(it);
        return TRUE;
    }
    Found f;
    if (!FindItem(hMenu, uPosition, uFlags, f)) return FALSE;
    // Goes in front of the item found, in the menu that holds it. By command that may be a submenu
    // of hMenu.
    f.menu->items.insert(f.menu->items.begin() + static_cast<ptrdiff_t>(f.index), it);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    Found f;
    if (!FindItem(hMenu, uPosition, uFlags, f)) return FALSE;
    // Only the item goes. A submenu it opened stays alive under its handle and can be attached
    // elsewhere, unlike with DeleteMenu.
    f.menu->items.erase(f.menu->items.begin() + static_cast<ptrdiff_t>(f.index));
    return TRUE;
}

YXPLAT_API BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) try {
    Found f;
    if (!FindItem(hMenu, uPosition, uFlags, f)) return FALSE;
    // Copied before the erase, which destroys the item, because its submenu handle is needed
    // afterwards.
    const MenuItem it = f.menu->items[f.index];
    f.menu->items.erase(f.menu->items.begin() + static_cast<ptrdiff_t>(f.index));
    if (it.flags & MF_POPUP) DestroyMenu(it.sub);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL ModifyMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR pszNewItem) try {
    if ((uFlags & MF_POPUP) && !Get(reinterpret_cast<HMENU>(uIDNewItem))) return FALSE;
    Found f;
    if (!FindItem(hMenu, uPosition, uFlags, f)) return FALSE;
    f.menu->items[f.index] = MakeItem(uFlags, uIDNewItem, pszNewItem);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API int GetMenuItemCount(HMENU hMenu) {
    std::shared_ptr<Menu> m = Get(hMenu);
    // -1 tells a handle that is no menu from an empty menu, which gives 0.
    return m ? static_cast<int>(m->items.size()) : -1;
}

YXPLAT_API UINT GetMenuItemID(HMENU hMenu, int nPos) {
    std::shared_ptr<Menu> m = Get(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return 0xFFFFFFFFu;
    const MenuItem &it = m->items[static_cast<size_t>(nPos)];
    return (it.flags & MF_POPUP) ? 0xFFFFFFFFu : static_cast<UINT>(it.id);
}

YXPLAT_API HMENU GetSubMenu(HMENU hMenu, int nPos) {
    std::shared_ptr<Menu> m = Get(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
    const MenuItem &it = m->items[static_cast<size_t>(nPos)];
    return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

YXPLAT_API UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    Found f;
    if (!FindItem(hMenu, uId, uFlags, f)) return 0xFFFFFFFFu;
    const MenuItem &it = f.menu->items[f.index];
    if (it.flags & MF_POPUP) {
        const int n = GetMenuItemCount(it.sub);
        // For a popup the item count goes above the low flag byte: a submenu with 3 items and no
        // other flags gives 0x310. A submenu that no longer exists counts as 0.
        return (static_cast<UINT>(n < 0 ? 0 : n) << 8) | (it.flags & 0xFF);
    }
    return it.flags;
}

YXPLAT_API int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR pszString, int nMaxCount, UINT uFlags) try {
    Found f;
    if (!FindItem(hMenu, uIDItem, uFlags, f)) return 0;
    const std::string &t = f.menu->items[f.index].text;
    // Without a buffer the answer is the full length, which ShowPopupWindow uses to measure. With
    // one it is the number copied: "Open" into 3 bytes stores "Op" and returns 2.
    if (!pszString || nMaxCount <= 0) return static_cast<int>(t.size());
    const size_t n = std::min(t.size(), static_cast<size_t>(nMaxCount) - 1);
    memcpy(pszString, t.data(), n);
    pszString[n] = 0;
    return static_cast<int>(n);
} YXPLAT_CATCH(0)

YXPLAT_API DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    Found f;
    if (!FindItem(hMenu, uIDCheckItem, uCheck, f)) return 0xFFFFFFFFu;
    MenuItem &it = f.menu->items[f.index];
    const DWORD old = it.flags & MF_CHECKED;
    // uCheck serves twice: its MF_BYPOSITION bit told FindItem how to search, and its MF_CHECKED
    // bit is the new state. The other flags stay.
    it.flags = (it.flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return old;
}

YXPLAT_API BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    Found f;
    if (!FindItem(hMenu, uIDEnableItem, uEnable, f)) return -1;
    MenuItem &it = f.menu->items[f.index];
    const UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED is zero, so passing it clears both bits. The former bits are returned, and -1 is
    // kept for an item that was not found.
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

namespace {
constexpr UINT kItemMasks = MIIM_TYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
constexpr UINT kItemStates = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT;

bool ItemRecordOk(const MENUITEMINFOA *mii, bool writing) {
    // A record that ends before hbmpItem is accepted, so callers built with the shorter structure
    // work. Mask bits outside kItemMasks are refused rather than ignored. The type is checked only
    // when writing, since on reading it is an output.
    return mii && mii->cbSize >= offsetof(MENUITEMINFOA, hbmpItem) && !(mii->fMask & ~kItemMasks) &&
           (!writing || !(mii->fMask & MIIM_TYPE) || !(mii->fType & ~MFT_SEPARATOR));
}

// The record's fields over an item; false when its submenu is no menu.
bool ApplyRecord(MenuItem &it, const MENUITEMINFOA *mii) {
    // Checked before a field is changed, so a refusal leaves the item as it was. A null submenu is
    // allowed and takes the submenu off.
    if ((mii->fMask & MIIM_SUBMENU) && mii->hSubMenu && !Get(mii->hSubMenu)) return false;
    if (mii->fMask & MIIM_TYPE) {
        // MFT_SEPARATOR and MF_SEPARATOR are the same bit, so the type goes straight into the
        // flags.
        it.flags = (it.flags & ~MF_SEPARATOR) | (mii->fType & MFT_SEPARATOR);
        it.text = (!(mii->fType & MFT_SEPARATOR) && mii->dwTypeData) ? mii->dwTypeData : "";
    }
    if (mii->fMask & MIIM_STATE) it.flags = (it.flags & ~kItemStates) | (mii->fState & kItemStates);
    if (mii->fMask & MIIM_ID) it.id = mii->wID;
    if (mii->fMask & MIIM_SUBMENU) {
        it.sub = mii->hSubMenu;
        // The flag follows the handle, which keeps MF_POPUP from being set by this call on an item
        // with no submenu.
        it.flags = it.sub ? (it.flags | MF_POPUP) : (it.flags & ~MF_POPUP);
    }
    return true;
}
} // namespace

YXPLAT_API BOOL InsertMenuItemA(HMENU hMenu, UINT uItem, BOOL fByPosition, LPCMENUITEMINFOA lpmii) try {
    std::shared_ptr<Menu> m = Get(hMenu);
    if (!m || !ItemRecordOk(lpmii, true)) return FALSE;
    // Starts from an empty item, so fields the mask leaves out keep their defaults: enabled, id 0,
    // no text.
    MenuItem it;
    if (!ApplyRecord(it, lpmii)) return FALSE;
    if (fByPosition && uItem >= m->items.size()) {
        m->items.push_back(std::move(it));
        return TRUE;
    }
    Found f;
    if (!FindItem(hMenu, uItem, fByPosition ? MF_BYPOSITION : MF_BYCOMMAND, f)) return FALSE;
    f.menu->items.insert(f.menu->items.begin() + static_cast<ptrdiff_t>(f.index), std::move(it));
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL GetMenuItemInfoA(HMENU hMenu, UINT uItem, BOOL fByPosition, LPMENUITEMINFOA lpmii) {
    Found f;
    if (!ItemRecordOk(lpmii, false) || !FindItem(hMenu, uItem, fByPosition ? MF_BYPOSITION : MF_BYCOMMAND, f)) return FALSE;
    const MenuItem &it = f.menu->items[f.index];
    if (lpmii->fMask & MIIM_TYPE) {
        lpmii->fType = it.flags & MF_SEPARATOR;
        if (!(it.flags & MF_SEPARATOR)) {
            // Without a buffer cch becomes the full length, so a caller can ask first and allocate
            // after. With one, cch counts the terminator going in but not coming out: "Paste" with
            // cch 4 stores "Pas" and sets cch to 3. A buffer with cch 0 is left alone.
            if (!lpmii->dwTypeData) {
                lpmii->cch = static_cast<UINT>(it.text.size());
            } else if (lpmii->cch) {
                const size_t n = std::min<size_t>(it.text.size(), lpmii->cch - 1);
                memcpy(lpmii->dwTypeData, it.text.data(), n);
                lpmii->dwTypeData[n] = 0;
                lpmii->cch = static_cast<UINT>(n);
            }
        }
    }
    if (lpmii->fMask & MIIM_STATE) lpmii->fState = it.flags & kItemStates;
    if (lpmii->fMask & MIIM_ID) lpmii->wID = static_cast<UINT>(it.id);
    if (lpmii->fMask & MIIM_SUBMENU) lpmii->hSubMenu = (it.flags & MF_POPUP) ? it.sub : nullptr;
    return TRUE;
}

YXPLAT_API BOOL SetMenuItemInfoA(HMENU hMenu, UINT uItem, BOOL fByPosition, LPCMENUITEMINFOA lpmii) try {
    Found f;
    if (!ItemRecordOk(lpmii, true) || !FindItem(hMenu, uItem, fByPosition ? MF_BYPOSITION : MF_BYCOMMAND, f)) return FALSE;
    // Changed as a copy and moved back at the end, so a refused record or a failed allocation
    // leaves the menu's item whole.
    MenuItem it = f.menu->items[f.index];
    if (!ApplyRecord(it, lpmii)) return FALSE;
    f.menu->items[f.index] = std::move(it);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT *prcRect) try {
    if (!Get(hMenu) || !IsWindow(hWnd)) return FALSE;
    // Announces the popup itself before AskPopup looks into it, so an owner that fills its menus
    // on demand has done so. AskPopup announces the submenus further down.
    if (!(uFlags & TPM_NONOTIFY)) SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    const UINT choice = AskPopup(hMenu, hWnd, x, y, !(uFlags & TPM_NONOTIFY));
    // The caller gets the id as the result and no WM_COMMAND is posted; 0 means that nothing was
    // chosen.
    if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(choice);
    if (choice) PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(choice, 0), 0);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API void YxTestSetMenuScript(YxTestMenuScript pfnScript, void *pContext) {
    MenuScript &s = Script();
    // A null function takes the script away again; AskPopup then turns to the display if there is
    // one.
    std::lock_guard<std::mutex> lock(s.mu);
    s.fn = pfnScript, s.ctx = pContext;
}

YXPLAT_API BOOL SetMenu(HWND hWnd, HMENU hMenu) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || (w->style & WS_CHILD) || (hMenu && !Get(hMenu))) return FALSE;
    // The client size is taken on both sides of the assignment, so replacing a bar without
    // changing the client area sends no WM_SIZE. The former menu is not destroyed and remains the
    // caller's.
    const SIZE before = ClientSize(*w);
    w->menu = hMenu;
    const SIZE after = ClientSize(*w);
    if (before.cx != after.cx || before.cy != after.cy) {
        ResizeWindowSurface(hWnd);
        InvalidateRect(hWnd, nullptr, TRUE);
        const WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageA(hWnd, WM_SIZE, kind, MAKELPARAM(after.cx, after.cy));
    }
    PresentChanged(hWnd);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API HMENU GetMenu(HWND hWnd) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

YXPLAT_API BOOL DrawMenuBar(HWND hWnd) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w || !BarOf(*w)) return FALSE;
    PresentChanged(hWnd);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, RECT *prcItem) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    // Works for the window's current bar only; the handle of a popup is refused, since BarLayout's
    // single row would not describe it.
    if (!w || !prcItem || !hMenu || BarOf(*w) != hMenu) return FALSE;
    const std::vector<RECT> at = BarLayout(hMenu);
    if (uItem >= at.size()) return FALSE;
    const POINT o = BarOrigin(hWnd, *w);
    *prcItem = at[uItem];
    OffsetRect(prcItem, o.x, o.y);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API HACCEL CreateAcceleratorTableA(const ACCEL *paccel, int cAccel) try {
    if (!paccel || cAccel <= 0 || cAccel > 32767) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto t = std::make_shared<AccelTable>();
    // The entries are copied, so the caller's array may go away after the call.
    t->entries.assign(paccel, paccel + cAccel);
    return reinterpret_cast<HACCEL>(Accels().Insert(std::move(t)));
} YXPLAT_CATCH(nullptr)

YXPLAT_API BOOL DestroyAcceleratorTable(HACCEL hAccel) {
    return Accels().Remove(reinterpret_cast<uintptr_t>(hAccel)) ? TRUE : FALSE;
}

YXPLAT_API int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, MSG *lpMsg) try {
    std::shared_ptr<AccelTable> t = Accels().Get(reinterpret_cast<uintptr_t>(hAccTable));
    if (!t || !lpMsg || !IsWindow(hWnd)) return 0;
    const UINT msg = lpMsg->message;
    const bool key = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN, chr = msg == WM_CHAR || msg == WM_SYSCHAR;
    if (!key && !chr) return 0;
    // A negative result from GetKeyState means that the key is down, as its high bit is set.
    BYTE mods = 0;
    if (GetKeyState(VK_SHIFT) < 0) mods |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0) mods |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0) mods |= FALT;
    for (const ACCEL &a : t->entries) {
        // A virtual-key entry answers key-down messages and needs exactly its modifiers, so one
        // for Ctrl+S does not fire on Ctrl+Shift+S. A character entry answers character messages
        // and looks at Alt alone, because Shift is already part of the character.
        bool hit;
        if (a.fVirt & FVIRTKEY) hit = key && a.key == (lpMsg->wParam & 0xFFFF) && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == mods;
        else hit = chr && a.key == (lpMsg->wParam & 0xFFFF) && ((a.fVirt & FALT) != 0) == (msg == WM_SYSCHAR);
        if (!hit) continue;
        std::shared_ptr<Window> w = GetWindow(hWnd);
        if (HMENU bar = w ? BarOf(*w) : nullptr) {
            SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
            Found f;
            // The owner has just had WM_INITMENU to update its items. If the command is then
            // disabled, the key counts as handled but sends nothing. A command that is not in the
            // bar is sent regardless.
            if (IsWindow(hWnd) && FindItem(bar, a.cmd, MF_BYCOMMAND, f) && !Choosable(f.menu->items[f.index])) return 1;
        }
        // Sent, so it has run by the time this returns. The high word 1 tells the owner that it
        // came from an accelerator rather than a menu.
        if (IsWindow(hWnd)) SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
} YXPLAT_CATCH(0)

YXPLAT_API UINT YxTestMenuChoosePath(HWND hWnd, const LPCSTR *ppPath, int nDepth) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    HMENU menu = w ? BarOf(*w) : nullptr;
    if (!menu || !ppPath || nDepth <= 0 || nDepth > 16) return 0;
    SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    std::vector<MenuStep> walked;
    for (int level = 0; level < nDepth; ++level) {
        std::shared_ptr<Menu> m = Get(menu);
        if (!m || !IsWindow(hWnd) || !ppPath[level]) return 0;
        // Both sides go through Plain, so a test may write "&File" or "File".
        const std::string want = Plain(ppPath[level]);
        size_t i = 0;
        while (i < m->items.size() && ((m->items[i].flags & MF_SEPARATOR) || Plain(m->items[i].text) != want)) ++i;
        if (i == m->items.size()) return 0;
        // A copy, because the message below may change or destroy the menu it came from.
        const MenuItem it = m->items[i];
        if (it.flags & (MF_GRAYED | MF_DISABLED)) return 0;
        if (level + 1 < nDepth) {
            // Steps before the last have to open a submenu, and the last has to be a command, so a
            // path that stops at a popup gives 0.
            if (!(it.flags & MF_POPUP)) return 0;
            SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(it.sub), MAKELPARAM(static_cast<int>(i), FALSE));
            // Noted after the message, from the copy, so the path can be followed by caption if
            // the owner has replaced the menu.
            walked.push_back(MenuStep{static_cast<int>(i), Plain(it.text)});
            menu = it.sub;
            // the owner may have rebuilt its bar while the popup opened: the
            // same path in the new bar
            if (!Get(menu) && !(menu = MenuAlong(hWnd, walked))) return 0;
            continue;
        }
        if (it.flags & MF_POPUP) return 0;
        const UINT id = static_cast<UINT>(it.id);
        PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return id;
    }
    return 0;
} YXPLAT_CATCH(0)

YXPLAT_API BOOL YxTestReadMenuBar(HWND hWnd, int x, int y, int nWidth, int nHeight, BYTE *pRGB) try {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!pRGB || !RenderMenuBar(hWnd, px, w, h)) return FALSE;
    // The rectangle has to lie wholly inside the bar; nothing is clipped, and pRGB is not written
    // to on failure.
    if (x < 0 || y < 0 || nWidth <= 0 || nHeight <= 0 || x + nWidth > w || y + nHeight > h) return FALSE;
    for (int r = 0; r < nHeight; ++r)
        for (int c = 0; c < nWidth; ++c) {
            const uint32_t v = px[static_cast<size_t>(y + r) * w + x + c];
            BYTE *o = pRGB + (static_cast<size_t>(r) * nWidth + c) * 3;
            // A pixel of 0x00112233 is stored as the bytes 0x11, 0x22, 0x33: red first, rows
            // packed without padding.
            o[0] = static_cast<BYTE>(v >> 16), o[1] = static_cast<BYTE>(v >> 8), o[2] = static_cast<BYTE>(v);
        }
    return TRUE;
} YXPLAT_CATCH(FALSE)
