#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::vector<UINT> g_dispatched;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= WM_USER) {
        g_dispatched.push_back(m);
        return static_cast<LRESULT>(m - WM_USER + 100);
    }
    return DefWindowProcA(h, m, w, l);
}

class Messages : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "YxTestQueue";
        ASSERT_NE(RegisterClassA(&wc), 0);
        a_ = CreateWindowExA(0, "YxTestQueue", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        b_ = CreateWindowExA(0, "YxTestQueue", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(a_, nullptr);
        g_dispatched.clear();
    }
    void TearDown() override {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        DestroyWindow(a_);
        DestroyWindow(b_);
        EXPECT_TRUE(UnregisterClassA("YxTestQueue", nullptr));
    }
    HWND a_ = nullptr, b_ = nullptr;
};

TEST_F(Messages, PeekFiltersAndOrder) {
    ASSERT_TRUE(PostMessageA(a_, WM_USER + 1, 11, 12));
    ASSERT_TRUE(PostMessageA(b_, WM_USER + 2, 0, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 3, 0, 0)); // a thread message
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 4, 0, 0));
    MSG m{};
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 1));
    EXPECT_EQ(m.hwnd, a_);
    EXPECT_EQ(m.wParam, 11u);
    EXPECT_EQ(m.lParam, 12);

    struct Filter {
        HWND hwnd;
        UINT lo, hi;
        UINT expected; // 0: none
    };
    const Filter filters[] = {
        {b_, 0, 0, WM_USER + 2},
        {reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, WM_USER + 3}, // thread messages only
        {nullptr, WM_USER + 4, WM_USER + 9, WM_USER + 4},
        {a_, WM_USER + 2, WM_USER + 9, 0},
    };
    for (const Filter &f : filters) {
        SCOPED_TRACE(f.expected);
        BOOL got = PeekMessageA(&m, f.hwnd, f.lo, f.hi, PM_NOREMOVE);
        EXPECT_EQ(got != FALSE, f.expected != 0);
        if (got) { EXPECT_EQ(m.message, f.expected); }
    }
    // Removing takes them in order of posting.
    std::vector<UINT> order;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // A dead window is not a filter.
    HWND dead = CreateWindowExA(0, "YxTestQueue", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(dead);
    EXPECT_FALSE(PeekMessageA(&m, dead, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetMessageA(&m, dead, 0, 0), -1);
    EXPECT_FALSE(PostMessageA(dead, WM_USER, 0, 0));
}

TEST_F(Messages, DispatchAndQuit) {
    PostMessageA(a_, WM_USER + 7, 0, 0);
    PostMessageA(b_, WM_USER + 8, 0, 0);
    PostQuitMessage(3);
    PostMessageA(a_, WM_USER + 9, 0, 0); // still comes before the quit
    MSG m;
    std::vector<LRESULT> results;
    BOOL r;
    while ((r = GetMessageA(&m, nullptr, 0, 0)) > 0) {
        EXPECT_FALSE(TranslateMessage(&m));
        results.push_back(DispatchMessageA(&m));
    }
    EXPECT_EQ(r, FALSE);
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(results, (std::vector<LRESULT>{107, 108, 109}));
    EXPECT_EQ(g_dispatched, (std::vector<UINT>{WM_USER + 7, WM_USER + 8, WM_USER + 9}));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // the quit was taken
    // The quit does not come to a window filter.
    PostQuitMessage(4);
    EXPECT_FALSE(PeekMessageA(&m, a_, 0, 0, PM_REMOVE));
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 4u);
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

// Messages of a window that is destroyed leave the queue with it.
TEST_F(Messages, DestroyedWindowsLeaveNoMessages) {
    HWND c = CreateWindowExA(0, "YxTestQueue", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    PostMessageA(c, WM_USER + 1, 0, 0);
    PostMessageA(a_, WM_USER + 2, 0, 0);
    DestroyWindow(c);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a_);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// GetMessage blocks until another thread posts; a thread without a queue
// cannot be posted to.
// The message wait ends with a handle, with a message its mask names, or at
// its time-out.
TEST(MessageThreads, MessageWaitEndsWithAHandleOrAMessage) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE set = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    const HANDLE both[2] = {never, set};
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 20, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
    // a posted message wakes a wait for posted messages, not one for sent ones
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 5, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 10, QS_SENDMESSAGE), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 1000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    // a thread that ends
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        Sleep(20);
        return 0;
    }, nullptr, 0, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &t, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjects(65, both, FALSE, 0, 0), WAIT_FAILED);
    CloseHandle(t);
    CloseHandle(never);
    CloseHandle(set);
}

TEST(MessageThreads, BlockingGetAndThreadMessages) {
    std::atomic<DWORD> tid{0};
    std::atomic<int> sum{0};
    std::thread worker([&] {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        tid = GetCurrentThreadId();
        while (GetMessageA(&m, nullptr, 0, 0) > 0) sum += static_cast<int>(m.wParam);
        sum += 1000 * static_cast<int>(m.wParam);
    });
    while (!tid) std::this_thread::yield();
    Sleep(20); // let it block
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(PostThreadMessageA(tid, WM_USER, i, 0));
    PostThreadMessageA(tid, WM_QUIT, 7, 0); // a posted WM_QUIT ends the loop too
    worker.join();
    EXPECT_EQ(sum.load(), 55 + 7000);
    // The ended thread's queue is gone.
    EXPECT_FALSE(PostThreadMessageA(tid, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
    std::atomic<DWORD> idle{0};
    std::atomic<bool> done{false};
    std::thread quiet([&] {
        idle = GetCurrentThreadId();
        while (!done) std::this_thread::yield();
    });
    while (!idle) std::this_thread::yield();
    EXPECT_FALSE(PostThreadMessageA(idle, WM_USER, 0, 0));
    done = true;
    quiet.join();
}

// ---- messages sent to a window of another thread ----------------------------------------

struct Received {
    DWORD tid;
    BOOL inSend;
};
std::mutex g_receivedLock;
std::vector<Received> g_received;
HWND g_back = nullptr; // where WM_USER + 2 sends on to

// WM_USER + 1 answers lParam * 2; WM_USER + 2 first sends WM_USER + 3 to
// g_back and adds its answer.
LRESULT CALLBACK SentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m < WM_USER) return DefWindowProcA(h, m, w, l);
    {
        std::lock_guard<std::mutex> lock(g_receivedLock);
        g_received.push_back({GetCurrentThreadId(), InSendMessage()});
    }
    if (m == WM_USER + 2) return l * 2 + SendMessageA(g_back, WM_USER + 3, 0, l);
    return l * 2;
}

HWND MakeSentWindow() {
    return CreateWindowExA(0, "YxTestSent", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

std::vector<Received> TakeReceived() {
    std::lock_guard<std::mutex> lock(g_receivedLock);
    std::vector<Received> r;
    r.swap(g_received);
    return r;
}

// How the owner thread waits for its messages.
enum class Loop { Get, PeekRemove, PeekOtherWindow, MsgWait, Wait };

class SentMessages : public testing::TestWithParam<Loop> {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = SentProc;
        wc.lpszClassName = "YxTestSent";
        ASSERT_NE(RegisterClassA(&wc), 0);
        mine_ = MakeSentWindow();
        ASSERT_NE(mine_, nullptr);
        TakeReceived();
    }
    void TearDown() override {
        DestroyWindow(mine_);
        EXPECT_TRUE(UnregisterClassA("YxTestSent", nullptr));
    }
    // Starts an owner thread with a window of its own, waiting as loop says
    // until stop_ is set (a posted WM_QUIT for the GetMessage loop).
    void StartOwner(Loop loop) {
        owner_ = std::thread([this, loop] {
            HWND w = MakeSentWindow();
            HWND other = MakeSentWindow();
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
            ownerTid_ = GetCurrentThreadId();
            theirs_ = w;
            while (!stop_) {
                switch (loop) {
                case Loop::Get:
                    if (GetMessageA(&m, nullptr, 0, 0) <= 0) stop_ = true;
                    break;
                case Loop::PeekRemove:
                    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
                    Sleep(1);
                    break;
                case Loop::PeekOtherWindow:
                    PeekMessageA(&m, other, 0, 0, PM_REMOVE);
                    Sleep(1);
                    break;
                case Loop::MsgWait: MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE); break;
                case Loop::Wait:
                    WaitMessage();
                    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                    }
                    break;
                }
            }
            DestroyWindow(other);
            // w stays: the thread's end takes it
        });
        while (!theirs_) std::this_thread::yield();
    }
    void StopOwner() {
        stop_ = true;
        PostThreadMessageA(ownerTid_, WM_QUIT, 0, 0);
        owner_.join();
    }
    HWND mine_ = nullptr;
    std::thread owner_;
    std::atomic<HWND> theirs_{nullptr};
    std::atomic<DWORD> ownerTid_{0};
    std::atomic<bool> stop_{false};
};

// The owner runs the message on its own thread, in whichever wait it is;
// the sender has the answer.
TEST_P(SentMessages, RunOnTheOwnerThread) {
    StartOwner(GetParam());
    EXPECT_EQ(SendMessageA(theirs_, WM_USER + 1, 0, 21), 42);
    EXPECT_EQ(SendMessageA(theirs_, WM_USER + 1, 0, 5), 10);
    StopOwner();
    const std::vector<Received> got = TakeReceived();
    ASSERT_EQ(got.size(), 2u);
    for (const Received &r : got) {
        EXPECT_EQ(r.tid, ownerTid_.load());
        EXPECT_TRUE(r.inSend);
    }
    // the ended thread's window is gone: the send fails at once
    EXPECT_EQ(SendMessageA(theirs_, WM_USER + 1, 0, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(OwnerLoops, SentMessages,
                         testing::Values(Loop::Get, Loop::PeekRemove, Loop::PeekOtherWindow, Loop::MsgWait,
                                         Loop::Wait));

// A message sent to the calling thread's own window runs directly.
TEST_F(SentMessages, SameThreadRunsDirectly) {
    EXPECT_EQ(SendMessageA(mine_, WM_USER + 1, 0, 4), 8);
    const std::vector<Received> got = TakeReceived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tid, GetCurrentThreadId());
    EXPECT_FALSE(got[0].inSend);
}

// The owner sends back to the waiting sender's window while it runs the
// message: the sender runs that inside its own wait.
TEST_F(SentMessages, SendBackWhileWaiting) {
    g_back = mine_;
    StartOwner(Loop::Get);
    EXPECT_EQ(SendMessageA(theirs_, WM_USER + 2, 0, 3), 3 * 2 + 3 * 2);
    StopOwner();
    const std::vector<Received> got = TakeReceived();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].tid, ownerTid_.load());
    EXPECT_EQ(got[1].tid, GetCurrentThreadId());
    EXPECT_TRUE(got[1].inSend);
}

// Two threads that send to each other at the same moment, neither waiting
// in anything but SendMessage, both get their answers.
TEST_F(SentMessages, MutualSendsDoNotDeadlock) {
    std::atomic<HWND> w{nullptr};
    std::atomic<bool> go{false}, mainDone{false};
    std::atomic<LRESULT> theirAnswer{-1};
    const HWND target = mine_;
    std::thread other([&] {
        w = MakeSentWindow();
        while (!go) std::this_thread::yield();
        theirAnswer = SendMessageA(target, WM_USER + 1, 0, 7);
        // the main thread's send may still wait for this thread
        MSG m;
        while (!mainDone) PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
        DestroyWindow(w);
    });
    while (!w) std::this_thread::yield();
    go = true;
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 0, 9), 18);
    mainDone = true;
    // and the other thread's send may still wait for this one
    MSG m;
    while (theirAnswer == -1) PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    other.join();
    EXPECT_EQ(theirAnswer.load(), 14);
    EXPECT_EQ(TakeReceived().size(), 2u);
}

// A send to a thread that ends before answering returns 0; later sends to
// its windows fail at once.
TEST_F(SentMessages, OwnerThatEndsFailsTheSend) {
    std::atomic<HWND> w{nullptr};
    std::thread t([&] {
        w = MakeSentWindow();
        Sleep(50); // never looks at its queue
    });
    while (!w) std::this_thread::yield();
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 0, 6), 0);
    t.join();
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 0, 6), 0);
    EXPECT_TRUE(TakeReceived().empty());
}

} // namespace
