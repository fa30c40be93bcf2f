// The key dialog opened by the lock and unlock commands: a key that changes
// nothing (empty, or one that opens no lock) beeps and keeps the dialog;
// only the objects whose lock changed are reported; the key is hidden and
// limited to 30 characters.
#include "ann_autowin.h"
#include "ann_dlgkit.h"

#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace keydlg_test {

using namespace anntest;

namespace {

// Types each key in turn and presses OK; then gives up (the dialog is
// cancelled). What the dialog showed is kept.
struct KeyScript {
    std::vector<std::string> keys;
    size_t next = 0;
    std::vector<int> beepsBefore; // beeps logged when each key was typed
    std::string caption, label;
    bool visible = false, hidden = false;
    int typedLength = -1;         // what the edit held of the last key typed

    explicit KeyScript(std::vector<std::string> k) : keys(std::move(k)) {
        YxTestUserLogClear();
        YxTestSetDialogScript(&Run, this);
    }
    ~KeyScript() { YxTestSetDialogScript(nullptr, nullptr); }

    static BOOL Run(HWND dlg, void *ctx) {
        auto *s = static_cast<KeyScript *>(ctx);
        if (s->next == 0) {
            char buf[64] = "";
            GetWindowTextA(dlg, buf, sizeof buf);
            s->caption = buf;
            GetDlgItemTextA(dlg, 26258, buf, sizeof buf);
            s->label = buf;
            s->visible = IsWindowVisible(dlg);
            s->hidden = SendDlgItemMessageA(dlg, 26250, EM_GETPASSWORDCHAR, 0, 0) == '*';
        }
        s->beepsBefore.push_back(Beeps());
        if (s->next >= s->keys.size()) return FALSE;
        YxTestDlgType(dlg, 26250, s->keys[s->next++].c_str());
        s->typedLength = static_cast<int>(SendDlgItemMessageA(dlg, 26250, WM_GETTEXTLENGTH, 0, 0));
        YxTestDlgClick(dlg, IDOK);
        return TRUE;
    }
};

int Locked(ANNHANDLE h) {
    int v = -1;
    Y_AnnGetLocked(h, &v);
    return v;
}

TEST(AnnKeyDialog, LocksAndUnlocksReportingOnlyWhatChanged) {
    Automated s;
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 8), 1);
    ASSERT_EQ(Y_AnnSetAutoUndoEnable(s.autom, 1), 1);
    ANNHANDLE a = Placed(s.root, ANN_OBJECT_HILITE, 20, 20, 100, 60);
    ANNHANDLE b = Placed(s.root, ANN_OBJECT_HILITE, 150, 20, 250, 60);
    ANNHANDLE c = Placed(s.root, ANN_OBJECT_RECT, 20, 120, 100, 160);
    const std::string longKey = "abcdefghijklmnopqrstuvwxyz0123"; // 30 characters
    ASSERT_EQ(Y_AnnLock(c, longKey.c_str(), 0), 1);

    // lock all: the empty key is refused (and locks, deselects and reports
    // nothing); "k1" locks the two unlocked objects, c keeps its own key
    {
        s.win.events.clear();
        KeyScript k({"", "k1"});
        s.RightClick(390, 290, "&Lock All...");
        EXPECT_EQ(k.caption, "Password");
        EXPECT_EQ(k.label, "&Password");
        EXPECT_TRUE(k.visible);
        EXPECT_TRUE(k.hidden);
        ASSERT_EQ(k.beepsBefore.size(), 2u) << "closed after the second key";
        EXPECT_EQ(k.beepsBefore[1] - k.beepsBefore[0], 1) << "the empty key beeps";
        EXPECT_EQ(s.win.Objects(ANN_EVENT_LOCKED), (std::vector<ANNHANDLE>{a, b}));
        EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOCHANGED).size(), 1u);
        EXPECT_EQ(Locked(a), 1);
        EXPECT_EQ(Locked(b), 1);
        EXPECT_EQ(UndoLevels(s.autom), 1u);
    }

    // unlock all: a wrong key beeps, keeps the dialog and reports nothing;
    // "k1" unlocks a and b only (c has another key), and that closes it
    ASSERT_EQ(Y_AnnSetAutoText(s.autom, 151, "Unlock them"), 1);
    {
        s.win.events.clear();
        KeyScript k({"K1", "k1"});
        s.RightClick(390, 290, "&Unlock All...");
        EXPECT_EQ(k.caption, "Unlock them");
        ASSERT_EQ(k.beepsBefore.size(), 2u);
        EXPECT_EQ(k.beepsBefore[1] - k.beepsBefore[0], 1) << "the wrong key beeps";
        EXPECT_EQ(s.win.Objects(ANN_EVENT_UNLOCKED), (std::vector<ANNHANDLE>{a, b}));
        EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOCHANGED).size(), 1u);
        EXPECT_EQ(Locked(a), 0);
        EXPECT_EQ(Locked(c), 1);
        EXPECT_EQ(UndoLevels(s.autom), 2u);
    }

    // only wrong keys, then Cancel: nothing reported, no undo level
    {
        s.win.events.clear();
        KeyScript k({"k1"});
        s.RightClick(390, 290, "&Unlock All...");
        ASSERT_EQ(k.beepsBefore.size(), 2u) << "still open after the key, then cancelled";
        EXPECT_EQ(k.beepsBefore[1] - k.beepsBefore[0], 1);
        EXPECT_TRUE(s.win.Objects(ANN_EVENT_UNLOCKED).empty());
        EXPECT_TRUE(s.win.Objects(ANN_EVENT_AUTOCHANGED).empty());
        EXPECT_EQ(Locked(c), 1);
        EXPECT_EQ(UndoLevels(s.autom), 2u);
    }

    // a longer key is cut at 30 characters, which is c's key
    {
        s.win.events.clear();
        KeyScript k({longKey + "456789"});
        s.RightClick(390, 290, "&Unlock All...");
        EXPECT_EQ(k.typedLength, 30);
        EXPECT_EQ(k.beepsBefore.size(), 1u);
        EXPECT_EQ(s.win.Objects(ANN_EVENT_UNLOCKED), (std::vector<ANNHANDLE>{c}));
        EXPECT_EQ(Locked(c), 0);
    }

    // one object: an empty key, then Cancel, leaves it selected and unlocked
    {
        s.win.events.clear();
        KeyScript k({""});
        s.RightClick(60, 40, "&Lock...");
        ASSERT_EQ(k.beepsBefore.size(), 2u);
        EXPECT_EQ(k.beepsBefore[1] - k.beepsBefore[0], 1);
        int selected = -1;
        Y_AnnGetSelected(a, &selected);
        EXPECT_EQ(selected, 1);
        EXPECT_EQ(Locked(a), 0);
        EXPECT_TRUE(s.win.Objects(ANN_EVENT_LOCKED).empty());
        EXPECT_TRUE(s.win.Objects(ANN_EVENT_AUTOCHANGED).empty());
    }

    // a key locks the target alone
    {
        s.win.events.clear();
        KeyScript k({"k2"});
        const std::string menu = s.RightClick(60, 40, "&Lock...");
        EXPECT_NE(menu.find("&Lock..."), std::string::npos) << menu;
        EXPECT_EQ(s.win.Objects(ANN_EVENT_LOCKED), (std::vector<ANNHANDLE>{a}));
        EXPECT_EQ(Locked(a), 1);
        EXPECT_EQ(Locked(b), 0);
    }

    // two selected: the selection alone is locked, c stays open
    ASSERT_EQ(Y_AnnUnlock(a, "k2", 0), 1);
    {
        s.RightClick(60, 40);
        s.win.events.clear();
        KeyScript k({"two"});
        s.RightClick(200, 40, "&Lock...", MK_SHIFT);
        EXPECT_EQ(s.win.Objects(ANN_EVENT_LOCKED), (std::vector<ANNHANDLE>{a, b}));
        EXPECT_EQ(Locked(c), 0);
    }
}

// An application runs the exported procedure over the template with the
// automation's handle: the container's objects are locked and reported.
TEST(AnnKeyDialog, ApplicationRunsTheProcedureWithAHandle) {
    Automated s;
    ANNHANDLE a = Placed(s.root, ANN_OBJECT_HILITE, 20, 20, 100, 60);
    struct {
        int32_t mode;
        ANNHANDLE automation;
        HWND window;
    } param{1, s.autom, s.win.hwnd};
    HINSTANCE engine = YxModuleFromAddress(reinterpret_cast<const void *>(&Y_AnnPasswordDlgProc));
    s.win.events.clear();
    KeyScript k({"host"});
    EXPECT_EQ(DialogBoxParamA(engine, MAKEINTRESOURCEA(26134), s.win.hwnd, Y_AnnPasswordDlgProc,
                              reinterpret_cast<LPARAM>(&param)),
              IDOK);
    EXPECT_EQ(Locked(a), 1);
    EXPECT_EQ(s.win.Objects(ANN_EVENT_LOCKED), (std::vector<ANNHANDLE>{a}));
    EXPECT_EQ(Y_AnnUnlock(a, "host", 0), 1);
}

} // namespace

} // namespace keydlg_test
