// The automation object: its settings, activation by subclassing the
// container's window, the active states of the other kinds, and the
// defaults it gives to objects.
#include "ann_testkit.h"
#include "ann_autokit.h"

#include <yxplat_testing.h>

#include <fstream>
#include <sstream>

// own namespace: the tests of a program are compiled as one unit
namespace automation_test {

using namespace anntest;

namespace {

LRESULT OtherProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

struct Automated {
    EventWindow win;
    ANNHANDLE root = nullptr, autom = nullptr;
    Automated() {
        const ANNRECT all{0, 0, 400, 300};
        EXPECT_EQ(Y_AnnCreateContainer(win.hwnd, &all, 1, &root), 1);
        autom = Make(ANN_OBJECT_AUTOMATION);
        Y_AnnSetWnd(autom, win.hwnd);
    }
    ~Automated() {
        Y_AnnSetActiveState(autom, 0);
        Y_AnnDestroy(autom, 0);
        Y_AnnDestroy(root, 0);
    }
    WNDPROC Proc() const { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(win.hwnd, GWLP_WNDPROC)); }
    size_t Count(WPARAM code) const { return win.Objects(code).size(); }
};

TEST(AnnAutomation, SettingsAndTheirLimits) {
    ANNHANDLE a = Make(ANN_OBJECT_AUTOMATION), rect = Make(ANN_OBJECT_RECT), ruler = Make(ANN_OBJECT_RULER);
    struct { uint32_t tool; int status; } tools[] = {{0, 1}, {48, 1}, {256, 1}, {512, 1}, {49, -13}, {255, -13}, {513, -13}};
    for (auto t : tools) {
        EXPECT_EQ(Y_AnnSetTool(a, t.tool), t.status) << t.tool;
        uint32_t got = 99;
        EXPECT_EQ(Y_AnnGetTool(a, &got), 1);
        if (t.status == 1) EXPECT_EQ(got, t.tool);
    }
    EXPECT_EQ(Y_AnnSetTool(rect, 1), -16);
    EXPECT_EQ(Y_AnnSetTool(nullptr, 1), -13);

    double d = 0;
    EXPECT_EQ(Y_AnnGetDpiX(a, &d), 1);
    EXPECT_EQ(d, 0.0); // the host sets them
    EXPECT_EQ(Y_AnnSetDpiX(a, 0.5, 0), 1);
    EXPECT_EQ(Y_AnnGetDpiX(a, &d), 1);
    EXPECT_EQ(d, 150.0);
    EXPECT_EQ(Y_AnnSetDpiY(a, 96, 0), 1);
    EXPECT_EQ(Y_AnnGetDpiY(a, &d), 1);
    EXPECT_EQ(d, 96.0);
    EXPECT_EQ(Y_AnnSetDpiX(a, -1, 0), -13);
    EXPECT_EQ(Y_AnnGetDpiX(a, &d), 1);
    EXPECT_EQ(d, 150.0);
    EXPECT_EQ(Y_AnnSetDpiX(rect, 96, 0), -16);
    EXPECT_EQ(Y_AnnGetDpiX(rect, &d), -16);
    EXPECT_EQ(Y_AnnSetBitmapDpiX(ruler, 0, 0), 1);
    EXPECT_EQ(Y_AnnGetBitmapDpiX(ruler, &d), 1);
    EXPECT_EQ(d, 150.0);
    EXPECT_EQ(Y_AnnSetBitmapDpiY(ruler, 300, 0), 1);
    EXPECT_EQ(Y_AnnGetBitmapDpiY(ruler, &d), 1);
    EXPECT_EQ(d, 300.0);
    EXPECT_EQ(Y_AnnSetBitmapDpiX(rect, 300, 0), -16);

    // switches: any non-zero value is 1; defaults on
    using Set = int (*)(ANNHANDLE, int);
    using Get = int (*)(ANNHANDLE, int *);
    struct { Set set; Get get; } sw[] = {{Y_AnnSetAutoMenuEnable, Y_AnnGetAutoMenuEnable},
                                         {Y_AnnSetAutoDrawEnable, Y_AnnGetAutoDrawEnable},
                                         {Y_AnnSetAutoUndoEnable, Y_AnnGetAutoUndoEnable}};
    for (auto s : sw) {
        int v = -1;
        EXPECT_EQ(s.get(a, &v), 1);
        EXPECT_EQ(v, 1);
        EXPECT_EQ(s.set(a, 0), 1);
        EXPECT_EQ(s.get(a, &v), 1);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(s.set(a, 7), 1);
        EXPECT_EQ(s.get(a, &v), 1);
        EXPECT_EQ(v, 1);
        EXPECT_EQ(s.set(rect, 1), -13);
    }
    int v = -1;
    EXPECT_EQ(Y_AnnGetHyperlinkMenuEnable(a, &v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Y_AnnSetHyperlinkMenuEnable(a, 5, 0), 1);
    EXPECT_EQ(Y_AnnGetHyperlinkMenuEnable(a, &v), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(Y_AnnGetHyperlinkMenuEnable(rect, &v), -16);
    for (ANNHANDLE h : {a, rect, ruler}) Y_AnnDestroy(h, 0);
}

TEST(AnnAutomation, ContainerBinding) {
    Automated s;
    ANNHANDLE got = nullptr;
    EXPECT_EQ(Y_AnnSetAutoContainer(s.root, s.root), -13); // not an automation object
    EXPECT_EQ(Y_AnnSetAutoContainer(s.autom, reinterpret_cast<ANNHANDLE>(0x1234)), -13);
    EXPECT_EQ(Y_AnnSetAutoContainer(s.autom, s.root), 1);
    EXPECT_EQ(Y_AnnGetAutoContainer(s.autom, &got), 1);
    EXPECT_EQ(got, s.root);
    EXPECT_EQ(Y_AnnGetAutoContainer(s.root, &got), -16);
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 1), 1);
    EXPECT_EQ(Y_AnnSetAutoContainer(s.autom, nullptr), -13); // active
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 0), 1);
    EXPECT_EQ(Y_AnnSetAutoContainer(s.autom, nullptr), 1);
    EXPECT_EQ(Y_AnnGetAutoContainer(s.autom, &got), 1);
    EXPECT_EQ(got, nullptr);
}

TEST(AnnAutomation, ActivationSubclassesOnceAndRestores) {
    Automated s;
    const WNDPROC original = s.Proc();
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 1), -13); // no container yet
    ASSERT_EQ(Y_AnnSetAutoContainer(s.autom, s.root), 1);
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 2), -13);
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 1), 1);
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 1), 1);
    EXPECT_EQ(s.Proc(), &Y_AnnAutoWndProc);
    EXPECT_EQ(s.Count(ANN_EVENT_ACTIVATE), 1u); // through the automated window to the application
    uint32_t state = 0;
    EXPECT_EQ(Y_AnnGetActiveState(s.autom, &state), 1);
    EXPECT_EQ(state, 1u);
    // messages the automation does not handle reach the application's procedure
    EXPECT_EQ(SendMessageA(s.win.hwnd, WM_ANNEVENT, 4242, 7), 0);
    EXPECT_EQ(s.win.events.back().code, 4242u);

    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 0), 1);
    EXPECT_EQ(s.Proc(), original);
    EXPECT_EQ(s.Count(ANN_EVENT_DEACTIVATE), 1u);
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 0), 1);
    EXPECT_EQ(s.Count(ANN_EVENT_DEACTIVATE), 1u);
}

TEST(AnnAutomation, RefusesWhatCannotBeSubclassed) {
    Automated s;
    ANNHANDLE bare = nullptr;
    const ANNRECT r{0, 0, 10, 10};
    ASSERT_EQ(Y_AnnCreateContainer(nullptr, &r, 1, &bare), 1); // no window
    ASSERT_EQ(Y_AnnSetAutoContainer(s.autom, bare), 1);
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 1), -13);
    ASSERT_EQ(Y_AnnSetAutoContainer(s.autom, s.root), 1);
    Y_AnnDestroy(bare, 0);

    // a procedure installed after the automation's keeps the chain: no deactivation
    ASSERT_EQ(Y_AnnSetActiveState(s.autom, 1), 1);
    SetWindowLongPtrA(s.win.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OtherProc));
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 0), -13);
    uint32_t state = 0;
    Y_AnnGetActiveState(s.autom, &state);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(s.Proc(), &OtherProc);
    SetWindowLongPtrA(s.win.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Y_AnnAutoWndProc));
    EXPECT_EQ(Y_AnnSetActiveState(s.autom, 0), 1);
}

TEST(AnnAutomation, DestroyingTheWindowDeactivates) {
    auto *s = new Automated;
    ASSERT_EQ(Y_AnnSetAutoContainer(s->autom, s->root), 1);
    ASSERT_EQ(Y_AnnSetActiveState(s->autom, 1), 1);
    DestroyWindow(s->win.hwnd);
    uint32_t state = 1;
    EXPECT_EQ(Y_AnnGetActiveState(s->autom, &state), 1);
    EXPECT_EQ(state, 0u);
    s->win.hwnd = nullptr;
    delete s;
}

TEST(AnnAutomation, ActiveStatesOfTheOtherKinds) {
    Automated s;
    struct Case {
        uint32_t kind;
        const char *text;
        int on, off;      // statuses of activating and deactivating
        uint32_t stays;   // active state after activating
        size_t activates; // ANN_EVENT_ACTIVATE sent by activating
    } cases[] = {
        {ANN_OBJECT_HOTSPOT, nullptr, 1, 1, 1, 1},
        {ANN_OBJECT_FREEHANDHOTSPOT, nullptr, 1, 1, 1, 1},
        {ANN_OBJECT_PUSHPIN, nullptr, 1, 1, 1, 1},
        {ANN_OBJECT_BUTTON, nullptr, 1, 1, 1, 1},
        {ANN_OBJECT_AUDIO, nullptr, -10, 1, 0, 0},      // no file name
        {ANN_OBJECT_VIDEO, nullptr, -10, 1, 0, 0},      // no file name
        // a video with a file runs the player (player_test.cpp)
        {ANN_OBJECT_RECT, nullptr, -16, -16, 0, 0},
        {ANN_OBJECT_TEXT, nullptr, -16, -16, 0, 0},
    };
    for (const Case &c : cases) {
        ANNHANDLE h = Item(s.root, c.kind);
        Y_AnnSetWnd(h, s.win.hwnd);
        const ANNRECT r{10, 10, 60, 40};
        Y_AnnSetRect(h, &r);
        if (c.text) Y_AnnSetText(h, c.text, 0);
        s.win.events.clear();
        EXPECT_EQ(Y_AnnSetActiveState(h, 1), c.on) << c.kind;
        uint32_t st = 9;
        if (c.on != -16 || c.kind == ANN_OBJECT_VIDEO) {
            EXPECT_EQ(Y_AnnGetActiveState(h, &st), 1);
            EXPECT_EQ(st, c.stays) << c.kind;
        }
        EXPECT_EQ(s.Count(ANN_EVENT_ACTIVATE), c.activates) << c.kind;
        EXPECT_EQ(Y_AnnSetActiveState(h, 1), c.on == 1 ? 1 : c.on) << c.kind; // again: nothing new
        EXPECT_EQ(s.Count(ANN_EVENT_ACTIVATE), c.activates) << c.kind;
        EXPECT_EQ(Y_AnnSetActiveState(h, 0), c.off) << c.kind;
        EXPECT_EQ(s.Count(ANN_EVENT_DEACTIVATE), c.activates) << c.kind;
        EXPECT_EQ(Y_AnnSetActiveState(h, 3), -13);
    }
}

TEST(AnnAutomation, DefaultsGivenToObjects) {
    ANNHANDLE a = Make(ANN_OBJECT_AUTOMATION);
    ASSERT_EQ(Y_AnnSetBackColor(a, RGB(1, 2, 3), 0), 1);
    ASSERT_EQ(Y_AnnSetAutoBackColor(a, ANN_OBJECT_HILITE, RGB(9, 9, 9)), 1);
    ASSERT_EQ(Y_AnnSetLineWidth(a, 4.5, 0), 1);
    ASSERT_EQ(Y_AnnSetTransparent(a, 1, 0), 1);
    ASSERT_EQ(Y_AnnSetName(a, 0, "defaults", 0), 1);
    ANNHANDLE rect = Make(ANN_OBJECT_RECT), hilite = Make(ANN_OBJECT_HILITE), point = Make(ANN_OBJECT_POINT),
              button = Make(ANN_OBJECT_BUTTON), note = Make(ANN_OBJECT_NOTE);
    ASSERT_EQ(Y_AnnSetName(rect, 1, "mine", 0), 1);
    ASSERT_EQ(Y_AnnSetTransparent(point, 0, 0), 1);
    for (ANNHANDLE h : {rect, hilite, point, button, note}) EXPECT_EQ(Y_AnnSetAutoDefaults(a, h, 0), 1);

    COLORREF c = 0;
    Y_AnnGetBackColor(rect, &c);
    EXPECT_EQ(c, RGB(1, 2, 3));
    Y_AnnGetBackColor(hilite, &c);
    EXPECT_EQ(c, RGB(9, 9, 9));
    Y_AnnGetBackColor(note, &c);
    EXPECT_EQ(c, 0x00FFFFu); // the note default, not the automation's back colour
    double w = 0;
    Y_AnnGetLineWidth(rect, &w);
    EXPECT_EQ(w, 4.5);
    int t = -1;
    Y_AnnGetTransparent(point, &t);
    EXPECT_EQ(t, 0); // a point keeps its transparency
    char face[64] = {};
    Y_AnnGetFontName(button, face);
    EXPECT_STREQ(face, "MS Sans Serif");
    int show = -1;
    uint32_t len = 0;
    char name[32] = {};
    Y_AnnGetName(rect, &show, &len, name);
    EXPECT_EQ(show, 0);
    EXPECT_STREQ(name, "mine"); // the show flag only
    EXPECT_EQ(Y_AnnSetAutoDefaults(a, nullptr, 0), -13);
    EXPECT_EQ(Y_AnnSetAutoDefaults(nullptr, rect, 0), -13);
    for (ANNHANDLE h : {a, rect, hilite, point, button, note}) Y_AnnDestroy(h, 0);
}

// Down a tree the defaults reach what the flags choose (here the selected
// objects below the container); a protractor takes the protractor show
// flags, a ruler the automation's own; the menu rows of each object's kind
// are copied.
TEST(AnnAutomation, DefaultsWalkTheTreeAsFlagged) {
    ANNHANDLE a = Make(ANN_OBJECT_AUTOMATION);
    ASSERT_EQ(Y_AnnSetLineWidth(a, 7, 0), 1);
    ASSERT_EQ(Y_AnnSetShowFlags(a, 2, 0), 1);
    Record(a)->kindData.automation->protractorShowFlags = 1;
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(a, ANN_OBJECT_RULER, ANN_AUTOTEXT_MENU_CUT, ANN_MENU_DISABLED, 0, nullptr), 1);
    ANNHANDLE root = Make(ANN_OBJECT_CONTAINER);
    ANNHANDLE group = Item(root, ANN_OBJECT_CONTAINER);
    ANNHANDLE ruler = Item(group, ANN_OBJECT_RULER), prot = Item(group, ANN_OBJECT_PROTRACTOR),
              other = Item(root, ANN_OBJECT_RULER);
    for (ANNHANDLE h : {ruler, prot}) ASSERT_EQ(Y_AnnSetSelected(h, 1, 0), 1);
    ASSERT_EQ(Y_AnnSetAutoDefaults(a, root, ANN_FLAG_SELECTED | ANN_FLAG_RECURSE), 1);
    auto width = [](ANNHANDLE h) {
        double w = -1;
        Y_AnnGetLineWidth(h, &w);
        return w;
    };
    auto show = [](ANNHANDLE h) {
        uint32_t f = 99;
        Y_AnnGetShowFlags(h, &f);
        return f;
    };
    auto cut = [](ANNHANDLE h) {
        int st = -1;
        Y_AnnGetAutoMenuItemEnable(h, ANN_OBJECT_RULER, ANN_AUTOTEXT_MENU_CUT, &st);
        return st;
    };
    EXPECT_EQ(width(ruler), 7.0);
    EXPECT_EQ(width(prot), 7.0);
    EXPECT_EQ(width(other), 1.0) << "not selected";
    EXPECT_EQ(show(ruler), 2u);
    EXPECT_EQ(show(prot), 1u);
    EXPECT_EQ(show(other), 3u);
    EXPECT_EQ(cut(ruler), ANN_MENU_DISABLED);
    EXPECT_NE(cut(other), ANN_MENU_DISABLED);
    // without flags only the object itself
    ASSERT_EQ(Y_AnnSetAutoDefaults(a, other, 0), 1);
    EXPECT_EQ(width(other), 7.0);
    EXPECT_EQ(cut(other), ANN_MENU_DISABLED);
    Y_AnnDestroy(root, 0);
    Y_AnnDestroy(a, 0);
}

} // namespace

namespace {

std::string Shell(const std::string &cmd) {
    FILE *p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr) << cmd;
    std::string out;
    char buf[512];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(p ? pclose(p) : -1, 0) << cmd;
    return out;
}

TEST(AnnAutomation, AudioPlaysAWaveFileWithinTheCall) {
    // a spoken word from espeak-ng, its format read back by sox
    char dir[] = "/tmp/yxann_audioXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string wav = std::string(dir) + "/word.wav", txt = std::string(dir) + "/notes.txt";
    std::istringstream info(Shell("espeak-ng -w " + wav + " 'annotation' && soxi -c " + wav + " && soxi -r " + wav +
                                  " && soxi -b " + wav + " && soxi -s " + wav));
    int channels = 0, rate = 0, bits = 0, samples = 0;
    info >> channels >> rate >> bits >> samples;
    ASSERT_GT(samples, 1000);
    std::ofstream(txt) << "RIFF? no, just words";

    Automated s;
    ANNHANDLE audio = Item(s.root, ANN_OBJECT_AUDIO);
    Y_AnnSetWnd(audio, s.win.hwnd);
    YxTestSoundLogClear();
    ASSERT_EQ(Y_AnnSetText(audio, wav.c_str(), 0), 1);
    s.win.events.clear();
    EXPECT_EQ(Y_AnnSetActiveState(audio, 1), 1);
    // activated and deactivated inside the one call
    ASSERT_EQ(s.win.events.size(), 2u);
    EXPECT_EQ(s.win.events[0].code, static_cast<WPARAM>(ANN_EVENT_ACTIVATE));
    EXPECT_EQ(s.win.events[1].code, static_cast<WPARAM>(ANN_EVENT_DEACTIVATE));
    uint32_t st = 9;
    Y_AnnGetActiveState(audio, &st);
    EXPECT_EQ(st, 0u);
    ASSERT_EQ(YxTestSoundLogCount(), 1);
    YxTestSoundLogEntry e{};
    ASSERT_TRUE(YxTestSoundLogGet(0, &e));
    EXPECT_EQ(std::string(e.szName), wav);
    EXPECT_TRUE(e.bPlayed);
    EXPECT_TRUE(e.fdwSound & SND_NODEFAULT);
    EXPECT_FALSE(e.fdwSound & SND_ASYNC); // to the end before returning
    EXPECT_EQ(e.nChannels, channels);
    EXPECT_EQ(static_cast<int>(e.nSamplesPerSec), rate);
    EXPECT_EQ(e.nBitsPerSample, bits);
    EXPECT_EQ(static_cast<int>(e.nDataBytes), samples * channels * bits / 8);

    // what is not a wave file does not play, and nothing stands in for it
    for (const std::string &bad : {txt, std::string(dir), wav + ".missing"}) {
        YxTestSoundLogClear();
        Y_AnnSetText(audio, bad.c_str(), 0);
        s.win.events.clear();
        EXPECT_EQ(Y_AnnSetActiveState(audio, 1), -10) << bad;
        EXPECT_EQ(s.win.events.size(), 2u);
        ASSERT_TRUE(YxTestSoundLogGet(0, &e));
        EXPECT_FALSE(e.bPlayed) << bad;
        EXPECT_FALSE(e.bDefault) << bad;
    }
    // a header cut short
    {
        std::ifstream in(wav, std::ios::binary);
        std::string head(30, '\0');
        in.read(head.data(), 30);
        std::ofstream(txt, std::ios::binary) << head;
    }
    Y_AnnSetText(audio, txt.c_str(), 0);
    EXPECT_EQ(Y_AnnSetActiveState(audio, 1), -10);
    unlink(wav.c_str());
    unlink(txt.c_str());
    rmdir(dir);
}

} // namespace

} // namespace automation_test
