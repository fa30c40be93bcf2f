// Re-parenting, held-back painting, files dropped on windows and the shell's
// opener.
#include <yx/yxcom.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks how the platform layer moves windows between parents, holds back painting, routes dropped
// files and starts the shell's opener. The window tests share one small tree, made anew for each
// test: a and b are top-level, kid lies in a, grandkid in kid. Proc notes paints and drops in two
// globals, so a test acts, pumps the queue and then reads them. The opener tests put a small
// script in place of the opener and read back the file it writes.
HINSTANCE App() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x4F0000)); }

std::map<HWND, int> g_paints;
std::vector<std::pair<HWND, WPARAM>> g_drops;

// WM_PAINT goes on to DefWindowProcA, which validates the window; without that the paint would
// stay pending and be counted again and again.
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) ++g_paints[h];
    if (m == WM_DROPFILES) g_drops.emplace_back(h, w);
    return DefWindowProcA(h, m, w, l);
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = App();
        wc.lpszClassName = "YxReparentTest";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        RegisterClassA(&wc);
        a = Make(nullptr, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 150);
        b = Make(nullptr, WS_OVERLAPPED | WS_VISIBLE, 300, 0, 200, 150);
        kid = Make(a, WS_CHILD | WS_VISIBLE, 10, 20, 40, 30);
        grandkid = Make(kid, WS_CHILD | WS_VISIBLE, 1, 2, 10, 10);
        // The paints of creation must be over and cleared before a test starts, or counts such as
        // the 1 expected for b would include them.
        YxTestPump();
        g_paints.clear();
        g_drops.clear();
    }
    void TearDown() override {
        LockWindowUpdate(nullptr);
        // Destroying a window takes the children still inside it along, hence the IsWindow check.
        // The windows must be gone before their class can be unregistered.
        for (HWND h : {a, b, kid, grandkid})
            if (IsWindow(h)) DestroyWindow(h);
        UnregisterClassA("YxReparentTest", App());
    }
    static HWND Make(HWND parent, DWORD style, int x, int y, int w, int h) {
        return CreateWindowExA(0, "YxReparentTest", "", style, x, y, w, h, parent, nullptr, App(), nullptr);
    }
    HWND a = nullptr, b = nullptr, kid = nullptr, grandkid = nullptr;
};

// A child moves with its place kept in its new parent's coordinates, on top
// of its new siblings; loops are refused; it can outlive its old parent.
TEST_F(Windows, SetParentMovesAChildAndItsChildren) {
    HWND other = Make(b, WS_CHILD | WS_VISIBLE, 0, 0, 200, 150);
    EXPECT_EQ(SetParent(kid, b), a);
    EXPECT_EQ(GetParent(kid), b);
    EXPECT_EQ(GetParent(grandkid), kid);
    EXPECT_EQ(GetWindow(b, GW_CHILD), kid) << "on top of the other child";
    EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
    RECT r;
    GetWindowRect(kid, &r);
    POINT o{0, 0};
    ClientToScreen(b, &o);
    // kid was made at (10, 20) in a and has the same place in b, so on the screen it has moved.
    // The origin is asked for rather than taken as (300, 0), since b's client area starts inside
    // its frame.
    EXPECT_EQ(r.left, o.x + 10);
    EXPECT_EQ(r.top, o.y + 20);
    // painted again in its new place
    YxTestPump();
    EXPECT_GT(g_paints[kid], 0);
    // loops and strangers
    EXPECT_EQ(SetParent(b, grandkid), nullptr);
    EXPECT_EQ(SetParent(kid, kid), nullptr);
    EXPECT_EQ(SetParent(kid, grandkid), nullptr);
    // A null answer can mean a refusal or a window that had no parent before, so GetParent is what
    // shows that nothing moved.
    EXPECT_EQ(GetParent(kid), b);
    EXPECT_EQ(SetParent(kid, reinterpret_cast<HWND>(uintptr_t(0x77777))), nullptr);
    EXPECT_EQ(GetParent(kid), b);
    // out of the tree: the window outlives its old parent
    EXPECT_EQ(SetParent(kid, nullptr), b);
    DestroyWindow(b);
    EXPECT_TRUE(IsWindow(kid));
    EXPECT_TRUE(IsWindow(grandkid));
    EXPECT_FALSE(IsWindow(other));
    EXPECT_EQ(SetParent(kid, a), nullptr) << "it had no parent";
    EXPECT_EQ(GetParent(kid), a);
}

// A locked window and what lies inside it wait with their painting; the
// unlock paints them; one lock at a time.
TEST_F(Windows, LockedWindowsWaitWithTheirPainting) {
    ASSERT_TRUE(LockWindowUpdate(a));
    EXPECT_FALSE(LockWindowUpdate(b));
    InvalidateRect(a, nullptr, TRUE);
    InvalidateRect(grandkid, nullptr, TRUE);
    InvalidateRect(b, nullptr, TRUE);
    YxTestPump();
    // UpdateWindow paints at once without waiting for the queue, so the lock is tried against both
    // ways of painting.
    UpdateWindow(a);
    EXPECT_EQ(g_paints[a], 0);
    EXPECT_EQ(g_paints[grandkid], 0);
    EXPECT_EQ(g_paints[b], 1) << "others paint as ever";
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    YxTestPump();
    EXPECT_EQ(g_paints[a], 1);
    // kid was not invalidated by this test, so its paint comes from the unlock, which marks all of
    // a's tree. The counts of 1 for a and grandkid show that their own held-back requests were
    // merged into it.
    EXPECT_EQ(g_paints[kid], 1) << "the whole tree again";
    EXPECT_EQ(g_paints[grandkid], 1);
    // a locked window that goes does not hold the lock
    HWND gone = Make(nullptr, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 20, 20);
    ASSERT_TRUE(LockWindowUpdate(gone));
    DestroyWindow(gone);
    EXPECT_TRUE(LockWindowUpdate(b));
    EXPECT_FALSE(LockWindowUpdate(reinterpret_cast<HWND>(uintptr_t(0x77777))));
    EXPECT_TRUE(LockWindowUpdate(nullptr));
}

// Dropped files reach the nearest window that accepts them, as an HDROP
// that DragQueryFileA reads, with the point in that window's coordinates.
TEST_F(Windows, DroppedFilesReachTheWindowThatAcceptsThem) {
    // Lengths are in bytes: the accented letter takes two in UTF-8, so the second path has 17
    // characters but a length of 18.
    const char *files[] = {"/tmp/one.png", "/tmp/caf\xc3\xa9 two.tif"};
    EXPECT_EQ(YxTestDropFiles(grandkid, files, 2, 3, 4), nullptr) << "nobody accepts yet";
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_DROPFILES, WM_DROPFILES, PM_NOREMOVE));
    DragAcceptFiles(a, TRUE);
    EXPECT_TRUE(GetWindowLongPtrA(a, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // The search starts at the window dropped on and goes up through its parents. a accepts in all
    // three rows; in the second kid accepts too and gets the files, being nearer.
    struct Case {
        HWND at, accepting, target;
    } cases[] = {{grandkid, a, a}, {kid, kid, kid}, {a, a, a}};
    for (const Case &c : cases) {
        DragAcceptFiles(kid, c.accepting == kid);
        EXPECT_EQ(YxTestDropFiles(c.at, files, 2, 3, 4), c.target);
        // Emptied after the drop but before the pump, so the one entry found must have come
        // through the message queue.
        g_drops.clear();
        YxTestPump();
        ASSERT_EQ(g_drops.size(), 1u);
        EXPECT_EQ(g_drops[0].first, c.target);
        HDROP d = reinterpret_cast<HDROP>(g_drops[0].second);
        EXPECT_EQ(DragQueryFileA(d, 0xFFFFFFFFu, nullptr, 0), 2u);
        char name[64];
        EXPECT_EQ(DragQueryFileA(d, 1, name, sizeof name), strlen(files[1]));
        EXPECT_STREQ(name, files[1]);
        DragQueryFileA(d, 0, name, sizeof name);
        EXPECT_STREQ(name, files[0]);
        // the point, in the receiver's client coordinates
        POINT want{3, 4};
        // The drop point is given in the coordinates of the window dropped on. For grandkid, (3,
        // 4) plus its place (1, 2) plus kid's (10, 20) makes (14, 26) in a.
        ClientToScreen(c.at, &want);
        ScreenToClient(c.target, &want);
        // An HDROP is a global memory handle whose block begins with a DROPFILES; it is unlocked
        // again before DragFinish frees it.
        const auto *df = static_cast<const DROPFILES *>(GlobalLock(d));
        ASSERT_TRUE(df);
        EXPECT_EQ(df->pt.x, want.x);
        EXPECT_EQ(df->pt.y, want.y);
        GlobalUnlock(d);
        DragFinish(d);
    }
    DragAcceptFiles(a, FALSE);
    DragAcceptFiles(kid, FALSE);
    EXPECT_EQ(YxTestDropFiles(grandkid, files, 2, 0, 0), nullptr);
    EXPECT_EQ(YxTestDropFiles(a, files, 0, 0, 0), nullptr);
    // a top-level window's children do not hand drops past it
    DragAcceptFiles(b, TRUE);
    EXPECT_EQ(YxTestDropFiles(a, files, 1, 0, 0), nullptr);
}

class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/yxopenerXXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        // writes its argument count and arguments, one a line
        script = dir + "/opener";
        // The script writes a .part file and then renames it, which is atomic within one
        // directory, so Await cannot read a half-written answer. The unnamed stream closes at the
        // end of this statement, before the script is run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$YX_OPENER_OUT.part\"\n"
                                 "mv \"$YX_OPENER_OUT.part\" \"$YX_OPENER_OUT\"\n";
        chmod(script.c_str(), 0755);
        YxTestSetShellOpener(script.c_str());
    }
    void TearDown() override {
        YxTestSetShellOpener(nullptr);
        unsetenv("YX_OPENER_OUT");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // What the opener wrote (empty after a few seconds without it).
    std::string Await(const std::string &out) {
        // 500 tries 10 ms apart make about five seconds. A file that opens is complete, as it gets
        // this name last.
        for (int i = 0; i < 500; ++i) {
            std::ifstream f(out);
            if (f) {
                std::stringstream ss;
                ss << f.rdbuf();
                return ss.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    std::string dir, script;
};

// The text is the opener's one argument, never read by a shell.
TEST_F(Opener, OpenHandsTheTextToTheOpenerAsOneArgument) {
    struct Case {
        const char *verb, *file;
    } cases[] = {
        {"open", "https://example.org/a?b=1&c=2"},
        {"Open", "/tmp/a b; touch PWNED | cat $(id) `id` *"},
        {nullptr, "\"quoted\" 'and' \\back"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string out = dir + "/out" + std::to_string(n++);
        setenv("YX_OPENER_OUT", out.c_str(), 1);
        const uintptr_t r = reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, c.verb, c.file, nullptr, nullptr, SW_SHOW));
        EXPECT_GT(r, 32u) << c.file;
        // The leading 1 is the script's argument count: spaces have not split the text, and its
        // quotes and backslash arrive unchanged.
        EXPECT_EQ(Await(out), "1\n" + std::string(c.file) + "\n");
    }
    struct stat st;
    EXPECT_NE(stat((dir + "/PWNED").c_str(), &st), 0);
    EXPECT_NE(stat("PWNED", &st), 0);
    // found by name in the shell's module, as the launcher binds it
    HMODULE shell = LoadLibraryA("shell32.dll");
    ASSERT_TRUE(shell);
    auto fn = reinterpret_cast<PFN_ShellExecuteA>(reinterpret_cast<void (*)()>(GetProcAddress(shell, "ShellExecuteA")));
    ASSERT_TRUE(fn);
    const std::string out = dir + "/bound";
    setenv("YX_OPENER_OUT", out.c_str(), 1);
    EXPECT_GT(reinterpret_cast<uintptr_t>(fn(nullptr, "Open", "x.png", nullptr, nullptr, SW_SHOW)), 32u);
    EXPECT_EQ(Await(out), "1\nx.png\n");
    FreeLibrary(shell);
}

TEST_F(Opener, OtherRequestsAreRefusedWithoutStartingAnything) {
    const std::string out = dir + "/never";
    setenv("YX_OPENER_OUT", out.c_str(), 1);
    struct Case {
        const char *verb, *file, *params;
        uintptr_t answer;
    } cases[] = {
        {"print", "a.png", nullptr, SE_ERR_NOASSOC},
        {"edit", "a.png", nullptr, SE_ERR_NOASSOC},
        {"open", "a.png", "--extra", SE_ERR_NOASSOC},
        {"open", nullptr, nullptr, SE_ERR_FNF},
        {"open", "", nullptr, SE_ERR_FNF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, c.verb, c.file, c.params, nullptr, SW_SHOW)),
                  c.answer)
            << c.verb;
    YxTestSetShellOpener((dir + "/missing").c_str());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "open", "a.png", nullptr, nullptr, SW_SHOW)),
              uintptr_t(SE_ERR_NOASSOC));
    // An opener started by mistake could write its file after the call returned, so the check
    // waits before it looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    struct stat st;
    EXPECT_NE(stat(out.c_str(), &st), 0);
}

} // namespace
