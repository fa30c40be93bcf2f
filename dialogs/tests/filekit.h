// What the file dialog tests share: the Explorer form's child found, list
// entries by text, and a scratch folder the current directory is checked
// against.
#pragma once

#include "dlgkit.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace filetest {

// The caller's child template inside the platform's Explorer-style dialog.
inline HWND ChildOf(HWND parent) {
    HWND found = nullptr;
    EnumChildWindows(
        parent,
        [](HWND k, LPARAM p) -> BOOL {
            char cls[16] = "";
            GetClassNameA(k, cls, sizeof cls);
            if (strcmp(cls, "#32770") == 0) {
                *reinterpret_cast<HWND *>(p) = k;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

inline int ListIndex(HWND dlg, int id, const std::string &text) {
    const int n = static_cast<int>(SendDlgItemMessageA(dlg, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char b[512] = "";
        SendDlgItemMessageA(dlg, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
        if (text == b) return i;
    }
    return -1;
}

inline std::string Cwd() {
    char c[4096] = "";
    return getcwd(c, sizeof c) ? c : "";
}

} // namespace filetest
