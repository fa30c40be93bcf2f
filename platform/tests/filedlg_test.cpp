// File dialogs with a hook or a template, over a scratch folder: both forms
// driven as a person would (typing, choosing, double clicks, buttons), what
// the hook sees and answers, and the folder kept without touching the
// process's current directory.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs modal file dialogs to their end without a user. Steps registers a list of functions that
// are called with the dialog window while GetOpenFileNameA or GetSaveFileNameA is still running;
// they drive and read controls by id, and a dialog still open when the list runs out is cancelled.
// Hook records in g_log what the dialog tells it and can hold back OK. The fixture builds a
// scratch folder, resets g_log and hands out requests with Hook installed, so a test sets its
// flags and creates Steps before the dialog call.
HINSTANCE App() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x4E0000)); }

// Holds the script for the dialogs opened while it is alive. Its own address is registered, so it
// must stay in place until the destructor unregisters it. A later Steps replaces an earlier one
// even if both are in scope.
struct Steps {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    explicit Steps(std::vector<std::function<void(HWND)>> s) : steps(std::move(s)) {
        YxTestSetDialogScript(&Run, this);
    }
    ~Steps() { YxTestSetDialogScript(nullptr, nullptr); }
    static BOOL Run(HWND dlg, void *p) {
        auto *s = static_cast<Steps *>(p);
        // FALSE says the script is finished, which ends a dialog that is still open instead of
        // leaving the test waiting.
        if (s->next >= s->steps.size()) return FALSE;
        // The index moves on before the step runs, so if a step causes Run to be entered again,
        // the next step runs and not the same one.
        s->steps[s->next++](dlg);
        return TRUE;
    }
};

std::string Text(HWND h, int id) {
    char b[512] = "";
    GetDlgItemTextA(h, id, b, sizeof b);
    return b;
}
// Reads a combo box or a list box, which use different messages for the same job. A count of zero
// or an error value of -1 gives an empty list.
std::vector<std::string> Items(HWND h, int id, bool combo) {
    std::vector<std::string> v;
    const int n = int(SendDlgItemMessageA(h, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char b[512] = "";
        SendDlgItemMessageA(h, id, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), LPARAM(b));
        v.push_back(b);
    }
    return v;
}
// Works on list boxes only and needs an exact match, including case; -1 means the entry is not
// there.
int Find(HWND h, int id, const std::string &s) {
    const auto v = Items(h, id, false);
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == s) return int(i);
    return -1;
}
// Finds the window made from a caller's template by looking for the system dialog class, #32770,
// below the parent. The first match stops the enumeration; null means there is no child dialog.
HWND ChildDialog(HWND parent) {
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
        LPARAM(&found));
    return found;
}

// What the hook saw.
struct Log {
    // Notification codes in order of arrival, so that a test can compare the whole sequence.
    std::vector<UINT> codes;
    LPARAM init = 0;
    int commands = 0;
    // refuseOk clears itself after one refusal, while swallowOk holds until the test resets it.
    bool refuseOk = false, swallowOk = false;
    std::string folderAtChange, pathAtOk;
} g_log;

// Serves both dialog forms: the old one passes its WM_COMMAND messages through here, the Explorer
// one sends WM_NOTIFY. Returning FALSE leaves the message to the dialog.
UINT_PTR Hook(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) g_log.init = l;
    if (m == WM_COMMAND) {
        ++g_log.commands;
        // TRUE marks the command as handled, so the dialog never acts on OK and stays open.
        if (LOWORD(w) == IDOK && g_log.swallowOk) return TRUE;
    }
    if (m == WM_NOTIFY) {
        auto *n = reinterpret_cast<OFNOTIFYA *>(l);
        g_log.codes.push_back(n->hdr.code);
        char buf[512] = "";
        if (n->hdr.code == CDN_FOLDERCHANGE) {
            // The hook gets the child dialog's window, and the CDM_ messages are answered by its
            // parent.
            SendMessageA(GetParent(h), CDM_GETFOLDERPATH, sizeof buf, LPARAM(buf));
            g_log.folderAtChange = buf;
        }
        if (n->hdr.code == CDN_FILEOK) {
            // The chosen path is already in the caller's buffer when CDN_FILEOK arrives, even if
            // the hook then refuses it.
            g_log.pathAtOk = n->lpOFN->lpstrFile;
            if (g_log.refuseOk) {
                g_log.refuseOk = false;
                // A refusal needs both parts: the nonzero message result carries the answer, and
                // returning TRUE makes the dialog look at it.
                SetWindowLongPtrA(h, DWLP_MSGRESULT, 1);
                return TRUE;
            }
        }
    }
    return FALSE;
}

class FileDialogs : public testing::Test {
  protected:
    std::string dir, cwd;
    void SetUp() override {
        YxTestSetScreen(24, 800, 600, nullptr, 0);
        YxTestUserLogClear();
        // The log is global because the hook is a plain function pointer; without this reset,
        // flags and codes would carry over between tests.
        g_log = Log{};
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char t[] = "/tmp/yx_fdlg_XXXXXX";
        ASSERT_TRUE(mkdtemp(t));
        dir = t;
        // The tree is a.png, b.jpg, sub/c.jpg and an empty sub/inner, so each filter and folder
        // gives a different list.
        ASSERT_EQ(system(("mkdir -p '" + dir + "/sub/inner' && touch '" + dir + "/a.png' '" + dir + "/b.jpg' '" + dir +
                          "/sub/c.jpg'")
                             .c_str()),
                  0);
        char c[4096];
        ASSERT_TRUE(getcwd(c, sizeof c));
        cwd = c;
    }
    void TearDown() override {
        char c[4096];
        ASSERT_TRUE(getcwd(c, sizeof c));
        EXPECT_EQ(cwd, c) << "the current directory is never changed";
        YxUnregisterModuleResources(App());
        system(("rm -rf '" + dir + "'").c_str());
    }
    // The record keeps pointers to file and to the fixture's dir, so both must outlive the dialog
    // call. Hook is added whatever flags are passed.
    OPENFILENAMEA Request(char *file, DWORD size, DWORD flags) {
        OPENFILENAMEA o{};
        o.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
        o.hInstance = App();
        // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the
        // extra null that closes the list.
        o.lpstrFilter = "Pictures\0*.png;*.jpg\0JPEG\0*.jpg\0All\0*.*\0";
        // Filter indexes count from 1, so 2 is JPEG and a.png is hidden at first.
        o.nFilterIndex = 2;
        o.lpstrFile = file;
        o.nMaxFile = size;
        o.lpstrInitialDir = dir.c_str();
        o.Flags = flags | OFN_ENABLEHOOK;
        o.lpfnHook = reinterpret_cast<LPCCHOOKPROC>(&Hook);
        return o;
    }
};

// Without OFN_EXPLORER a hook brings up the old form. Its controls are 1088 for the folder, 1120
// for files, 1121 for folders, 1136 for types, 1137 for drives and 1152 for the name. Values are
// gathered inside the steps because the controls are gone once the call returns.
TEST_F(FileDialogs, OldFormListsFollowsFoldersAndTypes) {
    char file[260] = "";
    OPENFILENAMEA o = Request(file, sizeof file, OFN_FILEMUSTEXIST);
    std::vector<std::string> files, dirs, types, drives, folderAfter, filesAfter;
    Steps s({[&](HWND d) {
                 EXPECT_EQ(Text(d, 1088), dir);
                 files = Items(d, 1120, false);
                 dirs = Items(d, 1121, false);
                 types = Items(d, 1136, true);
                 drives = Items(d, 1137, true);
                 // TRUE makes this a double click, which enters the folder; the single choice in
                 // the next step only fills in the name.
                 YxTestDlgChoose(d, 1121, Find(d, 1121, "sub"), TRUE);
             },
             [&](HWND d) {
                 folderAfter.push_back(Text(d, 1088));
                 filesAfter = Items(d, 1120, false);
                 YxTestDlgChoose(d, 1120, 0, FALSE);
             },
             [&](HWND d) {
                 EXPECT_EQ(Text(d, 1152), "c.jpg");
                 YxTestDlgClick(d, IDOK);
             }});
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_EQ(g_log.init, LPARAM(&o)) << "the hook gets the request at WM_INITDIALOG";
    EXPECT_EQ(files, std::vector<std::string>{"b.jpg"}) << "only the chosen type";
    EXPECT_EQ(dirs.front(), "/");
    EXPECT_EQ(dirs.back(), "sub") << "components, then subfolders";
    EXPECT_EQ(types, (std::vector<std::string>{"Pictures", "JPEG", "All"}));
    EXPECT_EQ(drives, std::vector<std::string>{"/"});
    EXPECT_EQ(folderAfter.at(0), dir + "/sub");
    EXPECT_EQ(filesAfter, std::vector<std::string>{"c.jpg"});
    EXPECT_EQ(std::string(file), dir + "/sub/c.jpg");
    EXPECT_EQ(o.nFilterIndex, 2u);
    EXPECT_GT(g_log.commands, 0);
}

TEST_F(FileDialogs, OldFormHookSwallowsOkAndTypeChanges) {
    char file[260] = "";
    OPENFILENAMEA o = Request(file, sizeof file, 0);
    g_log.swallowOk = true;
    std::vector<std::string> all;
    // The combo box counts from 0 and the request from 1, so choosing entry 2 (All) comes back as
    // nFilterIndex 3.
    Steps s({[&](HWND d) { YxTestDlgChoose(d, 1136, 2, FALSE); },
             [&](HWND d) {
                 all = Items(d, 1120, false);
                 YxTestDlgType(d, 1152, "a.png");
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 EXPECT_TRUE(IsWindowVisible(d)) << "the hook took OK";
                 g_log.swallowOk = false;
                 YxTestDlgClick(d, IDOK);
             }});
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_EQ(all, (std::vector<std::string>{"a.png", "b.jpg"}));
    EXPECT_EQ(std::string(file), dir + "/a.png");
    EXPECT_EQ(o.nFilterIndex, 3u);
    // nFileOffset is the position of the bare name within the full path.
    EXPECT_EQ(file + o.nFileOffset, std::string("a.png"));
}

// The caller's child template laid out around 1119, the notifications in
// order, the parent's answers, and a refused OK.
TEST_F(FileDialogs, ExplorerFormChildTemplateAndNotifications) {
    // 1119 marks the area kept for the standard controls, here 100 by 60 units. Extra starts at x
    // = 104 and Below at y = 64, so they should land to the right of that block and underneath it.
    const YxDialogItem items[] = {
        {WS_VISIBLE | SS_LEFT, 0, 0, 0, 100, 60, 1119, "STATIC", "", nullptr},
        {WS_VISIBLE | WS_TABSTOP, 0, 104, 4, 40, 14, 500, "BUTTON", "Extra", nullptr},
        {WS_VISIBLE | SS_LEFT, 0, 0, 64, 60, 10, 501, "STATIC", "Below", nullptr}};
    YxDialogTemplate t{};
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.cx = 150;
    t.cy = 80;
    t.wPointSize = 8;
    t.pszFaceName = "MS Sans Serif";
    t.nItems = 3;
    t.pItems = items;
    // The template is looked up by module and id, so App() and 700 must match hInstance and
    // lpTemplateName in the request.
    ASSERT_TRUE(YxRegisterDialogTemplate(App(), MAKEINTRESOURCEA(700), &t));
    char file[260] = "";
    OPENFILENAMEA o = Request(file, sizeof file, OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST | OFN_SHOWHELP);
    o.lpTemplateName = MAKEINTRESOURCEA(700);
    o.lpstrDefExt = "jpg";
    g_log.refuseOk = true;
    std::string spec, path, hidden;
    bool extraRightOfList = false, belowBelowOk = false, helpShown = false;
    Steps s({[&](HWND d) {
                 HWND c = ChildDialog(d);
                 // A failed ASSERT inside a step leaves only that step; the rest of the script
                 // still runs.
                 ASSERT_NE(c, nullptr);
                 RECT list, extra, below, ok;
                 GetWindowRect(GetDlgItem(d, 1120), &list);
                 GetWindowRect(GetDlgItem(c, 500), &extra);
                 GetWindowRect(GetDlgItem(c, 501), &below);
                 GetWindowRect(GetDlgItem(d, IDOK), &ok);
                 extraRightOfList = extra.left >= list.right;
                 belowBelowOk = below.top >= ok.bottom;
                 helpShown = IsWindowVisible(GetDlgItem(d, 1038)) != FALSE;
                 YxTestDlgChoose(d, 1120, Find(d, 1120, "sub"), TRUE);
             },
             [&](HWND d) {
                 YxTestDlgChoose(d, 1120, Find(d, 1120, "c.jpg"), FALSE);
                 char b[512] = "";
                 SendMessageA(d, CDM_GETSPEC, sizeof b, LPARAM(b));
                 spec = b;
                 SendMessageA(d, CDM_GETFILEPATH, sizeof b, LPARAM(b));
                 path = b;
                 char tiny[4] = "";
                 // With too little room the message returns the size it needs, which is more than
                 // the four bytes offered.
                 EXPECT_GT(SendMessageA(d, CDM_GETFILEPATH, sizeof tiny, LPARAM(tiny)), LRESULT(sizeof tiny));
                 SendMessageA(d, CDM_HIDECONTROL, 1090, 0);
                 hidden = IsWindowVisible(GetDlgItem(d, 1090)) ? "shown" : "hidden";
                 YxTestDlgClick(d, 1038);
             },
             [&](HWND d) {
                 // No file is called c, so the default extension turns the name into c.jpg, which
                 // satisfies OFN_FILEMUSTEXIST.
                 YxTestDlgType(d, 1152, "c");
                 YxTestDlgClick(d, IDOK); // refused by the hook once
             },
             [&](HWND d) {
                 EXPECT_TRUE(IsWindowVisible(d));
                 YxTestDlgClick(d, IDOK);
             }});
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_TRUE(extraRightOfList);
    EXPECT_TRUE(belowBelowOk);
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(spec, "c.jpg");
    EXPECT_EQ(path, dir + "/sub/c.jpg");
    EXPECT_EQ(hidden, "hidden");
    EXPECT_EQ(g_log.folderAtChange, dir + "/sub");
    EXPECT_EQ(std::string(file), dir + "/sub/c.jpg") << "the default extension added to a name that does not exist";
    EXPECT_EQ(g_log.pathAtOk, dir + "/sub/c.jpg");
    // choosing the folder selects it first
    const std::vector<UINT> want = {CDN_INITDONE, CDN_SELCHANGE, CDN_FOLDERCHANGE, CDN_SELCHANGE, CDN_HELP, CDN_FILEOK, CDN_FILEOK};
    // Opening gives the first code, entering sub the next two, choosing c.jpg the second
    // CDN_SELCHANGE and the help button CDN_HELP. CDN_FILEOK comes twice, for the refused OK and
    // the accepted one. Typing a name adds nothing.
    EXPECT_EQ(g_log.codes, want);
}

// A save names new files; the type change is told; a missing file is
// refused for open with a message; cancel and the error word.
TEST_F(FileDialogs, SaveOpenChecksAndErrors) {
    char file[260] = "";
    OPENFILENAMEA o = Request(file, sizeof file, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    Steps s({[&](HWND d) {
                 YxTestDlgChoose(d, 1136, 0, FALSE);
                 YxTestDlgType(d, 1152, "new.png");
                 YxTestDlgClick(d, IDOK);
             }});
    ASSERT_TRUE(GetSaveFileNameA(&o));
    EXPECT_EQ(std::string(file), dir + "/new.png");
    EXPECT_EQ(o.nFilterIndex, 1u);
    // Entry 0 is CDN_INITDONE, so the type change is the first thing reported after opening.
    EXPECT_EQ(g_log.codes.at(1), CDN_TYPECHANGE);

    // The buffer also carries the starting name into the dialog, so the path from the save is
    // cleared before o is used again.
    file[0] = 0;
    YxTestUserLogClear();
    Steps s2({[&](HWND d) {
        YxTestDlgType(d, 1152, "missing.png");
        YxTestDlgClick(d, IDOK);
    }});
    EXPECT_FALSE(GetOpenFileNameA(&o)) << "refused, then cancelled by the script";
    // An error word of zero is how a cancelled dialog is told apart from one that failed.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(YxTestUserLogCount(), 1);
    YxTestUserLogEntry e{};
    YxTestUserLogGet(0, &e);
    EXPECT_NE(std::string(e.szText).find("File not found"), std::string::npos);

    char small[8] = "";
    // The scratch folder's path has 19 characters and /a.png adds 6, so with the terminator 26
    // bytes are needed and only 8 are offered.
    OPENFILENAMEA tiny = Request(small, sizeof small, 0);
    Steps s3({[&](HWND d) {
        YxTestDlgType(d, 1152, "a.png");
        YxTestDlgClick(d, IDOK);
    }});
    EXPECT_FALSE(GetOpenFileNameA(&tiny));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));

    OPENFILENAMEA bad = Request(file, sizeof file, 0);
    // A record size that is not recognised fails the call with its own error code.
    bad.lStructSize = 60;
    EXPECT_FALSE(GetOpenFileNameA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

} // namespace
