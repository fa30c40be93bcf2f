// Running the vector dialogs from a script: one step per idle turn of the
// modal loop, and a few readers.
#pragma once

#include "../../tests/vec_testkit.h"

#include <yx/yxplatform.h>
#include <yx/yxvecdialogs.h>
#include <yxplat_testing.h>

#include <functional>
#include <string>
#include <vector>

namespace vd {

struct Script {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    HWND dlg = nullptr;
    Script() { YxTestSetDialogScript(Run, this); }
    ~Script() { YxTestSetDialogScript(nullptr, nullptr); }
    Script &operator<<(std::function<void(HWND)> f) {
        steps.push_back(std::move(f));
        return *this;
    }
    static BOOL Run(HWND h, void *p) {
        auto *s = static_cast<Script *>(p);
        if (s->next >= s->steps.size()) return FALSE;
        s->dlg = h;
        s->steps[s->next++](h);
        return TRUE;
    }
    bool Done() const { return next == steps.size(); }
};

inline std::string ItemText(HWND h, int id) {
    char buf[512] = {};
    GetDlgItemTextA(h, id, buf, sizeof buf);
    return buf;
}

inline bool Shown(HWND h, int id) { return IsWindowVisible(GetDlgItem(h, id)) != FALSE; }
inline bool Enabled(HWND h, int id) { return IsWindowEnabled(GetDlgItem(h, id)) != FALSE; }

// Enter at the focus, as a person presses it.
inline void Enter() { YxTestKey(VK_RETURN, '\r'); }
inline void Ok(HWND h) { YxTestDlgClick(h, IDOK); }
inline void Cancel(HWND h) { YxTestDlgClick(h, IDCANCEL); }

inline int Beeps() {
    int n = 0;
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e;
        if (YxTestUserLogGet(i, &e) && e.nKind == YX_USERLOG_BEEP) ++n;
    }
    return n;
}

// The message boxes shown so far, by text.
inline std::vector<std::string> Boxes() {
    std::vector<std::string> t;
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e;
        if (YxTestUserLogGet(i, &e) && e.nKind == YX_USERLOG_MESSAGEBOX) t.push_back(e.szText);
    }
    return t;
}

} // namespace vd
