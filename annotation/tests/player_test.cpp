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
    ASSERT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

} // namespace
