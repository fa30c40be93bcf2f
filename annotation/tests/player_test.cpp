// The video player: activating a video object binds the media stand-in
// from the engine's folder and runs the player dialog over the file its
// text names (an AVI ffmpeg makes): lengths and times shown, stepping with
// the frame ffmpeg decodes in the video area, play from the selection start
// on the virtual clock, pause; a file the media library cannot open gives
// its status and shows no dialog.
#include "ann_dlgkit.h"
#include "ann_drawkit.h"

#include <yx/yxcommctl.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace player_test {

using namespace anntest;

namespace {

constexpr int kW = 48, kH = 32, kFrames = 12;

struct PlayerRun {
    int step = 0, calls = 0;
    std::vector<std::string> seen; // texts read along the way
    std::vector<uint8_t> video;    // the video area after three steps
    RECT area{};
    bool playEnabledWhilePlaying = false, nextDisabledWhilePlaying = false, stopDisabledAtStart = false;
};

BOOL Drive(HWND dlg, void *ctx) {
    auto *s = static_cast<PlayerRun *>(ctx);
    ++s->calls;
    switch (s->step++) {
    case 0:
        s->seen = {Text(dlg, 26364), Text(dlg, 26363), Text(dlg, 26366)};
        {
            char title[64] = {};
            GetWindowTextA(dlg, title, sizeof title);
            s->seen.push_back(title);
        }
        s->stopDisabledAtStart = !IsWindowEnabled(GetDlgItem(dlg, 26342));
        for (int i = 0; i < 3; ++i) YxTestDlgClick(dlg, 26348); // next frame
        return TRUE;
    case 1: {
        s->seen.push_back(Text(dlg, 26366));
        s->seen.push_back(Text(dlg, 26365));
        // the frame control's inner area holds the video
        RECT fr;
        GetWindowRect(GetDlgItem(dlg, 26336), &fr);
        POINT a{fr.left, fr.top};
        ScreenToClient(dlg, &a);
        const int b = (fr.right - fr.left - kW) / 2, c = (fr.bottom - fr.top - kH) / 2;
        s->area = RECT{a.x + b, a.y + c, a.x + b + kW, a.y + c + kH};
        s->video.resize(kW * kH * 3);
        YxTestReadWindowTree(dlg, s->area.left, s->area.top, kW, kH, s->video.data());
        YxTestDlgClick(dlg, 26349); // the selection starts here
        YxTestDlgClick(dlg, 26343); // rewind
        s->seen.push_back(Text(dlg, 26362));
        s->seen.push_back(Text(dlg, 26366));
        YxTestDlgClick(dlg, 26341); // play: from the selection start
        s->seen.push_back(Text(dlg, 26366));
        s->playEnabledWhilePlaying = IsWindowEnabled(GetDlgItem(dlg, 26341));
        s->nextDisabledWhilePlaying = !IsWindowEnabled(GetDlgItem(dlg, 26348));
        return TRUE;
    }
    case 2:
        YxTestAdvanceClock(300); // three frames at ten a second
        YxTestPump();
        s->seen.push_back(Text(dlg, 26366));
        YxTestDlgClick(dlg, 26341); // pause
        s->seen.push_back(IsWindowEnabled(GetDlgItem(dlg, 26348)) ? "paused" : "playing");
        return TRUE;
    default: return FALSE;
    }
}

std::vector<std::pair<WPARAM, LPARAM>> g_events;
LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ANNEVENT) g_events.emplace_back(w, l);
    return DefWindowProcA(h, m, w, l);
}

// A window of the application holding a tree with one video object.
struct Host {
    HWND hwnd = nullptr;
    Tree t;
    ANNHANDLE video = nullptr;
    Host() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "YxPlayerHost";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "YxPlayerHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                               nullptr);
        EXPECT_EQ(Y_AnnSetWnd(t.root, hwnd), 1);
        video = t.Rect(ANN_OBJECT_VIDEO, 10, 10, 60, 40);
    }
    ~Host() {
        DestroyWindow(hwnd);
        UnregisterClassA("YxPlayerHost", nullptr);
    }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;
};

// A temporary folder, gone at the end.
struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/yxplayerXXXXXX";
        EXPECT_NE(mkdtemp(tmpl), nullptr);
        path = tmpl;
    }
    ~TempDir() { EXPECT_EQ(std::system(("rm -rf " + path).c_str()), 0); }
};

TEST(AnnPlayer, ActivatingAVideoRunsThePlayer) {
    TempDir tmp;
    const std::string &dir = tmp.path;
    const std::string src = "-f lavfi -i testsrc=size=" + std::to_string(kW) + "x" + std::to_string(kH) +
                            ":rate=10 -frames:v " + std::to_string(kFrames);
    ASSERT_EQ(std::system(("cd " + dir + " && ffmpeg -v error " + src + " -c:v rawvideo -pix_fmt bgr24 v.avi && " +
                           "ffmpeg -v error -i v.avi -vf 'select=eq(n\\,3)' -frames:v 1 -f rawvideo -pix_fmt rgb24 f3.rgb")
                              .c_str()),
              0);
    std::ifstream f3(dir + "/f3.rgb", std::ios::binary);
    const std::vector<uint8_t> want((std::istreambuf_iterator<char>(f3)), std::istreambuf_iterator<char>());

    YxTestSetScreen(24, 800, 600, nullptr, 0);
    Host h;
    const ANNHANDLE video = h.video;
    ASSERT_EQ(Y_AnnSetText(video, (dir + "/v.avi").c_str(), 0), 1);

    PlayerRun s;
    YxTestSetDialogScript(Drive, &s);
    g_events.clear();
    EXPECT_EQ(Y_AnnSetActiveState(video, 1), 1);
    YxTestSetDialogScript(nullptr, nullptr);
    ASSERT_GE(s.seen.size(), 11u);
    EXPECT_EQ(s.seen[0], std::to_string(kFrames)) << "end frame";
    EXPECT_EQ(s.seen[1], "00:01") << "1.2 s";
    EXPECT_EQ(s.seen[2], "0");
    EXPECT_EQ(s.seen[3], "Play video");
    EXPECT_TRUE(s.stopDisabledAtStart);
    EXPECT_EQ(s.seen[4], "3");
    EXPECT_EQ(s.seen[5], "00:00");
    EXPECT_EQ(s.seen[6], "3") << "selection start";
    EXPECT_EQ(s.seen[7], "0") << "rewound";
    EXPECT_EQ(s.seen[8], "3") << "play starts at the selection start";
    EXPECT_TRUE(s.playEnabledWhilePlaying);
    EXPECT_TRUE(s.nextDisabledWhilePlaying);
    EXPECT_EQ(s.seen[9], "6") << "three frames on";
    EXPECT_EQ(s.seen[10], "paused");
    ASSERT_EQ(want.size(), s.video.size());
    EXPECT_TRUE(want == s.video) << "the frame ffmpeg decodes";
    uint32_t state = 9;
    Y_AnnGetActiveState(video, &state);
    EXPECT_EQ(state, 0u);
    ASSERT_GE(g_events.size(), 2u);
    EXPECT_EQ(g_events.front().first, WPARAM(ANN_EVENT_ACTIVATE));
    EXPECT_EQ(g_events.back().first, WPARAM(ANN_EVENT_DEACTIVATE));

    // a file the library cannot open: its status, no dialog
    PlayerRun none;
    YxTestSetDialogScript(Drive, &none);
    ASSERT_EQ(Y_AnnSetText(video, (dir + "/missing.avi").c_str(), 0), 1);
    EXPECT_EQ(Y_AnnSetActiveState(video, 1), YX_ERR_OPEN);
    std::ofstream(dir + "/bad.avi") << "not a video";
    ASSERT_EQ(Y_AnnSetText(video, (dir + "/bad.avi").c_str(), 0), 1);
    EXPECT_EQ(Y_AnnSetActiveState(video, 1), YX_ERR_FORMAT);
    EXPECT_EQ(none.calls, 0);
    YxTestSetDialogScript(nullptr, nullptr);

}

} // namespace

namespace {

// What a player run shows of its layout, in screen pixels.
struct Layout {
    RECT dialog{}, frame{}, play{}, position{};
    HICON playIcon = nullptr, playingIcon = nullptr, pausedIcon = nullptr;
    HICON statusPlaying = nullptr, statusPaused = nullptr;
    int runs = 0;
};

RECT ScreenRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

HICON ImageOf(HWND dlg, int id, UINT msg) {
    return reinterpret_cast<HICON>(SendDlgItemMessageA(dlg, id, msg, IMAGE_ICON, 0));
}

BOOL Measure(HWND dlg, void *ctx) {
    auto *l = static_cast<Layout *>(ctx);
    if (l->runs++) return FALSE;
    l->dialog = ScreenRect(dlg);
    l->frame = ScreenRect(GetDlgItem(dlg, 26336));
    l->play = ScreenRect(GetDlgItem(dlg, 26341));
    l->position = ScreenRect(GetDlgItem(dlg, 26360));
    l->playIcon = ImageOf(dlg, 26341, BM_GETIMAGE);
    YxTestDlgClick(dlg, 26341); // play
    l->playingIcon = ImageOf(dlg, 26341, BM_GETIMAGE);
    l->statusPlaying = ImageOf(dlg, 26367, STM_GETIMAGE);
    YxTestDlgClick(dlg, 26341); // pause
    l->pausedIcon = ImageOf(dlg, 26341, BM_GETIMAGE);
    l->statusPaused = ImageOf(dlg, 26367, STM_GETIMAGE);
    return TRUE;
}

// The player fitted to three videos: a small one shrinks the frame around
// it; a larger one grows the dialog, the right-hand buttons moving with the
// new width and the position slider by half of it and down by the new
// height; one larger than the work area is scaled down, keeping its shape,
// until the dialog fits. While playing, the play button shows the pause
// icon and the status icon turns.
TEST(AnnPlayer, VideosFitTheFrameOrGrowTheDialogWithinTheWorkArea) {
    TempDir tmp;
    const std::string &dir = tmp.path;
    std::string cmd = "cd " + dir;
    for (const char *size : {"48x32", "400x300", "800x600"})
        cmd += std::string(" && ffmpeg -v error -f lavfi -i testsrc=size=") + size + ":rate=10 -frames:v 2 -c:v mjpeg " +
               size + ".avi";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    YxTestSetScreen(24, 640, 480, nullptr, 0);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    Host h;
    const ANNHANDLE video = h.video;
    const int bx = GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(45 /* SM_CXEDGE */) + 1,
              by = GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(46 /* SM_CYEDGE */) + 1;
    auto run = [&](const char *size) {
        Layout l;
        EXPECT_EQ(Y_AnnSetText(video, (dir + "/" + size + ".avi").c_str(), 0), 1);
        YxTestSetDialogScript(Measure, &l);
        EXPECT_EQ(Y_AnnSetActiveState(video, 1), 1) << size;
        YxTestSetDialogScript(nullptr, nullptr);
        EXPECT_GE(l.runs, 1) << size;
        return l;
    };
    auto width = [](const RECT &r) { return r.right - r.left; };
    auto height = [](const RECT &r) { return r.bottom - r.top; };

    const Layout small = run("48x32"), grown = run("400x300"), scaled = run("800x600");
    EXPECT_EQ(width(small.frame) - 2 * bx, 48);
    EXPECT_EQ(height(small.frame) - 2 * by, 32);
    ASSERT_GT(width(small.dialog), 0);
    ASSERT_LT(width(small.frame) - 2 * bx, 400) << "the 400x300 video must not fit the template";

    EXPECT_EQ(width(grown.frame) - 2 * bx, 400);
    EXPECT_EQ(height(grown.frame) - 2 * by, 300);
    const int extraW = width(grown.dialog) - width(small.dialog), extraH = height(grown.dialog) - height(small.dialog);
    EXPECT_GT(extraW, 0);
    EXPECT_GT(extraH, 0);
    EXPECT_EQ(grown.play.left - grown.dialog.left, small.play.left - small.dialog.left + extraW);
    EXPECT_EQ(grown.play.top - grown.dialog.top, small.play.top - small.dialog.top);
    EXPECT_EQ(grown.position.left - grown.dialog.left, small.position.left - small.dialog.left + extraW / 2);
    EXPECT_EQ(grown.position.top - grown.dialog.top, small.position.top - small.dialog.top + extraH);
    EXPECT_LE(width(grown.dialog), width(work));
    EXPECT_LE(height(grown.dialog), height(work));

    const int sw = width(scaled.frame) - 2 * bx, sh = height(scaled.frame) - 2 * by;
    EXPECT_LT(sw, 800);
    EXPECT_LT(sh, 600);
    EXPECT_LE(std::abs(sw * 3 - sh * 4), 4) << sw << "x" << sh << " keeps 4:3";
    EXPECT_LE(width(scaled.dialog), width(work));
    EXPECT_LE(height(scaled.dialog), height(work));
    EXPECT_TRUE(width(scaled.dialog) == width(work) || height(scaled.dialog) == height(work))
        << "scaled just enough: " << width(scaled.dialog) << "x" << height(scaled.dialog);

    HINSTANCE engine = YxModuleFromAddress(reinterpret_cast<const void *>(&Y_AnnInitLibrary));
    for (const Layout *l : {&small, &grown, &scaled}) {
        EXPECT_EQ(l->playIcon, LoadIconA(engine, MAKEINTRESOURCEA(26153)));
        EXPECT_EQ(l->playingIcon, LoadIconA(engine, MAKEINTRESOURCEA(26151))) << "pause while playing";
        EXPECT_EQ(l->statusPlaying, LoadIconA(engine, MAKEINTRESOURCEA(26164)));
        EXPECT_EQ(l->pausedIcon, LoadIconA(engine, MAKEINTRESOURCEA(26153)));
        EXPECT_EQ(l->statusPaused, LoadIconA(engine, MAKEINTRESOURCEA(26163)));
    }
}

} // namespace

namespace {

struct Step {
    int button;
    const char *current, *selStart, *selEnd; // frames shown afterwards
};

struct Steps {
    std::vector<Step> steps;
    std::vector<std::string> seen, want;
    std::vector<int> sliders; // balance, volume, speed: min, max, position each; then the position slider's
    int runs = 0;
};

BOOL RunSteps(HWND dlg, void *ctx) {
    auto *s = static_cast<Steps *>(ctx);
    if (s->runs++) return FALSE;
    for (int id : {26321, 26322, 26323, 26360})
        for (UINT m : {TBM_GETRANGEMIN, TBM_GETRANGEMAX, TBM_GETPOS})
            s->sliders.push_back(static_cast<int>(SendDlgItemMessageA(dlg, id, m, 0, 0)));
    for (UINT m : {TBM_GETSELSTART, TBM_GETSELEND})
        s->sliders.push_back(static_cast<int>(SendDlgItemMessageA(dlg, 26360, m, 0, 0)));
    for (const Step &st : s->steps) {
        YxTestDlgClick(dlg, st.button);
        const std::string label = std::to_string(st.button) + ": ";
        s->seen.push_back(label + Text(dlg, 26366) + " " + Text(dlg, 26362) + "-" + Text(dlg, 26364) + " slider " +
                          std::to_string(SendDlgItemMessageA(dlg, 26360, TBM_GETPOS, 0, 0)) + " " +
                          std::to_string(SendDlgItemMessageA(dlg, 26360, TBM_GETSELSTART, 0, 0)) + "-" +
                          std::to_string(SendDlgItemMessageA(dlg, 26360, TBM_GETSELEND, 0, 0)));
        s->want.push_back(label + st.current + " " + st.selStart + "-" + st.selEnd + " slider " + st.current + " " +
                          st.selStart + "-" + st.selEnd);
    }
    return TRUE;
}

// The sliders' ranges and first positions, and the buttons that move the
// position and the selection: frames shown, the position slider and its
// selection agree after each, and nothing goes past either end.
TEST(AnnPlayer, ButtonsMoveThePositionAndTheSelection) {
    TempDir tmp;
    const std::string &dir = tmp.path;
    ASSERT_EQ(std::system(("cd " + dir + " && ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=10 -frames:v 12 " +
                           "-c:v rawvideo -pix_fmt bgr24 v.avi")
                              .c_str()),
              0);
    YxTestSetScreen(24, 800, 600, nullptr, 0);
    Host h;
    const ANNHANDLE video = h.video;
    ASSERT_EQ(Y_AnnSetText(video, (dir + "/v.avi").c_str(), 0), 1);
    Steps s;
    s.steps = {
        {26347, "0", "0", "12"},  // previous frame at 0 stays at 0
        {26348, "1", "0", "12"},  {26348, "2", "0", "12"},
        {26349, "2", "2", "12"},  // selection starts here
        {26344, "12", "2", "12"}, // forward to the end
        {26348, "12", "2", "12"}, // and no further
        {26347, "11", "2", "12"}, {26347, "10", "2", "12"},
        {26350, "10", "2", "10"}, // selection ends here
        {26343, "0", "2", "10"},  // rewind
        {26346, "10", "2", "10"}, // to the selection end
        {26345, "2", "2", "10"},  // to the selection start
        {26348, "3", "2", "10"},
        {26342, "3", "2", "10"},  // stop does nothing while nothing plays
        {26341, "3", "2", "10"},  // play
        {26342, "2", "2", "10"},  // stop: back to the selection start
    };
    YxTestSetDialogScript(RunSteps, &s);
    EXPECT_EQ(Y_AnnSetActiveState(video, 1), 1);
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_EQ(s.seen, s.want);
    EXPECT_EQ(s.sliders, (std::vector<int>{-100, 100, 0, 0, 100, 50, 0, 200, 100, 0, 12, 0, 0, 12}))
        << "balance, volume, speed, position: range and position; the selection";
}

} // namespace

namespace {

// The dialog's tooltip window, seen when it shows a tip.
struct TipWatch {
    static inline WNDPROC prev = nullptr;
    static inline HWND tip = nullptr;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR *>(l)->code == TTN_SHOW) tip = reinterpret_cast<NMHDR *>(l)->hwndFrom;
        return CallWindowProcA(prev, h, m, w, l);
    }
};

std::string TipOf(HWND tip, HWND dlg, int id) {
    char text[80] = {};
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = dlg;
    ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dlg, id));
    ti.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
    return text;
}

struct Tips {
    std::vector<std::string> idle;
    std::string playing, paused;
    int runs = 0;
};

BOOL ReadTips(HWND dlg, void *ctx) {
    auto *t = static_cast<Tips *>(ctx);
    if (t->runs++) return FALSE;
    TipWatch::tip = nullptr;
    TipWatch::prev = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TipWatch::Proc)));
    YxTestMouse(GetDlgItem(dlg, 26343), WM_MOUSEMOVE, 4, 4, 0);
    YxTestAdvanceClock(600);
    YxTestPump();
    SetWindowLongPtrA(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TipWatch::prev));
    if (!TipWatch::tip) return TRUE;
    for (int id = 26341; id <= 26350; ++id) t->idle.push_back(TipOf(TipWatch::tip, dlg, id));
    YxTestDlgClick(dlg, 26341);
    t->playing = TipOf(TipWatch::tip, dlg, 26341);
    YxTestDlgClick(dlg, 26341);
    t->paused = TipOf(TipWatch::tip, dlg, 26341);
    return TRUE;
}

// Every icon button carries its tip; while playing, the play button's
// tip reads "Pause", changed in place.
TEST(AnnPlayer, ButtonTipsAndPauseWhilePlaying) {
    TempDir tmp;
    ASSERT_EQ(std::system(("cd " + tmp.path + " && ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=10 -frames:v 4 " +
                           "-c:v rawvideo -pix_fmt bgr24 v.avi")
                              .c_str()),
              0);
    YxTestSetScreen(24, 800, 600, nullptr, 0);
    Host h;
    ASSERT_EQ(Y_AnnSetText(h.video, (tmp.path + "/v.avi").c_str(), 0), 1);
    Tips t;
    YxTestSetDialogScript(ReadTips, &t);
    EXPECT_EQ(Y_AnnSetActiveState(h.video, 1), 1);
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_EQ(t.idle, (std::vector<std::string>{"Play", "Stop", "Rewind", "Forward", "Goto start of selection",
                                                 "Goto end of selection", "Previous frame", "Next Frame",
                                                 "Set start of selection", "Set end of selection"}));
    EXPECT_EQ(t.playing, "Pause");
    EXPECT_EQ(t.paused, "Play");
}

} // namespace

} // namespace player_test
