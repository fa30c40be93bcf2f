// An automated window for the menu and command tests: a container on a
// window, an automation object editing it, right clicks answered by a menu
// script that records the menu it was shown.
#pragma once

#include "ann_testkit.h"

#include <yxplat_testing.h>

#include <functional>
#include <string>

namespace anntest {

// The menu as text: items by '|', "-" a separator, "~" after a grayed item,
// "*" after a checked one, a submenu as "Caption>[...]".
inline std::string Describe(HMENU m) {
    std::string s;
    const int n = GetMenuItemCount(m);
    for (int i = 0; i < n; ++i) {
        if (i) s += '|';
        const UINT st = GetMenuState(m, i, MF_BYPOSITION);
        char text[128] = "";
        GetMenuStringA(m, i, text, sizeof text, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(m, i)) {
            s += std::string(text) + ">[" + Describe(sub) + "]";
            continue;
        }
        if (st & MF_SEPARATOR) {
            s += "-";
            continue;
        }
        s += text;
        if (st & MF_GRAYED) s += "~";
        if (st & MF_CHECKED) s += "*";
    }
    return s;
}

// The command id of the item with this text (submenus searched), 0 if none.
inline UINT FindCommand(HMENU m, const std::string &text) {
    const int n = GetMenuItemCount(m);
    for (int i = 0; i < n; ++i) {
        if (HMENU sub = GetSubMenu(m, i)) {
            if (UINT id = FindCommand(sub, text)) return id;
            continue;
        }
        char buf[128] = "";
        GetMenuStringA(m, i, buf, sizeof buf, MF_BYPOSITION);
        if (text == buf) return GetMenuItemID(m, i);
    }
    return 0;
}

struct Automated {
    EventWindow win;
    ANNHANDLE root = nullptr, autom = nullptr;
    std::string lastMenu;
    std::string choice; // the item text the script picks ("" dismisses)

    explicit Automated(int w = 400, int h = 300) {
        const ANNRECT all{0, 0, static_cast<double>(w), static_cast<double>(h)};
        EXPECT_EQ(Y_AnnCreateContainer(win.hwnd, &all, 1, &root), 1);
        autom = Make(ANN_OBJECT_AUTOMATION);
        EXPECT_EQ(Y_AnnSetWnd(autom, win.hwnd), 1);
        EXPECT_EQ(Y_AnnSetAutoContainer(autom, root), 1);
        EXPECT_EQ(Y_AnnSetActiveState(autom, 1), 1);
    }
    ~Automated() {
        YxTestSetMenuScript(nullptr, nullptr);
        Y_AnnSetActiveState(autom, 0);
        Y_AnnDestroy(autom, 0);
        Y_AnnDestroy(root, 0);
    }
    static UINT Script(HMENU m, HWND, int, int, void *ctx) {
        auto *self = static_cast<Automated *>(ctx);
        self->lastMenu = Describe(m);
        return self->choice.empty() ? 0 : FindCommand(m, self->choice);
    }
    // A right click; the menu shown (empty when none) after every posted
    // message (the chosen command, then the menu's end) was handled.
    std::string RightClick(int x, int y, const std::string &pick = "", WPARAM keys = 0) {
        lastMenu.clear();
        choice = pick;
        YxTestSetMenuScript(&Script, this);
        YxTestMouse(win.hwnd, WM_RBUTTONDOWN, x, y, MK_RBUTTON | keys);
        YxTestMouse(win.hwnd, WM_RBUTTONUP, x, y, keys);
        YxTestPump();
        YxTestSetMenuScript(nullptr, nullptr);
        return lastMenu;
    }
};

inline ANNHANDLE Placed(ANNHANDLE parent, uint32_t kind, double l, double t, double r, double b) {
    ANNHANDLE h = Item(parent, kind);
    const ANNRECT rc{l, t, r, b};
    EXPECT_EQ(Y_AnnSetRect(h, &rc), 1);
    return h;
}

inline ANNHANDLE Poly(ANNHANDLE parent, uint32_t kind, std::initializer_list<ANNPOINT> pts) {
    ANNHANDLE h = Item(parent, kind);
    EXPECT_EQ(Y_AnnSetPoints(h, pts.begin(), static_cast<uint32_t>(pts.size())), 1);
    return h;
}

} // namespace anntest
