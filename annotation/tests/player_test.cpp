// The video player: activating a video object binds the media stand-in
// from the engine's folder and runs the player dialog over the file its
// text names (an AVI ffmpeg makes): lengths and times shown, stepping with
// the frame ffmpeg decodes in the video area, play from the selection start
// on the virtual clock, pause; a file the media library cannot open gives
// its status and shows no dialog.
#include "ann_drawkit.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace anntest;

namespace {

constexpr int kW = 48, kH = 32, kFrames = 12;

std::string Text(HWND dlg, int id) {
    char buf[64] = {};
    GetWindowTextA(GetDlgItem(dlg, id), buf, sizeof buf);
    return buf;
}

struct Script {
    int step = 0, calls = 0;
    std::vector<std::string> seen; // texts read along the way
    std::vector<uint8_t> video;    // the video area after three steps
    RECT area{};
    bool playEnabledWhilePlaying = false, nextDisabledWhilePlaying = false, stopDisabledAtStart = false;
};

BOOL Drive(HWND dlg, void *ctx) {
    auto *s = static_cast<Script *>(ctx);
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

TEST(AnnPlayer, ActivatingAVideoRunsThePlayer) {
    char tmpl[] = "/tmp/yxplayerXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string src = "-f lavfi -i testsrc=size=" + std::to_string(kW) + "x" + std::to_string(kH) +
                            ":rate=10 -frames:v " + std::to_string(kFrames);
    ASSERT_EQ(std::system(("cd " + dir + " && ffmpeg -v error " + src + " -c:v rawvideo -pix_fmt bgr24 v.avi && " +
                           "ffmpeg -v error -i v.avi -vf 'select=eq(n\\,3)' -frames:v 1 -f rawvideo -pix_fmt rgb24 f3.rgb")
                              .c_str()),
              0);
    std::ifstream f3(dir + "/f3.rgb", std::ios::binary);
    const std::vector<uint8_t> want((std::istreambuf_iterator<char>(f3)), std::istreambuf_iterator<char>());

    YxTestSetScreen(24, 800, 600, nullptr, 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x50000));
    wc.lpszClassName = "YxPlayerHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "YxPlayerHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                wc.hInstance, nullptr);
    Tree t;
    ASSERT_EQ(Y_AnnSetWnd(t.root, host), 1);
    ANNHANDLE video = t.Rect(ANN_OBJECT_VIDEO, 10, 10, 60, 40);
    ASSERT_EQ(Y_AnnSetText(video, (dir + "/v.avi").c_str(), 0), 1);

    Script s;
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
    Script none;
    YxTestSetDialogScript(Drive, &none);
    ASSERT_EQ(Y_AnnSetText(video, (dir + "/missing.avi").c_str(), 0), 1);
    EXPECT_EQ(Y_AnnSetActiveState(video, 1), YX_ERR_OPEN);
    std::ofstream(dir + "/bad.avi") << "not a video";
    ASSERT_EQ(Y_AnnSetText(video, (dir + "/bad.avi").c_str(), 0), 1);
    EXPECT_EQ(Y_AnnSetActiveState(video, 1), YX_ERR_FORMAT);
    EXPECT_EQ(none.calls, 0);
    YxTestSetDialogScript(nullptr, nullptr);

    DestroyWindow(host);
    UnregisterClassA("YxPlayerHost", wc.hInstance);
    DestroyWindow(host);
    UnregisterClassA("YxPlayerFitHost", wc.hInstance);
    ASSERT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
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
    char tmpl[] = "/tmp/yxplayfitXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::string cmd = "cd " + dir;
    for (const char *size : {"48x32", "400x300", "800x600"})
        cmd += std::string(" && ffmpeg -v error -f lavfi -i testsrc=size=") + size + ":rate=10 -frames:v 2 -c:v mjpeg " +
               size + ".avi";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    YxTestSetScreen(24, 640, 480, nullptr, 0);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x50000));
    wc.lpszClassName = "YxPlayerFitHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "YxPlayerFitHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                wc.hInstance, nullptr);
    Tree t;
    ASSERT_EQ(Y_AnnSetWnd(t.root, host), 1);
    ANNHANDLE video = t.Rect(ANN_OBJECT_VIDEO, 10, 10, 60, 40);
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
    DestroyWindow(host);
    UnregisterClassA("YxPlayerFitHost", wc.hInstance);
    ASSERT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

} // namespace
