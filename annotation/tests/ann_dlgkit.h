// What the dialog tests share: a tree saved to memory, undo levels, beeps
// from the platform's user log, and reading a dialog's controls.
#pragma once

#include <yx/yxannotate.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace anntest {

// The tree saved to memory in a format (the native text form by default).
inline std::string Saved(ANNHANDLE h, uint32_t format = ANN_FMT_NATIVE) {
    HGLOBAL mem = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(Y_AnnSaveMemory(h, format, 0, &mem, &n), 1);
    if (!mem) return {};
    std::string s(static_cast<const char *>(GlobalLock(mem)), n);
    GlobalUnlock(mem);
    GlobalFree(mem);
    return s;
}

inline uint32_t UndoLevels(ANNHANDLE automation) {
    uint32_t used = 99;
    Y_AnnGetUndoDepth(automation, &used, nullptr);
    return used;
}

// Beeps in the platform's user log so far.
inline int Beeps() {
    int n = 0;
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e{};
        if (YxTestUserLogGet(i, &e) && e.nKind == YX_USERLOG_BEEP) ++n;
    }
    return n;
}

inline std::string Text(HWND dlg, int id) {
    char buf[512] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}
inline std::string Caption(HWND w) {
    char buf[128] = "";
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}
inline std::string ComboItem(HWND dlg, int id, int i) {
    char buf[512] = "";
    SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
}
inline int ComboCount(HWND dlg, int id) { return static_cast<int>(SendDlgItemMessageA(dlg, id, CB_GETCOUNT, 0, 0)); }
inline int ComboSel(HWND dlg, int id) { return static_cast<int>(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0)); }
inline bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
inline bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

// Runs f once on the first dialog the modal loop shows; the platform then
// cancels whatever is still open.
struct Script {
    std::function<void(HWND)> f;
    int runs = 0;
    explicit Script(std::function<void(HWND)> fn) : f(std::move(fn)) { YxTestSetDialogScript(&Run, this); }
    ~Script() { YxTestSetDialogScript(nullptr, nullptr); }
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;
    static BOOL Run(HWND dlg, void *ctx) {
        auto *s = static_cast<Script *>(ctx);
        if (s->runs++) return FALSE;
        s->f(dlg);
        return TRUE;
    }
};

} // namespace anntest
