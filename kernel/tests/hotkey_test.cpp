// The per-thread hot key and the version record.
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Virtual key codes of letters equal their upper-case ASCII codes.
constexpr UINT kKeyA = 'A';
constexpr UINT kKeyB = 'B';

struct Press {
    int nKey;
    uint32_t uModifiers;
    void *pUser;
};

// What the callbacks saw, and what they answer.
struct Recorder {
    // One entry per call, in order of arrival, so the size is also the number of calls.
    std::vector<Press> presses;
    // The answer 1 keeps the hot key installed; the tests change it to end the key from inside the
    // callback.
    int nAnswer = 1;
};

// The user pointer must be a Recorder that lives as long as the hot key is installed. It is stored
// with the press as well, so a test can check that it arrived unchanged.
int RecordingCallback(int nKey, uint32_t uModifiers, void *pUser) {
    auto *r = static_cast<Recorder *>(pUser);
    r->presses.push_back({nKey, uModifiers, pUser});
    return r->nAnswer;
}

// Behaves the same but has another address, so replacing a hot key also changes the callback and
// not just the key.
int OtherCallback(int nKey, uint32_t uModifiers, void *pUser) { return RecordingCallback(nKey, uModifiers, pUser); }

// Dispatches what the calling thread's queue holds.
void PumpMessages() {
    MSG msg;
    // PeekMessage does not wait, so the loop ends once the queue is empty. The null window takes
    // messages for any window of this thread, including one the test has no handle to.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Presses a key and lets the calling thread handle what arrives.
bool PressAndPump(UINT uModifiers, UINT uKey) {
    // The result tells whether some thread held the combination, not whether a callback ran. The
    // callback is reached through the message loop, so the queue has to be pumped before the
    // recorded presses are counted.
    const bool bTaken = YxTestPressHotKey(uModifiers, uKey) != FALSE;
    PumpMessages();
    return bTaken;
}

// Every test runs on a fresh thread so hot-key state never carries over.
template <typename F> void OnFreshThread(F f) { std::thread(f).join(); }

TEST(ThreadHotKey, InstallPressAndRemove) {
    // A failing ASSERT leaves only this lambda, not the whole test. The join in OnFreshThread ends
    // the thread before the test goes on.
    OnFreshThread([] {
        Recorder rec;
        ASSERT_EQ(Y_SetHotKeyCallback(kKeyA, MOD_CONTROL | MOD_SHIFT, RecordingCallback, &rec), 1);
        // Modifiers must match exactly: Ctrl alone does not trigger Ctrl+Shift.
        EXPECT_FALSE(PressAndPump(MOD_CONTROL, kKeyA)) << "other modifiers";
        EXPECT_TRUE(PressAndPump(MOD_CONTROL | MOD_SHIFT, kKeyA));
        EXPECT_TRUE(PressAndPump(MOD_CONTROL | MOD_SHIFT, kKeyA));
        ASSERT_EQ(rec.presses.size(), 2u);
        EXPECT_EQ(rec.presses[0].nKey, int(kKeyA));
        EXPECT_EQ(rec.presses[0].uModifiers, uint32_t(MOD_CONTROL | MOD_SHIFT));
        EXPECT_EQ(rec.presses[0].pUser, &rec);

        // Key 0 with no callback asks for removal and answers 1 if a hot key was there; the second
        // such call below finds none and answers -312.
        EXPECT_EQ(Y_SetHotKeyCallback(0, 0, nullptr, nullptr), 1);
        EXPECT_FALSE(PressAndPump(MOD_CONTROL | MOD_SHIFT, kKeyA)) << "unregistered";
        EXPECT_EQ(rec.presses.size(), 2u);
        EXPECT_EQ(Y_SetHotKeyCallback(0, 0, nullptr, nullptr), -312) << "nothing left to remove";
    });
}

TEST(ThreadHotKey, RemovingWithoutAHotKeyAnswersNoHotKey) {
    struct Case {
        const char *name;
        int nKey;
        HOTKEYCALLBACK pfn;
    };
    // Either a zero key or a null callback is enough to make the call a removal, even when the
    // other argument is valid.
    for (const Case &tc : {Case{"key 0", 0, RecordingCallback}, Case{"no callback", int(kKeyA), nullptr},
                           Case{"neither", 0, nullptr}}) {
        SCOPED_TRACE(tc.name);
        OnFreshThread([&] {
            Recorder rec;
            EXPECT_EQ(Y_SetHotKeyCallback(tc.nKey, MOD_ALT, tc.pfn, &rec), -312);
            // With one installed the same call removes it.
            ASSERT_EQ(Y_SetHotKeyCallback(kKeyA, MOD_ALT, RecordingCallback, &rec), 1);
            EXPECT_EQ(Y_SetHotKeyCallback(tc.nKey, MOD_ALT, tc.pfn, &rec), 1);
            EXPECT_FALSE(PressAndPump(MOD_ALT, kKeyA));
            EXPECT_TRUE(rec.presses.empty());
        });
    }
}

TEST(ThreadHotKey, InstallingAgainReplacesTheFirst) {
    OnFreshThread([] {
        Recorder first, second;
        ASSERT_EQ(Y_SetHotKeyCallback(kKeyA, MOD_ALT, RecordingCallback, &first), 1);
        // No removal is needed in between: a thread holds one hot key, and a new installation
        // releases the old combination first.
        ASSERT_EQ(Y_SetHotKeyCallback(kKeyB, MOD_ALT, OtherCallback, &second), 1);
        EXPECT_FALSE(PressAndPump(MOD_ALT, kKeyA)) << "the first key was given back";
        EXPECT_TRUE(PressAndPump(MOD_ALT, kKeyB));
        EXPECT_TRUE(first.presses.empty());
        ASSERT_EQ(second.presses.size(), 1u);
        EXPECT_EQ(second.presses[0].nKey, int(kKeyB));
        // The same key again on the same thread: replaced, not refused.
        ASSERT_EQ(Y_SetHotKeyCallback(kKeyB, MOD_ALT, RecordingCallback, &first), 1);
        EXPECT_TRUE(PressAndPump(MOD_ALT, kKeyB));
        // The third press went to the first recorder alone; the second keeps the single press it
        // got before being replaced.
        EXPECT_EQ(first.presses.size(), 1u);
        EXPECT_EQ(second.presses.size(), 1u);
        EXPECT_EQ(Y_SetHotKeyCallback(0, 0, nullptr, nullptr), 1);
    });
}

TEST(ThreadHotKey, CallbackThatDoesNotAnswerOneEndsTheHotKey) {
    // The value 2 shows that a positive answer is not enough; the key survives only an answer of
    // exactly 1.
    for (int nAnswer : {0, -100, 2}) {
        SCOPED_TRACE(nAnswer);
        OnFreshThread([nAnswer] {
            Recorder rec;
            rec.nAnswer = nAnswer;
            ASSERT_EQ(Y_SetHotKeyCallback(kKeyA, MOD_WIN, RecordingCallback, &rec), 1);
            EXPECT_TRUE(PressAndPump(MOD_WIN, kKeyA));
            EXPECT_EQ(rec.presses.size(), 1u);
            EXPECT_FALSE(PressAndPump(MOD_WIN, kKeyA)) << "ended";
            EXPECT_EQ(rec.presses.size(), 1u);
            // Ending through the callback clears the thread's state completely, so there is
            // nothing left to remove.
            EXPECT_EQ(Y_SetHotKeyCallback(0, 0, nullptr, nullptr), -312);
            // A new one can be installed afterwards.
            rec.nAnswer = 1;
            EXPECT_EQ(Y_SetHotKeyCallback(kKeyA, MOD_WIN, RecordingCallback, &rec), 1);
            EXPECT_TRUE(PressAndPump(MOD_WIN, kKeyA));
            EXPECT_EQ(Y_SetHotKeyCallback(0, 0, nullptr, nullptr), 1);
        });
    }
}

TEST(ThreadHotKey, KeyTakenByAnotherThreadIsRefused) {
    OnFreshThread([] {
        Recorder rec;
        ASSERT_EQ(Y_SetHotKeyCallback(kKeyA, MOD_CONTROL, RecordingCallback, &rec), 1);
        // Runs while the outer thread still holds Ctrl+A, as a conflict needs both threads alive.
        // It finishes with its own Ctrl+Alt+A installed and leaves the removal to thread exit.
        OnFreshThread([] {
            Recorder other;
            EXPECT_EQ(Y_SetHotKeyCallback(kKeyA, MOD_CONTROL, RecordingCallback, &other), -313);
            // The refused installation left this thread without a hot key, so a removal has
            // nothing to act on.
            EXPECT_EQ(Y_SetHotKeyCallback(0, 0, nullptr, nullptr), -312);
            // A different combination is free.
            EXPECT_EQ(Y_SetHotKeyCallback(kKeyA, MOD_CONTROL | MOD_ALT, RecordingCallback, &other), 1);
        });
        // The press goes to the installing thread only.
        EXPECT_TRUE(PressAndPump(MOD_CONTROL, kKeyA));
        EXPECT_EQ(rec.presses.size(), 1u);
        EXPECT_EQ(Y_SetHotKeyCallback(0, 0, nullptr, nullptr), 1);
    });
}

// Runs after the kernel's thread detach and before the platform's own
// clean-up of the thread's windows: the kernel must have removed the key.
thread_local bool t_probeThisThread = false;
// -1 means the probe never ran, 1 that the key was still taken, 0 that it was free. Expecting
// exactly 0 therefore also proves that the probe was called.
std::atomic<int> g_keyAfterKernelDetach{-1};
void ProbeAfterKernelDetach() {
    // Only the thread that set the flag reports, so another thread's exit cannot overwrite the
    // result.
    if (t_probeThisThread) g_keyAfterKernelDetach = YxTestPressHotKey(MOD_SHIFT, kKeyB) ? 1 : 0;
}

TEST(ThreadHotKey, ThreadExitRemovesItsHotKey) {
    // The order value one above the kernel's places the probe directly after the kernel's own
    // detach step.
    YxRegisterThreadDetach(ProbeAfterKernelDetach, YX_DETACH_ORDER_KERNEL + 1);
    OnFreshThread([] {
        // Static because the hot key stays installed after the lambda returns, and its user
        // pointer must not refer to a destroyed local.
        static Recorder rec;
        t_probeThisThread = true;
        ASSERT_EQ(Y_SetHotKeyCallback(kKeyB, MOD_SHIFT, RecordingCallback, &rec), 1);
    });
    // Unregistered before the next thread starts, since the probe belongs to the first thread's
    // exit only.
    YxUnregisterThreadDetach(ProbeAfterKernelDetach);
    EXPECT_EQ(g_keyAfterKernelDetach.load(), 0) << "the kernel's detach removed the hot key";
    EXPECT_FALSE(YxTestPressHotKey(MOD_SHIFT, kKeyB));
    // A new thread can take the same combination, so the exit left no stale registration behind.
    OnFreshThread([] {
        Recorder rec;
        EXPECT_EQ(Y_SetHotKeyCallback(kKeyB, MOD_SHIFT, RecordingCallback, &rec), 1);
        EXPECT_EQ(Y_SetHotKeyCallback(0, 0, nullptr, nullptr), 1);
    });
    YxLiveCounts counts;
    YxTestLiveCounts(&counts);
    EXPECT_EQ(counts.nWindows, 0) << "no hot-key window left behind";
}

TEST(ThreadHotKey, WindowClassIsRegisteredForTheProcess) {
    // Registered with the kernel's module as its instance.
    HINSTANCE hKernel = YxModuleFromAddress(reinterpret_cast<const void *>(&Y_SetHotKeyCallback));
    ASSERT_NE(hKernel, nullptr);
    HWND hWnd = CreateWindowExA(0, "YorlGlobalHotKeyClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, hKernel,
                                nullptr);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(IsWindow(hWnd));
    EXPECT_TRUE(DestroyWindow(hWnd));
}

// ---- version record -----------------------------------------------------------

TEST(VersionRecord, RecordLayoutAndTexts) {
    // Checked at compile time because callers rely on the binary layout. Three four-byte numbers
    // run from 60 to 72, then date and time take 16 bytes each, which ends the record at 104.
    static_assert(sizeof(struct_version_information) == 104);
    static_assert(offsetof(struct_version_information, nLevel) == 60);
    static_assert(offsetof(struct_version_information, nMajor) == 64);
    static_assert(offsetof(struct_version_information, nMinor) == 68);
    static_assert(offsetof(struct_version_information, szDate) == 72);
    static_assert(offsetof(struct_version_information, szTime) == 88);

    struct_version_information v;
    // Filled with a non-zero byte so that padding the call fails to clear is caught by checkText.
    std::memset(&v, 0x7F, sizeof v);
    ASSERT_EQ(Y_VersionInfo(&v), 1);
    EXPECT_EQ(v.nLevel, 2);
    EXPECT_GE(v.nMajor, 0);
    EXPECT_GE(v.nMinor, 0);

    // Zero-padded texts: everything after the terminator is 0.
    auto checkText = [](const char *p, size_t n) {
        // The bounded length keeps the scan inside the field, and a length equal to the field size
        // means the terminator is absent.
        const size_t len = strnlen(p, n);
        EXPECT_LT(len, n);
        for (size_t i = len; i < n; ++i) EXPECT_EQ(p[i], 0) << i;
        return std::string(p, len);
    };
    EXPECT_FALSE(checkText(v.szProduct, sizeof v.szProduct).empty());
    // The whole text must match. A day below 10 has one digit after a single space, as in "Jan 5
    // 2024", whereas __DATE__ would put two spaces there.
    EXPECT_TRUE(std::regex_match(checkText(v.szDate, sizeof v.szDate),
                                 std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}")))
        << v.szDate;
    // The time uses the 24-hour clock with two digits in each part, from 00:00:00 to 23:59:59.
    EXPECT_TRUE(std::regex_match(checkText(v.szTime, sizeof v.szTime),
                                 std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]")))
        << v.szTime;
}

} // namespace
