// Message queues, one per thread that asks for one: posted messages, and
// messages sent from other threads, which wait there for the owner to take them.
#include "../base/guard.h"
#include "controls.h"
#include "user.h"

#include "../base/threadstate.h"
#include "../present/present.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <deque>
#include <unordered_map>

namespace yx::plat {
namespace {

struct Queue;

// A message sent from another thread; the sender waits on its own queue
// until the owner has answered (or has ended: the answer is then 0).
struct SentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<Queue> sender;
    LRESULT result = 0;
    bool done = false;
};

struct Queue {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<MSG> msgs;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool ended = false; // the owner thread has gone: sends fail at once
    bool quit = false;
    int quitCode = 0;
    bool wake = false; // the thread's sockets changed while it waited
    // Wakes a wait that polls the thread's sockets (platform/net).
    int efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~Queue() {
        if (efd >= 0) close(efd);
    }
    void Signal() {
        uint64_t one = 1;
        if (efd >= 0 && write(efd, &one, sizeof one) < 0) {
        }
    }
};

struct Queues {
    std::mutex mu;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> byTid;
};
Queues &AllQueues() {
    static auto *q = new Queues;
    return *q;
}

std::shared_ptr<Queue> QueueOf(DWORD tid) {
    Queues &qs = AllQueues();
    std::lock_guard<std::mutex> lock(qs.mu);
    auto it = qs.byTid.find(tid);
    return it == qs.byTid.end() ? nullptr : it->second;
}

std::shared_ptr<Queue> MyQueue() {
    EnsureQueue();
    return QueueOf(GetCurrentThreadId());
}

thread_local int tInSend = 0; // depth of sent messages this thread is answering

DWORD Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

// hWnd null: every message; (HWND)-1: thread messages only; else that window's.
bool Matches(const MSG &m, HWND hWnd, UINT lo, UINT hi) {
    if (hWnd == reinterpret_cast<HWND>(intptr_t(-1))) {
        if (m.hwnd) return false;
    } else if (hWnd && m.hwnd != hWnd) {
        return false;
    }
    return (lo == 0 && hi == 0) || (m.message >= lo && m.message <= hi);
}

// Caller holds the queue lock. The quit message comes once the posted ones
// that match are gone, and only to a filter without a window.
bool Take(Queue &q, MSG *pMsg, HWND hWnd, UINT lo, UINT hi, bool remove) {
    for (auto it = q.msgs.begin(); it != q.msgs.end(); ++it)
        if (Matches(*it, hWnd, lo, hi)) {
            *pMsg = *it;
            if (remove) q.msgs.erase(it);
            return true;
        }
    if (q.quit && !hWnd && ((lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
        *pMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, Now(), POINT{0, 0}};
        if (remove) q.quit = false;
        return true;
    }
    return false;
}

void Answer(SentMessage &s, LRESULT result) {
    {
        std::lock_guard<std::mutex> lock(s.sender->mu);
        s.result = result;
        s.done = true;
    }
    s.sender->cv.notify_all();
}

// Runs what other threads sent to this thread's windows, in arrival order;
// true when there was any.
bool DeliverSent(Queue &q) {
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard<std::mutex> lock(q.mu);
            if (q.sent.empty()) return any;
            s = std::move(q.sent.front());
            q.sent.pop_front();
        }
        any = true;
        LRESULT r = 0;
        if (std::shared_ptr<Window> w = GetWindow(s->hwnd)) {
            ++tInSend;
            r = w->proc(s->hwnd, s->msg, s->wParam, s->lParam);
            --tInSend;
        }
        Answer(*s, r);
    }
}

bool HasSent(Queue &q) {
    std::lock_guard<std::mutex> lock(q.mu);
    return !q.sent.empty();
}

bool ValidFilter(HWND hWnd) {
    return !hWnd || hWnd == reinterpret_cast<HWND>(intptr_t(-1)) || IsWindow(hWnd);
}

void ThreadCleanup() {
    DWORD tid = GetCurrentThreadId();
    ForgetThreadWindows(tid);
    DropThreadHotKeys(tid);
    DropThreadQueue(tid);
}

__attribute__((constructor)) void RegisterCleanup() { RegisterLayerThreadCleanup(ThreadCleanup); }

} // namespace

void EnsureQueue() {
    DWORD tid = GetCurrentThreadId();
    Queues &qs = AllQueues();
    {
        std::lock_guard<std::mutex> lock(qs.mu);
        if (qs.byTid.count(tid)) return;
    }
    CurrentThreadState(true); // so that the thread's exit drops the queue
    std::lock_guard<std::mutex> lock(qs.mu);
    qs.byTid.emplace(tid, std::make_shared<Queue>());
}

bool PostToThread(DWORD tid, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Queue> q = QueueOf(tid);
    if (!q) return false;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        q->msgs.push_back(MSG{hwnd, msg, wParam, lParam, Now(), POINT{0, 0}});
    }
    q->cv.notify_all();
    if (tid != GetCurrentThreadId()) q->Signal();
    return true;
}

void WakeThread(DWORD tid) {
    std::shared_ptr<Queue> q = QueueOf(tid);
    if (!q) return;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        q->wake = true;
    }
    q->cv.notify_all();
    if (tid != GetCurrentThreadId()) q->Signal();
}

// Waits until a message matching the filter is queued, the thread's sockets
// raise one, another thread sends one, or timeoutMs passes (-1: no limit).
// The message stays queued.
bool WaitForMessage(HWND hWnd, UINT lo, UINT hi, int timeoutMs) {
    std::shared_ptr<Queue> q = MyQueue();
    if (!q) return false;
    DWORD tid = GetCurrentThreadId();
    DWORD start = Now();
    for (;;) {
        MSG m;
        {
            std::lock_guard<std::mutex> lock(q->mu);
            if (!q->sent.empty() || Take(*q, &m, hWnd, lo, hi, false)) return true;
        }
        int left = -1;
        if (timeoutMs >= 0) {
            DWORD spent = Now() - start;
            if (spent >= static_cast<DWORD>(timeoutMs)) return false;
            left = timeoutMs - static_cast<int>(spent);
        }
        // the thread's sockets are polled once, waiting: a poll that does not
        // wait first would only cost a system call more per message
        std::unique_lock<std::mutex> lock(q->mu);
        if (!q->sent.empty() || Take(*q, &m, hWnd, lo, hi, false)) return true;
        if (q->wake) {
            q->wake = false;
            continue;
        }
        if (NetHasSockets(tid)) {
            lock.unlock();
            NetPump(tid, q->efd, left);
            continue;
        }
        auto ready = [&] { return q->wake || !q->sent.empty() || Take(*q, &m, hWnd, lo, hi, false); };
        if (left < 0)
            q->cv.wait(lock, ready);
        else
            q->cv.wait_for(lock, std::chrono::milliseconds(left), ready);
    }
}

void RemoveWindowMessages(DWORD tid, HWND hwnd) {
    std::shared_ptr<Queue> q = QueueOf(tid);
    if (!q) return;
    std::lock_guard<std::mutex> lock(q->mu);
    for (auto it = q->msgs.begin(); it != q->msgs.end();)
        it = it->hwnd == hwnd ? q->msgs.erase(it) : it + 1;
}

bool HasTimerMessage(DWORD tid, HWND hwnd, UINT_PTR id) {
    std::shared_ptr<Queue> q = QueueOf(tid);
    if (!q) return false;
    std::lock_guard<std::mutex> lock(q->mu);
    for (const MSG &m : q->msgs)
        if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id) return true;
    return false;
}

void RemoveTimerMessages(DWORD tid, HWND hwnd, UINT_PTR id) {
    std::shared_ptr<Queue> q = QueueOf(tid);
    if (!q) return;
    std::lock_guard<std::mutex> lock(q->mu);
    for (auto it = q->msgs.begin(); it != q->msgs.end();)
        it = (it->message == WM_TIMER && it->hwnd == hwnd && it->wParam == id) ? q->msgs.erase(it) : it + 1;
}

void DropThreadQueue(DWORD tid) {
    std::shared_ptr<Queue> q;
    {
        Queues &qs = AllQueues();
        std::lock_guard<std::mutex> lock(qs.mu);
        auto it = qs.byTid.find(tid);
        if (it == qs.byTid.end()) return;
        q = std::move(it->second);
        qs.byTid.erase(it);
    }
    // senders still waiting for this thread are answered 0
    std::deque<std::shared_ptr<SentMessage>> waiting;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        q->ended = true;
        waiting.swap(q->sent);
    }
    for (auto &s : waiting) Answer(*s, 0);
}

LRESULT SendToThread(DWORD tid, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Queue> to = QueueOf(tid);
    std::shared_ptr<Queue> me = MyQueue();
    if (!to || !me) return 0;
    auto s = std::make_shared<SentMessage>(SentMessage{hwnd, msg, wParam, lParam, me});
    {
        std::lock_guard<std::mutex> lock(to->mu);
        if (to->ended) return 0;
        to->sent.push_back(s);
    }
    to->cv.notify_all();
    to->Signal();
    // while waiting, what is sent to this thread is answered, so that two
    // threads sending to each other both get through
    for (;;) {
        DeliverSent(*me);
        std::unique_lock<std::mutex> lock(me->mu);
        me->cv.wait(lock, [&] { return s->done || !me->sent.empty(); });
        if (s->done) return s->result;
    }
}

bool InSentMessage() { return tInSend > 0; }

} // namespace yx::plat

using namespace yx::plat;

// A null window posts a thread message to the calling thread.
YXPLAT_API BOOL PostMessageA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) try {
    DWORD tid;
    if (hWnd) {
        std::shared_ptr<Window> w = GetWindow(hWnd);
        if (!w) return FALSE;
        tid = w->tid;
    } else {
        EnsureQueue();
        tid = GetCurrentThreadId();
    }
    if (!PostToThread(tid, hWnd, uMsg, wParam, lParam)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL PostThreadMessageA(DWORD idThread, UINT uMsg, WPARAM wParam, LPARAM lParam) try {
    if (!PostToThread(idThread, nullptr, uMsg, wParam, lParam)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API void PostQuitMessage(int nExitCode) {
    std::shared_ptr<Queue> q = MyQueue();
    if (!q) return;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        q->quit = true;
        q->quitCode = nExitCode;
    }
    q->cv.notify_all();
}

// TRUE for a message, FALSE for WM_QUIT, -1 for a bad argument.
YXPLAT_API BOOL GetMessageA(MSG *pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!pMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!ValidFilter(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    std::shared_ptr<Queue> q = MyQueue();
    if (!q) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    for (;;) {
        DeliverSent(*q);
        // on a display, windows are painted when the queue runs dry
        if (Presenting() && !PeekMessageA(pMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_NOREMOVE)) PaintAll();
        WaitForMessage(hWnd, wMsgFilterMin, wMsgFilterMax, -1);
        if (HasSent(*q)) continue;
        std::lock_guard<std::mutex> lock(q->mu);
        if (Take(*q, pMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) break;
    }
    return pMsg->message == WM_QUIT ? FALSE : TRUE;
}

YXPLAT_API BOOL PeekMessageA(MSG *pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!pMsg || !ValidFilter(hWnd)) {
        SetLastError(pMsg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Queue> q = MyQueue();
    if (!q) return FALSE;
    // sent messages first, unless the call names only other kinds
    if (!(wRemoveMsg & 0xFFFF0000u) || (wRemoveMsg & PM_QS_SENDMESSAGE)) DeliverSent(*q);
    {
        // sockets are looked at when nothing of the filter is queued
        std::lock_guard<std::mutex> lock(q->mu);
        if (Take(*q, pMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)) return TRUE;
    }
    NetPump(GetCurrentThreadId(), q->efd, 0);
    {
        std::lock_guard<std::mutex> lock(q->mu);
        if (Take(*q, pMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)) return TRUE;
    }
    // on a display a loop that only peeks still gets its windows painted
    if (Presenting() && (wRemoveMsg & PM_REMOVE)) PaintAll();
    return FALSE;
}

YXPLAT_API DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE *pHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                                           DWORD dwWakeMask) {
    if (nCount > 64 || (nCount && !pHandles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        DWORD signalled = 0, first = WAIT_TIMEOUT;
        for (DWORD i = 0; i < nCount; ++i) {
            const DWORD r = WaitForSingleObject(pHandles[i], 0);
            if (r == WAIT_FAILED) return WAIT_FAILED;
            if (r == WAIT_OBJECT_0) {
                ++signalled;
                if (first == WAIT_TIMEOUT) first = i;
            }
        }
        if (bWaitAll ? nCount && signalled == nCount : signalled > 0) return WAIT_OBJECT_0 + (bWaitAll ? 0 : first);
        // what another thread sent is answered here, and ends the wait
        std::shared_ptr<Queue> q = (dwWakeMask & QS_ALLINPUT) ? MyQueue() : nullptr;
        if (q && (dwWakeMask & QS_SENDMESSAGE) && DeliverSent(*q)) return WAIT_OBJECT_0 + nCount;
        MSG m;
        if (q && (dwWakeMask & QS_ALLEVENTS) && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | (QS_POSTMESSAGE << 16)))
            return WAIT_OBJECT_0 + nCount;
        if (dwMilliseconds != INFINITE &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(dwMilliseconds))
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

YXPLAT_API BOOL WaitMessage(void) {
    std::shared_ptr<Queue> q = MyQueue();
    if (!q) return FALSE;
    if (DeliverSent(*q)) return TRUE;
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        HWND who = GetCapture();
        if (!who) who = GetActiveWindow();
        RunDialogScript(who);
        if (Presenting()) PaintAll();
    }
    if (!WaitForMessage(nullptr, 0, 0, -1)) return FALSE;
    DeliverSent(*q);
    return TRUE;
}

YXPLAT_API BOOL InSendMessage(void) { return InSentMessage() ? TRUE : FALSE; }

YXPLAT_API LRESULT DispatchMessageA(const MSG *pMsg) {
    if (!pMsg) return 0;
    if (pMsg->message == kPresentInputMessage && PresentDispatch(*pMsg)) return 0;
    // a timer with a procedure calls it instead of the window procedure
    if (pMsg->message == WM_TIMER && pMsg->lParam) {
        if (pMsg->hwnd && !IsWindow(pMsg->hwnd)) return 0;
        reinterpret_cast<TIMERPROC>(pMsg->lParam)(pMsg->hwnd, WM_TIMER, pMsg->wParam, GetTickCount());
        return 0;
    }
    if (!pMsg->hwnd) return 0;
    std::shared_ptr<Window> w = GetWindow(pMsg->hwnd);
    if (!w) return 0;
    return w->proc(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam);
}
