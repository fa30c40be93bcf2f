/*
 * Checks thread-local slots and the handlers that run when a thread ends. The fixture allocates
 * one slot and registers four handlers with order values; a test thread stores a heap string in
 * the slot, and on exit each handler logs its name with that string. Tests read the shared log
 * after joining or waiting, when the handlers have finished, and compare it with the expected
 * sequence.
 */
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Tls, IndicesAndValuesPerThread) {
    std::vector<DWORD> taken;
    // Takes indices until none is left, which makes the reuse check below exact: with one freed,
    // it is the sole index TlsAlloc can return.
    for (;;) {
        DWORD i = TlsAlloc();
        if (i == TLS_OUT_OF_INDEXES) break;
        taken.push_back(i);
    }
    EXPECT_GE(taken.size(), 1088u);
    ASSERT_TRUE(TlsFree(taken[10]));
    EXPECT_FALSE(TlsFree(taken[10])); // twice
    EXPECT_EQ(TlsAlloc(), taken[10]); // the freed one comes back
    for (DWORD i : taken) ASSERT_TRUE(TlsFree(i));

    DWORD a = TlsAlloc(), b = TlsAlloc();
    ASSERT_NE(a, TLS_OUT_OF_INDEXES);
    // A null result is ambiguous, so the last error tells an unset value from a bad index. The 77
    // shows that success really overwrites it.
    SetLastError(77);
    EXPECT_EQ(TlsGetValue(a), nullptr); // never set: 0, and a success
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    int x, y;
    EXPECT_TRUE(TlsSetValue(a, &x));
    EXPECT_TRUE(TlsSetValue(b, &y));
    std::thread([&] {
        EXPECT_EQ(TlsGetValue(a), nullptr); // other threads do not see it
        TlsSetValue(a, &y);
        EXPECT_EQ(TlsGetValue(a), &y);
    }).join();
    EXPECT_EQ(TlsGetValue(a), &x);
    EXPECT_EQ(TlsGetValue(b), &y);
    // A freed index reads 0 everywhere when it is handed out again.
    ASSERT_TRUE(TlsFree(a));
    EXPECT_EQ(TlsGetValue(a), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(TlsSetValue(a, &x));
    DWORD again = TlsAlloc();
    EXPECT_EQ(again, a);
    EXPECT_EQ(TlsGetValue(again), nullptr);
    EXPECT_EQ(TlsGetValue(100000), nullptr);
    TlsFree(again);
    TlsFree(b);
}

// ---- the thread-exit registry ------------------------------------------

std::mutex g_mu;
std::vector<std::string> g_log;
DWORD g_slot = TLS_OUT_OF_INDEXES;

// Logs "who:value", with "-" for a null slot, as in "file:std" or "early:-".
void Record(const char *who) {
    // Each handler reads the exiting thread's slot: it must still be there.
    auto *v = static_cast<const char *>(TlsGetValue(g_slot));
    std::lock_guard<std::mutex> lock(g_mu);
    g_log.push_back(std::string(who) + ":" + (v ? v : "-"));
}
void Kernel() {
    // Logs first because Record reads the buffer freed next. Clearing the slot keeps a handler
    // ordered later from reading freed memory.
    Record("kernel");
    delete[] static_cast<char *>(TlsGetValue(g_slot)); // the kernel frees its record last
    TlsSetValue(g_slot, nullptr);
}
void Display() { Record("display"); }
void File() { Record("file"); }
void Early() { Record("early"); }

class DetachRegistry : public testing::Test {
protected:
    void SetUp() override {
        g_slot = TlsAlloc();
        ASSERT_NE(g_slot, TLS_OUT_OF_INDEXES);
        g_log.clear();
        // Registered out of order; ties keep registration order.
        YxRegisterThreadDetach(Kernel, YX_DETACH_ORDER_KERNEL);
        // File and Display share an order value, so File comes first by registration; Early, added
        // last with 10, still runs first.
        YxRegisterThreadDetach(File, YX_DETACH_ORDER_DEFAULT);
        YxRegisterThreadDetach(Display, YX_DETACH_ORDER_DEFAULT);
        YxRegisterThreadDetach(Early, 10);
    }
    void TearDown() override {
        // Handlers go before the slot they read. One test has already unregistered File, so this
        // may be a second removal.
        for (auto fn : {Kernel, File, Display, Early}) YxUnregisterThreadDetach(fn);
        TlsFree(g_slot);
    }
    // Hands a 16-byte heap copy to the slot, which Kernel deletes at thread exit; longer tags are
    // cut to 15 characters. Storing the value is also what makes the handlers run for this thread.
    static void Touch(const char *tag) {
        char *record = new char[16];
        snprintf(record, 16, "%s", tag);
        TlsSetValue(g_slot, record);
    }
    static std::vector<std::string> Expected(const std::string &tag) {
        return {"early:" + tag, "file:" + tag, "display:" + tag, "kernel:" + tag};
    }
};

TEST_F(DetachRegistry, RunsInOrderForEveryKindOfThread) {
    // std::thread
    std::thread([] { Touch("std"); }).join();
    EXPECT_EQ(g_log, Expected("std"));
    g_log.clear();
    // a bare pthread
    pthread_t pt;
    pthread_create(&pt, nullptr, [](void *) -> void * {
        Touch("posix");
        return nullptr;
    }, nullptr);
    pthread_join(pt, nullptr);
    EXPECT_EQ(g_log, Expected("posix"));
    g_log.clear();
    // CreateThread: done by the time the wait ends
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        Touch("win");
        return 0;
    }, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_log, Expected("win"));
    CloseHandle(h);
}

TEST_F(DetachRegistry, UntouchedThreadsAndUnregisteredHandlers) {
    std::thread([] { TlsGetValue(g_slot); }).join(); // reading alone does not touch the layer
    EXPECT_TRUE(g_log.empty());
    YxUnregisterThreadDetach(File);
    YxRegisterThreadDetach(Early, 2000); // registering again moves it
    std::thread([] { Touch("t"); }).join();
    // File is gone, and Early at 2000 now runs after Kernel has cleared the slot, hence "-".
    EXPECT_EQ(g_log, (std::vector<std::string>{"display:t", "kernel:t", "early:-"}));
}

TEST_F(DetachRegistry, ManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([i] {
            std::string tag = "n" + std::to_string(i);
            Touch(tag.c_str());
        });
    for (auto &t : threads) t.join();
    ASSERT_EQ(g_log.size(), 64u);
    // Per thread, the four handlers ran in order.
    for (int i = 0; i < 16; ++i) {
        std::string tag = "n" + std::to_string(i);
        std::vector<std::string> mine;
        // Entries of different threads may interleave, so they are picked out by tag. The whole
        // text after the colon is compared, so "n1" does not match "n11".
        for (const auto &s : g_log)
            if (s.substr(s.find(':') + 1) == tag) mine.push_back(s);
        EXPECT_EQ(mine, Expected(tag));
    }
}

} // namespace
