// Menu bars: the client area they take, how they are drawn, bar popups
// opened by access keys, the mouse and paths, accelerators and keys typed
// through keybd_event.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

HINSTANCE App() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x4E0000)); }

enum : UINT { kOpen = 101, kSave, kExit, kRecentA, kRecentB, kCut, kPaste, kAbout, kHidden };

struct Msg {
    UINT msg;
    WPARAM w;
    LPARAM l;
};
std::vector<Msg> g_seen;
std::function<void(UINT, WPARAM, LPARAM)> g_onMessage;

bool Noted(UINT m) {
    switch (m) {
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_COMMAND:
    case WM_SIZE:
    case WM_MOVE:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR: return true;
    default: return false;
    }
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (Noted(m)) g_seen.push_back(Msg{m, w, l});
    if (g_onMessage) g_onMessage(m, w, l);
    return DefWindowProcA(h, m, w, l);
}

// The commands posted so far, taken from the queue.
std::vector<UINT> Commands(HWND h) {
    std::vector<UINT> out;
    MSG m;
    while (PeekMessageA(&m, h, WM_COMMAND, WM_COMMAND, PM_REMOVE)) out.push_back(LOWORD(m.wParam));
    return out;
}

struct Pick {
    UINT answer = 0;
    HMENU shown = nullptr;
    int x = 0, y = 0, asked = 0;
};
UINT AnswerMenu(HMENU m, HWND, int x, int y, void *p) {
    auto *k = static_cast<Pick *>(p);
    k->shown = m, k->x = x, k->y = y, ++k->asked;
    return k->answer;
}

class MenuBar : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = App();
        wc.lpszClassName = "YxMenuBarTest";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        RegisterClassA(&wc);
        recent = CreatePopupMenu();
        AppendMenuA(recent, MF_STRING, kRecentA, "a.png");
        AppendMenuA(recent, MF_STRING, kRecentB, "b.png");
        file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, kOpen, "&Open...\tCtrl+O");
        AppendMenuA(file, MF_STRING | MF_CHECKED, kSave, "&Save");
        AppendMenuA(file, MF_POPUP, UINT_PTR(recent), "&Recent");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file, MF_STRING, kExit, "E&xit");
        edit = CreatePopupMenu();
        AppendMenuA(edit, MF_STRING, kCut, "Cu&t");
        AppendMenuA(edit, MF_STRING, kPaste, "&Paste");
        bar = CreateMenu();
        AppendMenuA(bar, MF_POPUP, UINT_PTR(file), "&File");
        AppendMenuA(bar, MF_POPUP | MF_GRAYED, UINT_PTR(edit), "&Edit");
        AppendMenuA(bar, MF_STRING, kAbout, "&About");
        win = CreateWindowExA(0, "YxMenuBarTest", "Bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 320, 200, nullptr,
                              bar, App(), nullptr);
        ASSERT_TRUE(win);
        YxTestSetMenuScript(AnswerMenu, &pick);
        YxTestPump();
        g_seen.clear();
    }
    void TearDown() override {
        YxTestSetMenuScript(nullptr, nullptr);
        g_onMessage = nullptr;
        for (UINT vk : {VK_MENU, VK_CONTROL, VK_SHIFT}) YxTestSetKeyState(vk, FALSE);
        if (IsWindow(win)) DestroyWindow(win);
        DestroyMenu(bar);
        UnregisterClassA("YxMenuBarTest", App());
        YxTestResetInput();
        g_seen.clear();
    }
    // The init messages seen, as (message, menu, low word of lParam).
    std::vector<std::tuple<UINT, HMENU, int>> Inits() const {
        std::vector<std::tuple<UINT, HMENU, int>> out;
        for (const Msg &m : g_seen)
            if (m.msg == WM_INITMENU || m.msg == WM_INITMENUPOPUP)
                out.emplace_back(m.msg, reinterpret_cast<HMENU>(m.w), m.msg == WM_INITMENU ? -1 : LOWORD(m.l));
        return out;
    }

    HMENU bar = nullptr, file = nullptr, edit = nullptr, recent = nullptr;
    HWND win = nullptr;
    Pick pick;
};

// The bar takes SM_CYMENU from the client area under the caption;
// AdjustWindowRect counts it, and a window without one gets it back.
TEST_F(MenuBar, BarTakesItsRowFromTheClientArea) {
    const int cy = GetSystemMetrics(SM_CYMENU);
    struct Case {
        DWORD style;
    } cases[] = {{WS_OVERLAPPEDWINDOW}, {WS_POPUP | WS_CAPTION}, {WS_POPUP | WS_BORDER}, {WS_POPUP}};
    for (const Case &c : cases) {
        RECT want{0, 0, 250, 120}, r = want;
        ASSERT_TRUE(AdjustWindowRect(&r, c.style, TRUE));
        HMENU m = CreateMenu();
        AppendMenuA(m, MF_STRING, 1, "&One");
        HWND h = CreateWindowExA(0, "YxMenuBarTest", "", c.style, 50, 60, r.right - r.left, r.bottom - r.top, nullptr,
                                 m, App(), nullptr);
        ASSERT_TRUE(h);
        RECT cr;
        GetClientRect(h, &cr);
        EXPECT_EQ(cr.right, 250) << c.style;
        EXPECT_EQ(cr.bottom, 120) << c.style;
        // the client area starts under the bar, which starts under the caption
        POINT o{0, 0};
        ClientToScreen(h, &o);
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(h, m, 0, &item));
        EXPECT_EQ(item.bottom, o.y) << c.style;
        EXPECT_EQ(item.top, o.y - cy) << c.style;
        EXPECT_EQ(item.left, o.x) << c.style;
        EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(item.left + 2, item.top + 2)), HTMENU) << c.style;
        // moved: WM_MOVE names the client's corner, under the bar
        g_seen.clear();
        SetWindowPos(h, nullptr, 70, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        POINT moved{0, 0};
        ClientToScreen(h, &moved);
        ASSERT_FALSE(g_seen.empty());
        EXPECT_EQ(g_seen.back().msg, UINT(WM_MOVE));
        EXPECT_EQ(LOWORD(g_seen.back().l), moved.x) << c.style;
        EXPECT_EQ(HIWORD(g_seen.back().l), moved.y) << c.style;
        // taken away: the client area grows by the bar, and is told so
        g_seen.clear();
        EXPECT_TRUE(SetMenu(h, nullptr));
        GetClientRect(h, &cr);
        EXPECT_EQ(cr.bottom, 120 + cy) << c.style;
        ASSERT_FALSE(g_seen.empty());
        EXPECT_EQ(g_seen.back().msg, UINT(WM_SIZE));
        EXPECT_EQ(HIWORD(g_seen.back().l), 120 + cy);
        EXPECT_EQ(GetMenu(h), nullptr);
        EXPECT_FALSE(GetMenuItemRect(h, m, 0, &item));
        DestroyWindow(h);
        DestroyMenu(m);
    }
    // children have no bar: their menu argument is their id
    HWND kid = CreateWindowExA(0, "YxMenuBarTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, win,
                               reinterpret_cast<HMENU>(7), App(), nullptr);
    EXPECT_EQ(GetMenu(kid), nullptr);
    EXPECT_FALSE(SetMenu(kid, bar));
    EXPECT_EQ(GetDlgCtrlID(kid), 7);
    EXPECT_FALSE(SetMenu(win, reinterpret_cast<HMENU>(uintptr_t(0x1234))));
    EXPECT_EQ(GetMenu(win), bar);
    EXPECT_TRUE(DrawMenuBar(win));
}

// The bar is drawn in the menu colours, grayed items in the gray text
// colour, items left to right where GetMenuItemRect says.
TEST_F(MenuBar, BarIsDrawnItemByItem) {
    RECT wr, cr;
    GetWindowRect(win, &wr);
    GetClientRect(win, &cr);
    const int cy = GetSystemMetrics(SM_CYMENU), width = cr.right + 0;
    std::vector<BYTE> px(static_cast<size_t>(width) * cy * 3);
    ASSERT_TRUE(YxTestReadMenuBar(win, 0, 0, width, cy, px.data()));
    EXPECT_FALSE(YxTestReadMenuBar(win, 0, 0, width, cy + 1, px.data()));
    auto colour = [](int c) {
        const COLORREF v = GetSysColor(c);
        return std::vector<BYTE>{GetRValue(v), GetGValue(v), GetBValue(v)};
    };
    const auto back = colour(COLOR_MENU), text = colour(COLOR_MENUTEXT), gray = colour(COLOR_GRAYTEXT);
    ASSERT_NE(back, text);
    ASSERT_NE(gray, text);
    // count the pixels of each colour inside each item
    RECT first;
    GetMenuItemRect(win, bar, 0, &first);
    for (int i = 0; i < 3; ++i) {
        RECT r;
        ASSERT_TRUE(GetMenuItemRect(win, bar, UINT(i), &r));
        EXPECT_GT(r.right, r.left);
        if (i) {
            RECT prev;
            GetMenuItemRect(win, bar, UINT(i - 1), &prev);
            EXPECT_EQ(r.left, prev.right) << "one row, left to right";
        }
        int nText = 0, nGray = 0, nOther = 0;
        for (int y = 0; y < cy; ++y)
            for (int x = r.left - first.left; x < r.right - first.left; ++x) {
                const BYTE *p = &px[(static_cast<size_t>(y) * width + x) * 3];
                const std::vector<BYTE> v(p, p + 3);
                if (v == text) ++nText;
                else if (v == gray) ++nGray;
                else if (v != back) ++nOther;
            }
        if (i == 1) {
            EXPECT_EQ(nText, 0);
            EXPECT_GT(nGray, 10) << "the grayed Edit";
        } else {
            EXPECT_GT(nText, 10) << i;
            EXPECT_EQ(nGray, 0) << i;
        }
    }
    // the access key is underlined: "&About" is not drawn as "About"
    ModifyMenuA(bar, 2, MF_BYPOSITION | MF_STRING, kAbout, "About");
    std::vector<BYTE> plain(px.size());
    ASSERT_TRUE(YxTestReadMenuBar(win, 0, 0, width, cy, plain.data()));
    EXPECT_NE(plain, px);
    // no bar, nothing to read
    SetMenu(win, nullptr);
    EXPECT_FALSE(YxTestReadMenuBar(win, 0, 0, 1, 1, px.data()));
    SetMenu(win, bar);
}

// Alt with a letter opens the bar popup that letter names, from the focus
// window too: WM_INITMENU, then WM_INITMENUPOPUP, then the choice, posted.
TEST_F(MenuBar, AltWithALetterOpensThePopupItNames) {
    HWND kid = CreateWindowExA(0, "YxMenuBarTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, win, nullptr, App(),
                               nullptr);
    struct Case {
        HWND focus;
        char key;
        UINT answer;
        HMENU shown;
        UINT command;
    } cases[] = {
        {win, 'f', kOpen, file, kOpen},
        {kid, 'F', kSave, file, kSave},     // a checked item is chosen as any other
        {win, 'f', kRecentB, file, kRecentB}, // in a submenu
        {win, 'f', 0, file, 0},             // dismissed
        {win, 'e', kCut, nullptr, 0},       // a grayed popup does not open
        {win, 'a', 0, nullptr, kAbout},     // a command on the bar itself
        {win, 'q', kOpen, nullptr, 0},      // no such key
    };
    for (const Case &c : cases) {
        SetFocus(c.focus);
        g_seen.clear();
        pick = Pick{c.answer};
        YxTestSetKeyState(VK_MENU, TRUE);
        YxTestKey(UINT(toupper(c.key)), c.key);
        YxTestSetKeyState(VK_MENU, FALSE);
        EXPECT_EQ(pick.shown, c.shown) << c.key;
        const std::vector<UINT> got = Commands(win);
        EXPECT_EQ(got, c.command ? std::vector<UINT>{c.command} : std::vector<UINT>{}) << c.key << " " << c.answer;
        if (c.shown) {
            RECT item;
            GetMenuItemRect(win, bar, 0, &item);
            EXPECT_EQ(pick.x, item.left);
            EXPECT_EQ(pick.y, item.bottom) << "the popup hangs under its bar item";
            auto inits = Inits();
            ASSERT_GE(inits.size(), 2u);
            EXPECT_EQ(inits[0], std::make_tuple(UINT(WM_INITMENU), bar, -1));
            EXPECT_EQ(inits[1], std::make_tuple(UINT(WM_INITMENUPOPUP), file, 0));
            if (c.answer == kRecentB) {
                ASSERT_EQ(inits.size(), 3u);
                EXPECT_EQ(inits[2], std::make_tuple(UINT(WM_INITMENUPOPUP), recent, 2)) << "the submenu opened on the way";
            }
        }
        // without Alt the letter is a plain key
        g_seen.clear();
        YxTestKey(UINT(toupper(c.key)), c.key);
        EXPECT_TRUE(Inits().empty());
    }
    DestroyWindow(kid);
}

// What the popups' WM_INITMENUPOPUP handler does decides: an item it grays
// cannot be chosen, one it enables can.
TEST_F(MenuBar, ItemsAreJudgedAfterTheirPopupIsInitialised) {
    g_onMessage = [&](UINT m, WPARAM w, LPARAM) {
        if (m != WM_INITMENUPOPUP) return;
        if (reinterpret_cast<HMENU>(w) == file) EnableMenuItem(file, kOpen, MF_BYCOMMAND | MF_GRAYED);
        if (reinterpret_cast<HMENU>(w) == recent) EnableMenuItem(recent, kRecentA, MF_BYCOMMAND | MF_GRAYED);
    };
    for (UINT answer : {UINT(kOpen), UINT(kRecentA)}) {
        EnableMenuItem(bar, answer, MF_BYCOMMAND | MF_ENABLED);
        pick = Pick{answer};
        YxTestSetKeyState(VK_MENU, TRUE);
        YxTestKey('F', 'f');
        YxTestSetKeyState(VK_MENU, FALSE);
        EXPECT_TRUE(Commands(win).empty()) << answer;
    }
    g_onMessage = [&](UINT m, WPARAM w, LPARAM) {
        if (m == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(w) == file)
            EnableMenuItem(file, kOpen, MF_BYCOMMAND | MF_ENABLED);
    };
    pick = Pick{kOpen};
    EXPECT_EQ(SendMessageA(win, WM_SYSCOMMAND, SC_KEYMENU, 'f'), 0);
    EXPECT_EQ(Commands(win), std::vector<UINT>{kOpen});
    // a press on the bar item opens it as the key does
    RECT item;
    GetMenuItemRect(win, bar, 0, &item);
    pick = Pick{kExit};
    SendMessageA(win, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(item.left + 3, item.top + 3));
    EXPECT_EQ(pick.shown, file);
    EXPECT_EQ(Commands(win), std::vector<UINT>{kExit});
}

// The test call walks a path of captions as a person clicks it.
TEST_F(MenuBar, PathsOfCaptionsChooseCommands) {
    struct Case {
        std::vector<const char *> path;
        UINT command;
        size_t inits; // init messages on the way
    } cases[] = {
        {{"&File", "&Open..."}, kOpen, 2},
        {{"File", "Open..."}, kOpen, 2},   // without the '&'
        {{"&File", "Open...\tCtrl+O"}, kOpen, 2}, // the shortcut text is not compared
        {{"&File", "&Recent", "b.png"}, kRecentB, 3},
        {{"&About"}, kAbout, 1},
        {{"&File", "open..."}, 0, 2},      // texts are compared as written
        {{"&File", "&Recent"}, 0, 2},      // a popup is not a command
        {{"&Edit", "Cu&t"}, 0, 1},         // through a grayed popup
        {{"&File", "&Open...", "x"}, 0, 2}, // past a command
        {{"&Nothing"}, 0, 1},
        {{"&File", ""}, 0, 2},             // the separator has no text to match
    };
    for (const Case &c : cases) {
        g_seen.clear();
        EXPECT_EQ(YxTestMenuChoosePath(win, c.path.data(), int(c.path.size())), c.command) << c.path[0];
        EXPECT_EQ(Inits().size(), c.inits) << c.path.back();
        EXPECT_EQ(Commands(win), c.command ? std::vector<UINT>{c.command} : std::vector<UINT>{});
    }
    const char *path[] = {"&File", "&Open..."};
    EnableMenuItem(bar, kOpen, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_EQ(YxTestMenuChoosePath(win, path, 2), 0u);
    EXPECT_EQ(YxTestMenuChoosePath(nullptr, path, 2), 0u);
    EXPECT_EQ(YxTestMenuChoosePath(win, nullptr, 2), 0u);
    EXPECT_EQ(YxTestMenuChoosePath(win, path, 0), 0u);
}

// Accelerators: the key with exactly its modifiers, characters, and menu
// items that are disabled once the window has updated them.
TEST_F(MenuBar, AcceleratorsSendTheirCommands) {
    const ACCEL keys[] = {
        {FVIRTKEY | FCONTROL, 'O', kOpen},
        {FVIRTKEY | FCONTROL | FSHIFT, 'S', kSave},
        {FVIRTKEY | FALT, VK_F1, kAbout},
        {0, '?', kAbout},
        {FVIRTKEY, VK_DELETE, kCut},
    };
    HACCEL acc = CreateAcceleratorTableA(keys, 5);
    ASSERT_TRUE(acc);
    EXPECT_EQ(CreateAcceleratorTableA(keys, 0), nullptr);
    struct Case {
        UINT msg;
        WPARAM key;
        bool ctrl, shift, alt;
        UINT command; // 0: not translated
    } cases[] = {
        {WM_KEYDOWN, 'O', true, false, false, kOpen},
        {WM_KEYDOWN, 'O', false, false, false, 0},
        {WM_KEYDOWN, 'O', true, true, false, 0}, // Shift too: another key
        {WM_KEYUP, 'O', true, false, false, 0},
        {WM_KEYDOWN, 'S', true, true, false, kSave},
        {WM_SYSKEYDOWN, VK_F1, false, false, true, kAbout},
        {WM_KEYDOWN, VK_F1, false, false, false, 0},
        {WM_CHAR, '?', false, true, false, kAbout},
        {WM_SYSCHAR, '?', false, false, true, 0},
        {WM_KEYDOWN, VK_DELETE, false, false, false, kCut}, // Cut lies in the grayed Edit popup, but is enabled
    };
    for (const Case &c : cases) {
        YxTestSetKeyState(VK_CONTROL, c.ctrl);
        YxTestSetKeyState(VK_SHIFT, c.shift);
        YxTestSetKeyState(VK_MENU, c.alt);
        g_seen.clear();
        MSG m{win, c.msg, c.key, 1, 0, {0, 0}};
        EXPECT_EQ(TranslateAcceleratorA(win, acc, &m), c.command ? 1 : 0) << c.key;
        std::vector<UINT> sent;
        for (const Msg &s : g_seen)
            if (s.msg == WM_COMMAND) {
                sent.push_back(LOWORD(s.w));
                EXPECT_EQ(HIWORD(s.w), 1) << "from an accelerator";
            }
        EXPECT_EQ(sent, c.command ? std::vector<UINT>{c.command} : std::vector<UINT>{}) << c.key;
    }
    YxTestSetKeyState(VK_CONTROL, FALSE);
    YxTestSetKeyState(VK_SHIFT, FALSE);
    YxTestSetKeyState(VK_MENU, FALSE);
    // a disabled item swallows its key; WM_INITMENU comes first and may enable it
    EnableMenuItem(bar, kCut, MF_BYCOMMAND | MF_GRAYED);
    MSG del{win, WM_KEYDOWN, VK_DELETE, 1, 0, {0, 0}};
    g_seen.clear();
    EXPECT_EQ(TranslateAcceleratorA(win, acc, &del), 1);
    ASSERT_EQ(Inits().size(), 1u);
    EXPECT_EQ(std::get<0>(Inits()[0]), UINT(WM_INITMENU));
    for (const Msg &s : g_seen) EXPECT_NE(s.msg, UINT(WM_COMMAND));
    g_onMessage = [&](UINT m, WPARAM, LPARAM) {
        if (m == WM_INITMENU) EnableMenuItem(bar, kCut, MF_BYCOMMAND | MF_ENABLED);
    };
    g_seen.clear();
    EXPECT_EQ(TranslateAcceleratorA(win, acc, &del), 1);
    EXPECT_EQ(g_seen.back().msg, UINT(WM_COMMAND));
    EXPECT_TRUE(DestroyAcceleratorTable(acc));
    EXPECT_FALSE(DestroyAcceleratorTable(acc));
    EXPECT_EQ(TranslateAcceleratorA(win, acc, &del), 0) << "a stale table";
}

// keybd_event posts what the keyboard would; a message loop with
// TranslateMessage and TranslateAcceleratorA makes characters, opens the
// bar on Alt+F and runs Ctrl+O.
TEST_F(MenuBar, KeysThroughTheQueueReachTheBarAndTheAccelerators) {
    const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'O', kOpen}};
    HACCEL acc = CreateAcceleratorTableA(keys, 1);
    SetFocus(win);
    std::vector<UINT> commands;
    auto loop = [&] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAcceleratorA(win, acc, &m)) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    };
    struct Key {
        BYTE vk;
        DWORD flags;
    };
    auto type = [&](std::vector<Key> seq) {
        g_seen.clear();
        commands.clear();
        for (const Key &k : seq) {
            keybd_event(k.vk, 0, k.flags, 0);
            loop();
        }
        for (const Msg &m : g_seen)
            if (m.msg == WM_COMMAND) commands.push_back(LOWORD(m.w));
    };
    auto chars = [] {
        std::string s;
        for (const Msg &m : g_seen)
            if (m.msg == WM_CHAR) s.push_back(char(m.w));
            else if (m.msg == WM_SYSCHAR) s += "<" + std::string(1, char(m.w)) + ">";
        return s;
    };
    const DWORD up = KEYEVENTF_KEYUP;
    type({{'H', 0}, {'H', up}, {VK_SHIFT, 0}, {'I', 0}, {'I', up}, {'1', 0}, {'1', up}, {VK_SHIFT, up}, {VK_SPACE, 0},
          {VK_SPACE, up}});
    EXPECT_EQ(chars(), "hI! ");
    // Alt and the letter are system keys; the character opens File
    pick = Pick{kSave};
    type({{VK_MENU, 0}, {'F', 0}, {'F', up}, {VK_MENU, up}});
    EXPECT_EQ(chars(), "<f>");
    EXPECT_EQ(pick.shown, file);
    EXPECT_EQ(commands, std::vector<UINT>{kSave});
    std::vector<UINT> kinds;
    for (const Msg &m : g_seen)
        if (m.msg == WM_SYSKEYDOWN || m.msg == WM_SYSKEYUP || m.msg == WM_KEYDOWN || m.msg == WM_KEYUP)
            kinds.push_back(m.msg);
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP}));
    for (const Msg &m : g_seen)
        if (m.msg == WM_SYSKEYDOWN && m.w == 'F') EXPECT_TRUE(m.l & (1 << 29)) << "Alt is down";
    // Ctrl+O, as the hot-key simulation presses it (flags 1 and 3)
    type({{VK_CONTROL, KEYEVENTF_EXTENDEDKEY}, {'O', KEYEVENTF_EXTENDEDKEY}, {'O', KEYEVENTF_EXTENDEDKEY | up},
          {VK_CONTROL, KEYEVENTF_EXTENDEDKEY | up}});
    EXPECT_EQ(commands, std::vector<UINT>{kOpen});
    EXPECT_EQ(chars(), "") << "the accelerator took the key";
    // no focus and no active window: the state changes, nothing is posted
    SetFocus(nullptr);
    YxTestResetInput();
    type({{VK_SHIFT, 0}});
    EXPECT_TRUE(g_seen.empty());
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    keybd_event(VK_SHIFT, 0, up, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    DestroyAcceleratorTable(acc);
}

} // namespace
