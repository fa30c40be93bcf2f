// The animation window on headless windows: timer playback on the virtual
// clock against ImageMagick's coalesced frames of a gifsicle animation, the
// events and parent messages, playback while loading, the frame edits,
// GIF saving read back by gifsicle, and the refusals.
#include <yx/yxclasslib.h>
#include <yx/yxplugin.h>

#include "shell.h"
#include "slots.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kLibs = YL_KERNEL | YL_FILE | YL_DISPLAY;

class Loaded : public ::testing::Environment {
    void SetUp() override { ASSERT_EQ(YBase::LoadLibraries(kLibs), kLibs); }
    void TearDown() override { YBase::UnloadLibraries(kLibs); }
};
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

struct Note {
    UINT code;
    int event, index;
    void *object;
};
std::vector<Note> g_notes;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= AWN_FIRSTFRAME && m <= AWN_ANIMATE) {
        const auto *r = reinterpret_cast<const AWNOTIFY *>(l);
        g_notes.push_back({m, r->nEvent, r->nIndex, r->pObject});
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// A window that logs its events.
struct Logged : YAnimationWindow {
    void AnimateEvent(int nEvent, int nIndex) override {
        events.push_back({nEvent, nIndex});
        if (during) during(nEvent);
    }
    std::vector<std::pair<int, int>> events;
    std::function<void(int)> during;
    int Mode() const { return m_nPlayMode; }
};

// Events of these codes only.
std::vector<std::pair<int, int>> Only(const std::vector<std::pair<int, int>> &all, std::initializer_list<int> codes) {
    std::vector<std::pair<int, int>> out;
    for (const auto &e : all)
        if (std::find(codes.begin(), codes.end(), e.first) != codes.end()) out.push_back(e);
    return out;
}

constexpr int kW = 24, kH = 16;

class AnimWnd : public ::testing::Test {
protected:
    void SetUp() override {
        YxTestSetScreen(32, 1024, 768, nullptr, 0);
        YxTestResetInput();
        YxTestSetClockStep(0);
        g_notes.clear();
        char dir[] = "/tmp/yxclawXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x74000));
        wc.lpszClassName = "YxClAwParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxClAwParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        UnregisterClassA("YxClAwParent", reinterpret_cast<HINSTANCE>(uintptr_t(0x74000)));
        Shell("rm -rf '" + m_dir + "'");
    }
    std::string Path(const std::string &name) const { return m_dir + "/" + name; }
    std::string Run(const std::string &command) {
        int rc = 0;
        const std::string out = Shell(command + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << command << "\n" << out;
        return out;
    }
    // Four frames by gifsicle: a full first frame, then smaller ones at
    // offsets with delays 0, 400 s and 0.3 s, disposals background,
    // previous and none, the third with a transparent colour.
    std::string Animation() {
        const std::string d = "'" + m_dir + "/";
        Run("convert -size 24x16 xc:'#2040C0' -fill '#FFFF00' -draw 'rectangle 2,2 9,9' " + d + "f0.gif'");
        Run("convert -size 8x8 xc:'#00C000' " + d + "f1.gif'");
        Run("convert -size 10x6 xc:'#FF0000' -fill '#FFFFFF' -draw 'rectangle 2,1 6,4' " + d + "f2.gif'");
        Run("convert -size 6x6 xc:'#808080' " + d + "f3.gif'");
        Run("gifsicle --logical-screen 24x16 -d 20 --disposal none " + d + "f0.gif' -d 0 --disposal background -p 3,4 " +
            d + "f1.gif' -d 4000 --disposal previous -t '#FFFFFF' -p 12,6 " + d + "f2.gif' -d 30 --disposal none -p 16,1 " +
            d + "f3.gif' -o " + d + "anim.gif'");
        // the oracle: each frame as shown
        Run("convert " + d + "anim.gif' -coalesce -alpha off " + d + "frame%d.ppm'");
        return Path("anim.gif");
    }
    // The i-th coalesced frame's RGB.
    std::vector<uint8_t> Frame(int i) {
        std::ifstream in(Path("frame" + std::to_string(i) + ".ppm"), std::ios::binary);
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        in.get();
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        in.read(reinterpret_cast<char *>(rgb.data()), std::streamsize(rgb.size()));
        EXPECT_EQ(w * 1000 + h, kW * 1000 + kH);
        return rgb;
    }
    // The window's pixels against frame i of the oracle: the pixels that differ.
    int Off(YAnimationWindow &aw, int i) {
        const std::vector<uint8_t> a = Shown(aw), b = Frame(i);
        int n = 0;
        for (size_t p = 0; p + 2 < a.size() && p + 2 < b.size(); p += 3) n += memcmp(&a[p], &b[p], 3) != 0;
        return n;
    }
    // Moves the clock 10 ms at a time until frame i shows: the ms it took,
    // -1 when it did not come within the limit.
    int Until(YAnimationWindow &aw, int i, int limit) {
        for (int t = 0; t <= limit; t += 10) {
            if (Off(aw, i) == 0) return t;
            YxTestAdvanceClock(10);
        }
        return -1;
    }
    std::vector<uint8_t> Shown(YAnimationWindow &aw) {
        YxTestPump();
        std::vector<uint8_t> px(size_t(kW) * kH * 3);
        EXPECT_TRUE(YxTestReadWindow(aw.GetAnimationWindow(), 0, 0, kW, kH, px.data()));
        return px;
    }
    // A window of the animation's size showing the file.
    void Open(YAnimationWindow &aw, const std::string &file, int bits = 24) {
        ASSERT_NE(aw.CreateWnd(parent, 21, WS_VISIBLE, 0, 0, kW, kH), nullptr);
        std::string name = file;
        ASSERT_EQ(aw.Load(name.data(), bits, ORDER_BGR, 0, nullptr), 1);
        YxTestPump();
    }
    HWND parent = nullptr;
    std::string m_dir;
};

// Timer playback on the virtual clock: each tick shows the next frame as
// ImageMagick composes it, and the ticks wait for the frames' delays, at
// least 10 ms and at most 32767 ms a tick; the events and parent messages
// come in the order of the playback.
TEST_F(AnimWnd, TimerPlaybackShowsTheCoalescedFramesOnTheirDelays) {
    const std::string file = Animation();
    Logged aw;
    Open(aw, file);
    ASSERT_EQ(aw.GetCount(), 4u);
    ASSERT_EQ(aw.IsValidAnimation(), 1);
    EXPECT_EQ(aw.GetAnimationWidth() * 1000 + aw.GetAnimationHeight(), kW * 1000 + kH);
    EXPECT_EQ(aw.GetDelay(1), 0);
    EXPECT_EQ(aw.GetDelay(2), 40000);
    EXPECT_EQ(aw.GetDisposalMethod(1), 2);
    EXPECT_EQ(aw.GetDisposalMethod(2), 3);
    UINT transparent = 0;
    EXPECT_EQ(aw.IsTransparencyEnabled(&transparent, nullptr, 2), 1);
    EXPECT_EQ(transparent, 1u);
    EXPECT_EQ(Off(aw, 0), 0); // the first frame as loaded
    aw.EnableAnimateEvent(1);
    g_notes.clear();
    ASSERT_EQ(aw.PlayAnimation(), 1);
    EXPECT_EQ(aw.IsPlaying(), 1);
    EXPECT_EQ(aw.SetDelay(5, 0), -1037);
    EXPECT_EQ(aw.PlayAnimation(), -1036);
    struct Step {
        int after; // ms since the last frame
        int frame;
    };
    // the first tick comes at the least interval; frame 0 waits 200 ms,
    // frame 1 (delay 0) the least tick of 10 ms, frame 2's 40 s take two
    // ticks (32767 ms, then the rest)
    const Step steps[] = {{10, 0}, {200, 1}, {10, 2}, {40000, 3}};
    int shown = -1;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.frame);
        if (s.after > 32767) {
            YxTestAdvanceClock(32767);
            YxTestPump();
            EXPECT_EQ(aw.GetRemainingDelay(), s.after - 32767);
        }
        YxTestAdvanceClock(DWORD(s.after > 32767 ? s.after - 32767 - 1 : s.after - 1));
        if (shown >= 0) EXPECT_EQ(Off(aw, shown), 0);
        else EXPECT_NE(Off(aw, 0), 0);
        YxTestAdvanceClock(1);
        EXPECT_EQ(Off(aw, s.frame), 0);
        shown = s.frame;
    }
    // the end: without looping the window shows the first frame again
    YxTestAdvanceClock(300);
    YxTestPump();
    EXPECT_EQ(aw.IsPlaying(), 0);
    EXPECT_EQ(Off(aw, 0), 0);
    EXPECT_EQ(aw.GetShownFrame(), 0);
    ASSERT_FALSE(aw.events.empty());
    EXPECT_EQ(aw.events.front(), (std::pair<int, int>{5, 0}));
    EXPECT_EQ(aw.events.back(), (std::pair<int, int>{6, 0}));
    // each frame rendered (state 4, event 11) once, in order
    EXPECT_EQ(Only(aw.events, {11}),
              (std::vector<std::pair<int, int>>{{11, 0}, {11, 1}, {11, 2}, {11, 3}}));
    for (const auto &e : aw.events) EXPECT_TRUE(e.first >= 5 && e.first <= 16) << e.first;
    // the parent heard the same, as AWN_ANIMATE
    ASSERT_EQ(g_notes.size(), aw.events.size());
    for (size_t i = 0; i < g_notes.size(); ++i) {
        EXPECT_EQ(g_notes[i].code, UINT(AWN_ANIMATE));
        EXPECT_EQ(g_notes[i].event, aw.events[i].first);
        EXPECT_EQ(g_notes[i].object, static_cast<void *>(&aw));
    }
    EXPECT_EQ(aw.SetDelay(5, 0), 1);
}

// StopAnimation ends the playback at the next tick, on the frame reached.
TEST_F(AnimWnd, StopShowsTheFrameItStoppedAt) {
    const std::string file = Animation();
    Logged aw;
    Open(aw, file);
    aw.EnableAnimateEvent(1);
    ASSERT_EQ(aw.PlayAnimation(), 1);
    YxTestAdvanceClock(10);
    YxTestPump();
    YxTestAdvanceClock(200);
    YxTestPump();
    YxTestAdvanceClock(10);
    EXPECT_EQ(Off(aw, 2), 0);
    EXPECT_EQ(aw.StopAnimation(), 1);
    EXPECT_EQ(aw.IsPlaying(), 1);
    YxTestAdvanceClock(32767);
    YxTestPump();
    EXPECT_EQ(aw.IsPlaying(), 0);
    EXPECT_EQ(aw.events.back(), (std::pair<int, int>{6, 2}));
    EXPECT_EQ(aw.GetShownFrame(), 2);
    EXPECT_EQ(aw.GetCurrentIndex(), 2u);
    // the frame itself, not the composition
    EXPECT_EQ(aw.GetDelay(2), 40000);
}

// The moves: events 0-4 to the hook only when the move succeeds, the
// parent's message after every call.
TEST_F(AnimWnd, MovesTellTheParentAlways) {
    const std::string file = Animation();
    Logged aw;
    Open(aw, file);
    aw.EnableAnimateEvent(1);
    g_notes.clear();
    struct Case {
        const char *name;
        int (*move)(YAnimationWindow &);
        int status;
        UINT message;
        int event, index;
        UINT current;
    };
    const Case cases[] = {
        {"last", [](YAnimationWindow &w) { return w.MoveLastFrame(); }, 1, AWN_LASTFRAME, 1, 3, 3},
        {"next on the last", [](YAnimationWindow &w) { return w.MoveNextFrame(); }, -13, AWN_NEXTFRAME, 2, 4, 3},
        {"previous", [](YAnimationWindow &w) { return w.MovePreviousFrame(); }, 1, AWN_PREVIOUSFRAME, 3, 2, 2},
        {"to 1", [](YAnimationWindow &w) { return w.MoveToFrame(1); }, 1, AWN_MOVETOFRAME, 4, 1, 1},
        {"to 9", [](YAnimationWindow &w) { return w.MoveToFrame(9); }, -13, AWN_MOVETOFRAME, 4, 9, 1},
        {"first", [](YAnimationWindow &w) { return w.MoveFirstFrame(); }, 1, AWN_FIRSTFRAME, 0, 0, 0},
        {"previous on the first", [](YAnimationWindow &w) { return w.MovePreviousFrame(); }, -13, AWN_PREVIOUSFRAME, 3,
         -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_notes.clear();
        aw.events.clear();
        EXPECT_EQ(c.move(aw), c.status);
        ASSERT_EQ(g_notes.size(), 1u);
        EXPECT_EQ(g_notes[0].code, c.message);
        EXPECT_EQ(g_notes[0].event, c.event);
        EXPECT_EQ(g_notes[0].index, c.index);
        EXPECT_EQ(aw.events.size(), c.status == 1 ? 1u : 0u);
        EXPECT_EQ(aw.GetCurrentIndex(), c.current);
        EXPECT_EQ(aw.GetShownFrame(), int(c.current));
    }
    EXPECT_EQ(aw.IsFirstFrame(), 1);
    EXPECT_EQ(aw.IsNextFrameAvailable(), 1);
    EXPECT_EQ(aw.IsPreviousFrameAvailable(), 0);
}

// Refusals and edge cases of the frame list and its settings.
TEST_F(AnimWnd, FrameSettingsAndRefusals) {
    Logged aw;
    ASSERT_NE(aw.CreateWnd(parent, 22, WS_VISIBLE, 0, 0, kW, kH), nullptr);
    // an empty window
    EXPECT_EQ(aw.SetDelay(-1, 0), -13);
    EXPECT_EQ(aw.SetDelay(100, 0xFFFFFFFFu), -1053);
    const UINT depth0 = YBase::SetErrorListDepth(32);
    YBase::ClearErrorList();
    EXPECT_EQ(aw.SetDisposalMethod(4, 0), -13);
    EXPECT_EQ(YBase::GetErrorsNumber(), 0u);
    EXPECT_EQ(aw.SetDelay(-1, 0), -13);
    EXPECT_EQ(YBase::GetErrorsNumber(), 1u);
    YBase::SetErrorListDepth(depth0);
    EXPECT_EQ(aw.PlayAnimation(), -1053);
    EXPECT_EQ(aw.Save(), -1053);
    EXPECT_EQ(aw.ColorResItems(8, 0, nullptr, nullptr, 0), -1016);
    EXPECT_EQ(aw.GetPosition(nullptr, nullptr, 0), -13);

    // frames built by the caller; one frame is no animation
    auto frame = [&](COLORREF c) {
        auto b = std::make_unique<YBitmapBase>();
        EXPECT_EQ(b->Create(kW, kH, 24, ORDER_BGR, nullptr, 0, 1, nullptr, 0), 1);
        b->Fill(c);
        return b;
    };
    YBitmapList list;
    ASSERT_EQ(list.Create(), 1);
    auto f0 = frame(0x0000FF), f1 = frame(0x00FF00), f2 = frame(0xFF0000);
    ASSERT_EQ(list.InsertItem(f0.get(), 0), 1);
    aw.EnableAutoAnimate(1);
    const UINT depth = YBase::SetErrorListDepth(32);
    YBase::ClearErrorList();
    EXPECT_EQ(aw.SetBitmapList(&list, nullptr, 24, ORDER_BGR), 1);
    EXPECT_EQ(aw.IsPlaying(), 0);
    bool refused = false;
    for (UINT i = 0; i < YBase::GetErrorsNumber(); ++i) refused = refused || YBase::GetErrorFromList(i) == -1054;
    EXPECT_TRUE(refused);
    YBase::SetErrorListDepth(depth);
    EXPECT_EQ(aw.GetCount(), 1u);
    EXPECT_EQ(aw.InsertFrame(f1.get(), 1), 1);
    EXPECT_EQ(aw.InsertFrame(f2.get(), 2), 1);
    EXPECT_EQ(aw.InsertFrame(nullptr, 0), -1055);
    EXPECT_EQ(aw.GetCount(), 3u);
    EXPECT_EQ(aw.IsValidAnimation(), 1);
    {
        Logged auto2;
        ASSERT_NE(auto2.CreateWnd(parent, 25, WS_VISIBLE, 40, 0, kW, kH), nullptr);
        auto2.EnableAutoAnimate(1);
        YBitmapList two;
        ASSERT_EQ(two.Create(), 1);
        auto h0 = frame(0x111111), h1 = frame(0x222222);
        ASSERT_EQ(two.InsertItem(h0.get(), 0), 1);
        ASSERT_EQ(two.InsertItem(h1.get(), 1), 1);
        EXPECT_EQ(auto2.SetBitmapList(&two, nullptr, 24, ORDER_BGR), 1);
        EXPECT_EQ(auto2.IsPlaying(), 1);
    }
    aw.EnableAutoAnimate(0);

    // every frame at once, then one
    EXPECT_EQ(aw.SetDelay(70, 0xFFFFFFFFu), 1);
    EXPECT_EQ(aw.SetDelay(20, 1), 1);
    EXPECT_EQ(aw.SetDisposalMethod(2, 0xFFFFFFFFu), 1);
    EXPECT_EQ(aw.SetPosition(1, 2, 2), 1);
    EXPECT_EQ(aw.EnableTransparency(1, 0x00FF00, 1), 1);
    EXPECT_EQ(aw.WaitForUserInput(1, 2), 1);
    EXPECT_EQ((std::vector<int>{aw.GetDelay(0), aw.GetDelay(1), aw.GetDelay(2)}), (std::vector<int>{70, 20, 70}));
    EXPECT_EQ(aw.GetDisposalMethod(1), 2);
    int left = 0, top = 0;
    EXPECT_EQ(aw.GetPosition(&left, &top, 2), 1);
    EXPECT_EQ(left * 10 + top, 12);
    UINT on = 0;
    COLORREF colour = 0;
    EXPECT_EQ(aw.IsTransparencyEnabled(&on, &colour, 1), 1);
    EXPECT_EQ(on, 1u);
    EXPECT_EQ(colour, COLORREF(0x00FF00));
    EXPECT_EQ(aw.IsWaitingForUserInput(2), 1);
    EXPECT_EQ(aw.IsWaitingForUserInput(1), 0);
    EXPECT_EQ(aw.GetDelay(0xFFFFFFFFu), 0);
    EXPECT_EQ(aw.IsWaitingForUserInput(0xFFFFFFFFu), -13);
    EXPECT_EQ(aw.GetDelay(7), 0);

    // the shown frame's settings are the list's: moving away and back
    EXPECT_EQ(aw.GetShownFrame(), 0);
    EXPECT_EQ(aw.Move(2, 0), 1);
    EXPECT_EQ(aw.Move(0, 0), 1);
    EXPECT_EQ(aw.GetDelay(0), 70);
    EXPECT_EQ(aw.GetDisposalMethod(0), 2);

    // removing the shown frame shows the one before (or the next)
    YBitmapBase removed;
    EXPECT_EQ(aw.RemoveFrame(5, &removed), -13);
    EXPECT_EQ(aw.RemoveFrame(0, &removed), 1);
    EXPECT_EQ(removed.IsAllocated(), 1u);
    EXPECT_EQ(aw.GetCount(), 2u);
    EXPECT_EQ(aw.GetDelay(0), 20);
    EXPECT_EQ(aw.GetShownFrame(), int(aw.GetCurrentIndex()));

    // the list handed back instead of destroyed
    YBitmapList other;
    ASSERT_EQ(other.Create(), 1);
    auto g0 = frame(0x101010), g1 = frame(0x202020);
    ASSERT_EQ(other.InsertItem(g0.get(), 0), 1);
    ASSERT_EQ(other.InsertItem(g1.get(), 1), 1);
    YBitmapList *old = nullptr;
    EXPECT_EQ(aw.SetBitmapList(&other, &old, 24, ORDER_BGR), 1);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->GetItemsCount(), 2u);
    EXPECT_EQ(aw.GetCount(), 2u);
    EXPECT_EQ(aw.GetShownFrame(), 0);
    delete old;
    EXPECT_EQ(aw.GetDelay(1), 0);
}

// A one-page file shows as a still image: the list goes, no frame is
// shown and the frame calls have nothing to lend.
TEST_F(AnimWnd, StillImageReplacesTheFrames) {
    const std::string file = Animation();
    Logged aw;
    Open(aw, file);
    Run("convert -size 24x16 xc:'#336699' '" + Path("still.gif") + "'");
    std::string still = Path("still.gif");
    ASSERT_EQ(aw.Load(still.data(), 24, ORDER_BGR, 0, nullptr), 1);
    EXPECT_EQ(aw.GetShownFrame(), -1);
    EXPECT_EQ(aw.GetCount(), 0u);
    EXPECT_EQ(aw.GetDelay(0), 0);
    EXPECT_EQ(aw.IsValidAnimation(), 0);
    EXPECT_EQ(aw.PlayAnimation(), -1053);
    const std::vector<uint8_t> px = Shown(aw);
    EXPECT_EQ(px[0] << 16 | px[1] << 8 | px[2], 0x336699);
    // a page beyond the frames shows the first, page 3 the third
    std::string name = file;
    ASSERT_EQ(aw.Load(name.data(), 24, ORDER_BGR, 9, nullptr), 1);
    EXPECT_EQ(aw.GetShownFrame(), 0);
    ASSERT_EQ(aw.Load(name.data(), 24, ORDER_BGR, 3, nullptr), 1);
    EXPECT_EQ(aw.GetShownFrame(), 2);
}

// Save writes the list as a GIF whose frames, delays, disposals and loop
// gifsicle reads as set.
TEST_F(AnimWnd, SaveGivesTheSettingsToGifsicle) {
    const std::string file = Animation();
    Logged aw;
    Open(aw, file, 8);
    ASSERT_EQ(aw.SetDelay(50, 0), 1);
    ASSERT_EQ(aw.SetDelay(120, 1), 1);
    ASSERT_EQ(aw.SetDisposalMethod(1, 0), 1);
    const std::string out = Path("saved.gif");
    aw.SetFileName(out.c_str());
    ASSERT_EQ(aw.Save(), 1);
    const std::string info = Run("gifsicle --info '" + out + "'");
    EXPECT_NE(info.find("4 images"), std::string::npos) << info;
    EXPECT_NE(info.find("delay 0.05s"), std::string::npos) << info;
    EXPECT_NE(info.find("delay 0.12s"), std::string::npos) << info;
    EXPECT_NE(info.find("disposal asis"), std::string::npos) << info;
    EXPECT_NE(info.find("disposal previous"), std::string::npos) << info;
    EXPECT_NE(info.find("logical screen 24x16"), std::string::npos) << info;
    // read back: the same frames as ImageMagick composes them
    Logged back;
    ASSERT_NE(back.CreateWnd(parent, 23, WS_VISIBLE, 0, 30, kW, kH), nullptr);
    std::string name = out;
    ASSERT_EQ(back.Load(name.data(), 8, ORDER_BGR, 0, nullptr), 1);
    EXPECT_EQ(back.GetCount(), 4u);
    EXPECT_EQ(back.GetDelay(1), 120);
    EXPECT_EQ(back.GetDisposalMethod(2), 3);
}

// A failing playback start leaves nothing raised: the frame is shown again
// and a later start plays.
int FailCreate(HPLAYBACK *, struct_YORL_Bitmap *, HBITMAPLIST) { return -7; }

TEST_F(AnimWnd, FailedPlaybackStartCanBeRetried) {
    const std::string file = Animation();
    Logged aw;
    Open(aw, file);
    ASSERT_EQ(aw.MoveToFrame(1), 1);
    const std::vector<uint8_t> before = Shown(aw);
    const auto kept = _pY_CreatePlayback;
    _pY_CreatePlayback = &FailCreate;
    EXPECT_EQ(aw.PlayAnimation(), -7);
    _pY_CreatePlayback = kept;
    EXPECT_EQ(aw.IsPlaying(), 0);
    EXPECT_EQ(aw.GetShownFrame(), 1);
    EXPECT_EQ(aw.GetDelay(1), 0);
    EXPECT_EQ(Shown(aw), before);
    EXPECT_EQ(aw.PlayAnimation(), 1);
    EXPECT_EQ(aw.StopAnimation(), 1);
    YxTestAdvanceClock(10);
    YxTestPump();
    EXPECT_EQ(aw.IsPlaying(), 0);
}

// Playback while loading: the whole playback runs inside Load, one per
// process; a second window asking meanwhile is refused.
TEST_F(AnimWnd, PlayWhileLoadRunsInsideTheLoadOnePerProcess) {
    const std::string file = Animation();
    const std::string quick = Path("quick.gif");
    Run("gifsicle -d 0 '" + file + "' '#0-3' -o '" + quick + "'");
    Logged other;
    Open(other, file);
    Logged aw;
    ASSERT_NE(aw.CreateWnd(parent, 24, WS_VISIBLE, 30, 0, kW, kH), nullptr);
    aw.EnablePlayWhileLoad(1);
    aw.EnableAnimateEvent(1);
    int secondAnswer = 0;
    aw.during = [&](int event) {
        if (event == 11 && !secondAnswer) secondAnswer = other.PlayWhileLoad();
    };
    // time moves on by itself: every clock reading is 5 ms later
    YxTestSetClockStep(5);
    std::string name = quick;
    EXPECT_EQ(aw.Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
    YxTestSetClockStep(0);
    EXPECT_EQ(secondAnswer, -1058);
    EXPECT_EQ(aw.IsPlaying(), 0);
    EXPECT_EQ(aw.Mode(), 1);
    EXPECT_EQ(aw.events.front(), (std::pair<int, int>{5, 0}));
    EXPECT_EQ(aw.events.back().first, 6);
    std::vector<int> rendered;
    for (const auto &e : Only(aw.events, {11})) rendered.push_back(e.second);
    EXPECT_EQ(rendered, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(aw.GetCount(), 4u);
    EXPECT_EQ(aw.GetDisposalMethod(2), 3);
    EXPECT_EQ(Off(aw, 0), 0);
    // and again, now that the first is done
    EXPECT_EQ(other.IsPlaying(), 0);
}

// Looping: at the end the parent hears event 17 (the hook does not) and the
// frames come round again; a frame that waits for input holds the playback
// until CancelWait.
TEST_F(AnimWnd, LoopAndWaitForInput) {
    const std::string file = Animation();
    Logged aw;
    Open(aw, file);
    ASSERT_EQ(aw.SetDelay(20, 0xFFFFFFFFu), 1);
    // without a delay the wait has no end of its own
    ASSERT_EQ(aw.SetDelay(0, 1), 1);
    ASSERT_EQ(aw.WaitForUserInput(1, 1), 1);
    aw.EnableAutoLoop(1);
    EXPECT_EQ(aw.EnableLoop(0), 0u);
    EXPECT_EQ(aw.IsLoopEnabled(), 1u); // auto loop keeps it on
    aw.EnableAnimateEvent(1);
    g_notes.clear();
    ASSERT_EQ(aw.PlayAnimation(), 1);
    EXPECT_EQ(aw.EnableAutoLoop(0), 0u); // refused while playing
    YxTestAdvanceClock(10);
    YxTestPump();
    YxTestAdvanceClock(20);
    EXPECT_EQ(Off(aw, 1), 0);
    // frame 1 waits for input however long the clock runs
    YxTestAdvanceClock(30000);
    YxTestPump();
    EXPECT_EQ(Off(aw, 1), 0);
    // a dropped file waits for the playback's end
    std::string dropped = file;
    EXPECT_EQ(aw.OnFileDropped(dropped.data(), 0, 1), 0);
    EXPECT_EQ(aw.IsPlaying(), 1);
    EXPECT_EQ(aw.CancelWait(), 1);
    EXPECT_GE(Until(aw, 2, 200), 0);
    // frame 2's 40 s, then frame 3, then round again to frame 0
    EXPECT_GE(Until(aw, 3, 41000), 0);
    EXPECT_GE(Until(aw, 0, 500), 0);
    EXPECT_EQ(aw.IsPlaying(), 1);
    int seventeen = 0;
    for (const Note &n : g_notes) seventeen += n.code == UINT(AWN_ANIMATE) && n.event == 17;
    EXPECT_EQ(seventeen, 1);
    EXPECT_TRUE(Only(aw.events, {17}).empty());
    EXPECT_GE(Only(aw.events, {11}).size(), 5u); // frames 0-3, then 0 again
    EXPECT_EQ(aw.StopAnimation(), 1);
    YxTestAdvanceClock(40000);
    YxTestPump();
    EXPECT_EQ(aw.IsPlaying(), 0);
    EXPECT_EQ(aw.CancelWait(), -1017);
}

// The blocking loop for callers that drive a playback themselves, and the
// message pump that gives a WM_QUIT back to the thread.
TEST_F(AnimWnd, BlockingPlayProcessingAndDoEvents) {
    const std::string file = Animation();
    Logged aw;
    Open(aw, file);
    ASSERT_EQ(aw.SetDelay(20, 0xFFFFFFFFu), 1);
    EXPECT_EQ(aw.PlayProcessing(aw.GetAnimationWindow(), 0), -1017); // no playback yet
    ASSERT_EQ(aw.PreProcessing(), 1);
    EXPECT_EQ(aw.PreProcessing(), -1036);
    YxTestSetClockStep(1);
    EXPECT_EQ(aw.PlayProcessing(aw.GetAnimationWindow(), 0), 1);
    YxTestSetClockStep(0);
    EXPECT_EQ(Only(aw.events, {11}).size(), 0u); // the hook is off
    EXPECT_EQ(aw.IsPlaying(), 1);
    EXPECT_EQ(aw.PostProcessing(), 1);
    EXPECT_EQ(aw.IsPlaying(), 0);
    EXPECT_EQ(aw.GetShownFrame(), 0);
    // WM_QUIT ends the pump and stays for the thread's own loop
    UINT key = 7;
    PostQuitMessage(3);
    EXPECT_EQ(aw.DoEvents(&key, VK_ESCAPE), 1);
    EXPECT_EQ(key, 0u);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    PostMessageA(aw.GetAnimationWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(aw.GetAnimationWindow(), WM_USER + 77, 0, 0);
    EXPECT_EQ(aw.DoEvents(&key, VK_ESCAPE), 0);
    EXPECT_EQ(key, 1u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)); // the pump stopped at the key
    EXPECT_EQ(msg.message, UINT(WM_USER + 77));
}

// Colour resolution of every frame: the animation's bits follow and the
// frames keep their settings.
TEST_F(AnimWnd, ColorResItemsConvertsEveryFrame) {
    const std::string file = Animation();
    Logged aw;
    Open(aw, file);
    ASSERT_EQ(aw.MoveToFrame(2), 1);
    EXPECT_EQ(aw.GetAnimationBitsPerPixel(), 24);
    ASSERT_EQ(aw.ColorResItems(8, 0, nullptr, nullptr, 0), 1);
    EXPECT_EQ(aw.GetAnimationBitsPerPixel(), 8);
    EXPECT_EQ(aw.GetShownFrame(), 2);
    EXPECT_EQ(aw.GetHandle()->nBitsPerPixel, 8);
    EXPECT_EQ(aw.GetDelay(2), 40000);
    for (UINT i = 0; i < aw.GetCount(); ++i) {
        YBitmapBase frame;
        if (int(i) == aw.GetShownFrame()) continue;
        ASSERT_EQ(aw.GetAt(i, &frame, 0), 1);
        EXPECT_EQ(frame.GetHandle()->nBitsPerPixel, 8) << i;
        ASSERT_EQ(aw.SetAt(i, &frame, 0), 1);
    }
}

// An AVI file (read through the AVIFile stand-in) plays as its frames, a
// frame a tick of the frame rate.
TEST_F(AnimWnd, AviFramesPlayByTheTimer) {
    const std::string d = "'" + m_dir + "/";
    Run("ffmpeg -v error -f lavfi -i testsrc2=size=24x16:rate=10 -frames:v 4 -c:v rawvideo -pix_fmt bgr24 " + d +
        "v.avi'");
    Run("ffmpeg -v error -i " + d + "v.avi' -pix_fmt rgb24 " + d + "frame%d.ppm'");
    // ffmpeg counts from 1
    for (int i = 0; i < 4; ++i)
        Run("mv " + d + "frame" + std::to_string(i + 1) + ".ppm' " + d + "frame" + std::to_string(i) + ".ppm'");
    Logged aw;
    Open(aw, Path("v.avi"));
    ASSERT_EQ(aw.GetCount(), 4u);
    EXPECT_EQ(aw.IsValidAnimation(), 1);
    EXPECT_EQ(aw.GetDelay(1), 100);
    EXPECT_EQ(Off(aw, 0), 0);
    ASSERT_EQ(aw.PlayAnimation(), 1);
    YxTestAdvanceClock(10);
    EXPECT_EQ(Off(aw, 0), 0);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        YxTestAdvanceClock(99);
        EXPECT_EQ(Off(aw, i - 1), 0);
        YxTestAdvanceClock(1);
        EXPECT_EQ(Off(aw, i), 0);
    }
}

// The bitmap window's 176 slots, then the eight of the class.
TEST(AnimationWindowClass, VirtualSlotsInOrder) {
    using A = YAnimationWindow;
    EXPECT_EQ(Slot(&A::Dialog), 1u);
    EXPECT_EQ(Slot(&A::BarCode), 16u);
    EXPECT_EQ(Slot(&A::StartChanging), 24u);
    EXPECT_EQ(Slot(&A::EndChanging), 25u);
    EXPECT_EQ(Slot(static_cast<int (A::*)(int, int, _LOADFILEOPTION *, struct_file_information *)>(&A::Load)), 94u);
    EXPECT_EQ(Slot(static_cast<int (A::*)(int, int, int, struct_file_information *)>(&A::Load)), 95u);
    EXPECT_EQ(Slot(static_cast<int (A::*)(char *, int, int, _LOADFILEOPTION *, struct_file_information *)>(&A::Load)),
              96u);
    EXPECT_EQ(Slot(static_cast<int (A::*)(char *, int, int, int, struct_file_information *)>(&A::Load)), 97u);
    EXPECT_EQ(Slot(&A::MsgProcCallBack), 162u);
    EXPECT_EQ(Slot(&A::OnFileDropped), 163u);
    EXPECT_EQ(Slot(&YBitmapWindow::SetMagGlassOptions), 175u);
    EXPECT_EQ(Slot(&A::PlayWhileLoad), 176u);
    EXPECT_EQ(Slot(&A::MoveFirstFrame), 177u);
    EXPECT_EQ(Slot(&A::MoveLastFrame), 178u);
    EXPECT_EQ(Slot(&A::MovePreviousFrame), 179u);
    EXPECT_EQ(Slot(&A::MoveNextFrame), 180u);
    EXPECT_EQ(Slot(&A::MoveToFrame), 181u);
    EXPECT_EQ(Slot(&A::Save), 182u);
    EXPECT_EQ(Slot(&A::AnimateEvent), 183u);
}

} // namespace

namespace colorresdialog {

// The colour-resolution dialog's depth list.
constexpr int kDepthList = 22103;

// Chooses the depth named in the dialog and confirms it; what the depth
// list showed first is kept.
struct ChooseDepth {
    explicit ChooseDepth(const char *name, bool confirm = true) : depth(name), ok(confirm) {
        YxTestSetDialogScript(&Run, this);
    }
    ~ChooseDepth() { YxTestSetDialogScript(nullptr, nullptr); }
    ChooseDepth(const ChooseDepth &) = delete;
    ChooseDepth &operator=(const ChooseDepth &) = delete;
    static BOOL Run(HWND d, void *ctx) {
        auto *self = static_cast<ChooseDepth *>(ctx);
        if (self->done) return FALSE;
        self->done = true;
        char text[64] = "";
        const LRESULT sel = SendDlgItemMessageA(d, kDepthList, CB_GETCURSEL, 0, 0);
        SendDlgItemMessageA(d, kDepthList, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(text));
        self->shown = text;
        const LRESULT at = SendDlgItemMessageA(d, kDepthList, CB_FINDSTRINGEXACT, WPARAM(-1),
                                               reinterpret_cast<LPARAM>(self->depth));
        if (at >= 0) YxTestDlgChoose(d, kDepthList, int(at), FALSE);
        if (self->ok) YxTestDlgClick(d, IDOK);
        return TRUE;
    }
    const char *depth;
    bool ok, done = false;
    std::string shown;
};

// The frames' depth chosen in the dialog: it opens at the animation's own
// depth, a confirmed choice converts every frame, a cancelled one none, and
// the dialog object's own settings come back after the call.
TEST_F(AnimWnd, DoModalColorResItemsConvertsWhatTheDialogChose) {
    constexpr unsigned long kMore = YL_DIALOGS | YL_IMGPROC;
    ASSERT_EQ(YBase::LoadLibraries(kMore) & kMore, kMore);
    const std::string file = Animation();
    {
        Logged aw;
        Open(aw, file);
        auto *dialog = dynamic_cast<YDialog *>(aw.Dialog());
        ASSERT_NE(dialog, nullptr);
        dialog->EnablePreview(1);
        dialog->EnableAutoProcess(1);
        auto depths = [&] {
            std::vector<int> out;
            for (UINT i = 0; i < aw.GetCount(); ++i) {
                YBitmapBase frame;
                if (int(i) == aw.GetShownFrame()) {
                    out.push_back(aw.GetHandle()->nBitsPerPixel);
                    continue;
                }
                EXPECT_EQ(aw.GetAt(i, &frame, 0), 1);
                out.push_back(frame.GetHandle()->nBitsPerPixel);
                EXPECT_EQ(aw.SetAt(i, &frame, 0), 1);
            }
            return out;
        };
        {
            ChooseDepth cancel("8-bit", false);
            EXPECT_EQ(aw.DoModalColorResItems(parent), YX_ERR_DLG_CANCELLED);
            EXPECT_EQ(cancel.shown, "24-bit");
        }
        EXPECT_EQ(depths(), (std::vector<int>{24, 24, 24, 24}));
        {
            ChooseDepth eight("8-bit");
            EXPECT_EQ(aw.DoModalColorResItems(parent), 1);
            EXPECT_EQ(eight.shown, "24-bit");
        }
        EXPECT_EQ(aw.GetAnimationBitsPerPixel(), 8);
        EXPECT_EQ(depths(), (std::vector<int>{8, 8, 8, 8}));
        EXPECT_EQ(dialog->IsPreviewEnabled(), 1u);
        EXPECT_EQ(dialog->IsAutoProcessEnabled(), 1u);
        // the next time it opens at the new depth
        {
            ChooseDepth look("8-bit", false);
            aw.DoModalColorResItems(parent);
            EXPECT_EQ(look.shown, "8-bit");
        }
    }
    {
        // a window without frames: the dialog's choice has nothing to convert
        Logged empty;
        ASSERT_NE(empty.CreateWnd(parent, 22, WS_VISIBLE, 0, 0, kW, kH), nullptr);
        ChooseDepth eight("8-bit");
        EXPECT_EQ(empty.DoModalColorResItems(parent), -1016);
    }
    YBase::UnloadLibraries(kMore);
}

} // namespace colorresdialog
