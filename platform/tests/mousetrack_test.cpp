// Mouse tracking: TrackMouseEvent's WM_MOUSELEAVE as injected pointer moves
// reach the windows, its cancel and query, and the calls it refuses.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::vector<HWND> g_leaves; // the windows told, in order

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_MOUSELEAVE) {
        g_leaves.push_back(h);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

class MouseTrack : public testing::Test {
protected:
    void SetUp() override {
        YxTestSetScreen(24, 640, 480, nullptr, 0);
        YxTestResetInput();
        g_leaves.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "YxTrackTest";
        ASSERT_NE(RegisterClassA(&wc), 0);
        // a framed window (client 100 x 80 at 104, 123) with a child at its
        // client's (50, 40), and a popup elsewhere
        frame = CreateWindowExA(0, "YxTrackTest", "f", WS_CAPTION | WS_VISIBLE, 100, 100, 106, 105, nullptr, nullptr,
                                nullptr, nullptr);
        child = CreateWindowExA(0, "YxTrackTest", "", WS_CHILD | WS_VISIBLE, 50, 40, 30, 20, frame, nullptr, nullptr,
                                nullptr);
        other = CreateWindowExA(0, "YxTrackTest", "", WS_POPUP | WS_VISIBLE, 300, 300, 50, 50, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_TRUE(frame && child && other);
        RECT c;
        GetClientRect(frame, &c);
        ASSERT_EQ(c.right, 100);
        ASSERT_EQ(c.bottom, 80);
    }
    void TearDown() override {
        DestroyWindow(other);
        DestroyWindow(frame);
        UnregisterClassA("YxTrackTest", nullptr);
        YxTestResetInput();
    }
    static BOOL Track(HWND h, DWORD flags) {
        TRACKMOUSEEVENT e{sizeof e, flags, h, HOVER_DEFAULT};
        return TrackMouseEvent(&e);
    }
    static HWND Tracked() {
        TRACKMOUSEEVENT e{sizeof e, TME_QUERY, nullptr, 0};
        EXPECT_TRUE(TrackMouseEvent(&e));
        EXPECT_EQ(e.dwFlags, e.hwndTrack ? static_cast<DWORD>(TME_LEAVE) : 0u);
        return e.hwndTrack;
    }
    HWND frame = nullptr, child = nullptr, other = nullptr;
};

// From inside the frame's client area, each way out tells the frame once
// (the message is posted), and tracking ends with it; moves that stay
// inside tell nothing.
TEST_F(MouseTrack, EachWayOutPostsOneLeave) {
    struct Move {
        HWND *to;
        int x, y;     // the target's client coordinates
        bool leaves;  // the frame hears it left
    };
    const struct Case {
        const char *name;
        std::vector<Move> moves;
    } cases[] = {
        {"stays inside", {{&frame, 10, 10, false}, {&frame, 99, 79, false}}},
        {"onto its caption", {{&frame, 10, -5, true}}},
        {"onto a child", {{&child, 5, 5, true}}},
        {"onto another window", {{&other, 5, 5, true}}},
        {"out and back: once", {{&other, 5, 5, true}, {&frame, 10, 10, false}, {&other, 6, 6, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        YxTestMouse(frame, WM_MOUSEMOVE, 20, 20, 0);
        ASSERT_TRUE(Track(frame, TME_LEAVE));
        EXPECT_EQ(Tracked(), frame);
        g_leaves.clear();
        bool left = false;
        for (const Move &m : c.moves) {
            const size_t before = g_leaves.size();
            YxTestMouse(*m.to, WM_MOUSEMOVE, m.x, m.y, 0);
            EXPECT_EQ(g_leaves.size(), before) << "posted, not sent";
            YxTestPump();
            left = left || m.leaves;
            EXPECT_EQ(g_leaves.size(), left ? 1u : 0u);
        }
        if (left) EXPECT_EQ(g_leaves.front(), frame);
        EXPECT_EQ(Tracked(), left ? nullptr : frame);
        Track(frame, TME_LEAVE | TME_CANCEL);
    }
}

TEST_F(MouseTrack, OutsideAtOnceCancelCaptureAndDestroy) {
    // asked while the pointer is elsewhere: told at once
    YxTestMouse(other, WM_MOUSEMOVE, 5, 5, 0);
    ASSERT_TRUE(Track(frame, TME_LEAVE));
    YxTestPump();
    EXPECT_EQ(g_leaves, std::vector<HWND>{frame});
    EXPECT_EQ(Tracked(), nullptr);

    // cancelled: nothing comes
    g_leaves.clear();
    YxTestMouse(frame, WM_MOUSEMOVE, 20, 20, 0);
    ASSERT_TRUE(Track(frame, TME_LEAVE));
    ASSERT_TRUE(Track(frame, TME_LEAVE | TME_CANCEL));
    EXPECT_EQ(Tracked(), nullptr);
    YxTestMouse(other, WM_MOUSEMOVE, 5, 5, 0);
    YxTestPump();
    EXPECT_TRUE(g_leaves.empty());

    // one window per thread: tracking another replaces it
    YxTestMouse(frame, WM_MOUSEMOVE, 20, 20, 0);
    ASSERT_TRUE(Track(frame, TME_LEAVE));
    YxTestMouse(child, WM_MOUSEMOVE, 5, 5, 0);
    YxTestPump();
    ASSERT_TRUE(Track(child, TME_LEAVE));
    EXPECT_EQ(Tracked(), child);
    g_leaves.clear();
    YxTestMouse(frame, WM_MOUSEMOVE, 20, 20, 0);
    YxTestPump();
    EXPECT_EQ(g_leaves, std::vector<HWND>{child});

    // with the capture the pointer leaves by place: the message goes to
    // the frame, but outside its client area
    g_leaves.clear();
    ASSERT_TRUE(Track(frame, TME_LEAVE));
    SetCapture(frame);
    YxTestMouse(frame, WM_MOUSEMOVE, 30, 30, 0);
    YxTestPump();
    EXPECT_TRUE(g_leaves.empty());
    YxTestMouse(other, WM_MOUSEMOVE, 5, 5, 0);
    YxTestPump();
    EXPECT_EQ(g_leaves, std::vector<HWND>{frame});
    ReleaseCapture();

    // a tracked window that goes is forgotten, and told nothing
    HWND gone = CreateWindowExA(0, "YxTrackTest", "", WS_POPUP | WS_VISIBLE, 400, 10, 40, 40, nullptr, nullptr, nullptr,
                                nullptr);
    YxTestMouse(gone, WM_MOUSEMOVE, 5, 5, 0);
    ASSERT_TRUE(Track(gone, TME_LEAVE));
    DestroyWindow(gone);
    EXPECT_EQ(Tracked(), nullptr);
    g_leaves.clear();
    YxTestMouse(other, WM_MOUSEMOVE, 5, 5, 0);
    YxTestPump();
    EXPECT_TRUE(g_leaves.empty());
}

TEST_F(MouseTrack, RefusedCalls) {
    const struct Case {
        const char *name;
        DWORD size, flags;
        bool ownWindow;
        DWORD error;
    } cases[] = {
        {"record too small", sizeof(TRACKMOUSEEVENT) - 4, TME_LEAVE, true, ERROR_INVALID_PARAMETER},
        {"hover", sizeof(TRACKMOUSEEVENT), TME_HOVER, true, ERROR_INVALID_FLAGS},
        {"non-client", sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, true, ERROR_INVALID_FLAGS},
        {"unknown flag", sizeof(TRACKMOUSEEVENT), TME_LEAVE | 0x100, true, ERROR_INVALID_FLAGS},
        {"no window", sizeof(TRACKMOUSEEVENT), TME_LEAVE, false, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case &c : cases) {
        TRACKMOUSEEVENT e{c.size, c.flags, c.ownWindow ? frame : reinterpret_cast<HWND>(uintptr_t{0x1234}), 0};
        SetLastError(0);
        EXPECT_FALSE(TrackMouseEvent(&e)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_FALSE(TrackMouseEvent(nullptr));
    // a window of another thread (alive while it is asked for)
    std::atomic<HWND> theirs{nullptr};
    std::atomic<bool> asked{false};
    std::thread t([&] {
        HWND h = CreateWindowExA(0, "YxTrackTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        theirs = h;
        while (!asked) std::this_thread::yield();
        DestroyWindow(h);
    });
    while (!theirs) std::this_thread::yield();
    EXPECT_TRUE(IsWindow(theirs.load()));
    SetLastError(0);
    EXPECT_FALSE(Track(theirs, TME_LEAVE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    asked = true;
    t.join();
    EXPECT_EQ(Tracked(), nullptr);
}

} // namespace
