/*
 * Exercises the platform layer's Win32-style threads, events, critical sections and sleep,
 * checking both the return values and what other threads see. Most tests start workers through
 * CreateThread or std::thread, let them report through an atomic, an event or an exit code, then
 * wait or join before checking results. A capture-less lambda serves as the CreateThread routine,
 * so its state travels through the void pointer or lives in a static.
 */
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Priorities and the batch limit are kept and answered.
TEST(Threads, PriorityAndBatchLimitAreKept) {
    // Started suspended so that the priority is set and read before the routine runs. It must be
    // resumed below, or the infinite wait would not end.
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_FALSE(SetThreadPriority(h, 16));
    EXPECT_FALSE(SetThreadPriority(nullptr, 0));
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
    ResumeThread(h);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    CloseHandle(h);
    // The setter answers with the previous limit: 20 on the first call, then 1 when 0 is passed.
    // Passing 0 puts the default of 20 back, which also leaves the setting as the test found it.
    const DWORD first = GdiSetBatchLimit(1);
    EXPECT_EQ(first, 20u);
    EXPECT_EQ(GdiGetBatchLimit(), 1u);
    EXPECT_EQ(GdiSetBatchLimit(0), 1u);
    EXPECT_EQ(GdiGetBatchLimit(), 20u);
}

TEST(Threads, ExitCodeWaitAndIdentity) {
    struct Ctx {
        std::atomic<DWORD> tid{0};
    } ctx;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        static_cast<Ctx *>(p)->tid = GetCurrentThreadId();
        return 1234;
    }, &ctx, 0, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0); // an ended thread stays signalled
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 1234u);
    // The wait has seen the thread end, so its own id is already stored and must match the one
    // CreateThread wrote to id.
    EXPECT_EQ(ctx.tid.load(), id);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Threads, SuspendedUntilResumed) {
    static std::atomic<bool> ran;
    ran = false;
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        ran = true;
        return 5;
    }, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(ran.load());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    // ResumeThread returns the suspend count from before the call: 1 lets the thread run, and the
    // 0 further down means there was nothing to resume.
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(ResumeThread(h), 0u);
    CloseHandle(h);
}

// The thread gets at least the stack asked for, and at least the minimum.
TEST(Threads, StackSizes) {
    // 0 asks for the default, 1 is below the minimum, and the last is not a whole number of pages,
    // so sizes have to be raised or rounded up.
    const size_t sizes[] = {0, 1, 256 * 1024, 3 * 1024 * 1024 + 5};
    for (size_t want : sizes) {
        SCOPED_TRACE(want);
        static std::atomic<size_t> got;
        got = 0;
        HANDLE h = CreateThread(nullptr, want, [](LPVOID) -> DWORD {
            pthread_attr_t attr;
            size_t size = 0;
            // Reads the running thread's real attributes rather than the requested ones. It
            // initialises attr, hence the destroy afterwards.
            pthread_getattr_np(pthread_self(), &attr);
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
            got = size;
            return 0;
        }, nullptr, 0, nullptr);
        ASSERT_NE(h, nullptr);
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
        EXPECT_GE(got.load(), want);
        EXPECT_GE(got.load(), size_t(PTHREAD_STACK_MIN));
    }
}

TEST(Events, AutoAndManualReset) {
    HANDLE autoEv = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT); // consumed
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0); // stays set
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(manual, 40), WAIT_TIMEOUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));
    EXPECT_TRUE(SetEvent(autoEv));
    EXPECT_TRUE(SetEvent(autoEv)); // setting twice still wakes one waiter
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
    CloseHandle(autoEv);
    CloseHandle(manual);
}

// Two auto-reset events hand control back and forth, as feed loading does.
TEST(Events, PingPongBetweenThreads) {
    struct Ctx {
        HANDLE ping, pong;
        // A plain int is enough: the two sides take turns, and the event hand-over orders their
        // accesses.
        int value = 0;
    } ctx{CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto *c = static_cast<Ctx *>(p);
        for (int i = 0; i < 200; ++i) {
            if (WaitForSingleObject(c->ping, INFINITE) != WAIT_OBJECT_0) return 1;
            ++c->value;
            SetEvent(c->pong);
        }
        return 0;
    }, &ctx, 0, nullptr);
    for (int i = 0; i < 200; ++i) {
        SetEvent(ctx.ping);
        ASSERT_EQ(WaitForSingleObject(ctx.pong, 5000), WAIT_OBJECT_0);
        ASSERT_EQ(ctx.value, i + 1);
    }
    WaitForSingleObject(t, INFINITE);
    // 9 is neither of the routine's results, 0 and 1, so a GetExitCodeThread that writes nothing
    // is noticed.
    DWORD code = 9;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(t);
    CloseHandle(ctx.ping);
    CloseHandle(ctx.pong);
}

// A manual-reset event releases every waiter; an auto-reset one exactly one
// per SetEvent.
TEST(Events, WakesWaiters) {
    auto waitFor = [](std::atomic<int> &n, int value) {
        while (n.load() < value) std::this_thread::yield();
    };
    for (BOOL manual : {TRUE, FALSE}) {
        SCOPED_TRACE(manual);
        HANDLE ev = CreateEventA(nullptr, manual, FALSE, nullptr);
        std::atomic<int> started{0}, woke{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i)
            waiters.emplace_back([&] {
                ++started;
                if (WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0) ++woke;
            });
        waitFor(started, 4);
        // started is raised just before the wait, so this pause gives the threads time to block. A
        // late one still works, because the event stays set until a wait consumes it or it is
        // reset.
        Sleep(20);
        SetEvent(ev);
        if (manual) {
            waitFor(woke, 4);
        } else {
            waitFor(woke, 1);
            Sleep(50);
            EXPECT_EQ(woke.load(), 1); // the others still wait
            EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
            // Each set waits for its wake before the next. Two sets in a row could merge into one
            // signal and leave a waiter blocked, and the join would hang.
            for (int i = 2; i <= 4; ++i) {
                SetEvent(ev);
                waitFor(woke, i);
            }
        }
        for (auto &w : waiters) w.join();
        EXPECT_EQ(woke.load(), 4);
        CloseHandle(ev);
    }
}

// Threads opening one name at once all get the same event.
TEST(Events, NamedEventsAreShared) {
    // Sized up front so that each thread writes its own element and no lock is needed.
    std::vector<HANDLE> handles(8);
    std::vector<DWORD> errors(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            handles[i] = CreateEventA(nullptr, TRUE, FALSE, "yx-test-named-event");
            // The last error is per thread, so it is read on the creating thread straight after
            // the call.
            errors[i] = GetLastError();
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), DWORD(ERROR_ALREADY_EXISTS)), 7);
    // Setting through one handle must show through all eight; manual reset keeps the signal up
    // across the successive waits.
    ASSERT_TRUE(SetEvent(handles[3]));
    for (HANDLE h : handles) {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        CloseHandle(h);
    }
    // Once closed everywhere, the name makes a fresh event.
    HANDLE fresh = CreateEventA(nullptr, TRUE, FALSE, "yx-test-named-event");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
    CloseHandle(fresh);
}

TEST(CriticalSections, RecursiveAndExclusive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs); // recursive
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    // Starts at -1 so that a probe that stored nothing is not mistaken for FALSE. The probe needs
    // its own thread, since the owner would simply enter again.
    std::atomic<int> other{-1};
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_EQ(other.load(), FALSE);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        other = TryEnterCriticalSection(&cs);
        // Ownership belongs to the thread, so the one that got in must leave before it ends, or
        // the workers below would block.
        if (other) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(other.load(), TRUE);

    // Not atomic, so the section has to do the work: 4 threads times 10000 increments reach 40000
    // reliably only if they exclude each other.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
    EXPECT_EQ(cs.impl, nullptr);
}

// A zero-filled section in static storage works without initialisation.
TEST(CriticalSections, ZeroFilledSectionWorks) {
    static CRITICAL_SECTION cs;
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(Threads, SleepWaits) {
    auto start = Clock::now();
    Sleep(20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
    Sleep(0);
}

} // namespace
