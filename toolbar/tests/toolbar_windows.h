// Finding the tool bar library's windows in tests: the floating frame (the
// tool bar class's window owned by a given window; the newest, for the
// chooser's is owned by the frame) and the tool bar inside it.
#pragma once

#include <yx/yxplatform.h>

#include <cstring>

inline HWND YxToolbarFrameOf(HWND owner) {
    struct Find {
        HWND owner, found;
    } f{owner, nullptr};
    EnumChildWindows(
        nullptr,
        [](HWND h, LPARAM l) -> BOOL {
            auto *f = reinterpret_cast<Find *>(l);
            char cls[64] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (std::strcmp(cls, "Yorl Toolbar Class") == 0 && GetWindow(h, GW_OWNER) == f->owner) f->found = h;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.found;
}

inline HWND YxToolbarBarOf(HWND frame) {
    HWND child = nullptr;
    EnumChildWindows(
        frame,
        [](HWND h, LPARAM l) -> BOOL {
            *reinterpret_cast<HWND *>(l) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&child));
    return child;
}
