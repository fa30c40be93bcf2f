// Threads over pthreads (detached; the handle keeps the outcome).
#include "sync.h"
#include "threadstate.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

namespace yx::plat {
namespace {

// Runs Win32-style threads on detached pthreads and keeps each one's outcome in a shared record
// behind a kernel handle. CreateThread stores the record in the handle table and gives Trampoline
// a second reference, so the record outlives whichever of handle and thread goes first. Trampoline
// reports its tid, waits until it is resumed, runs the start routine and the thread-exit sequence,
// then marks the record finished. One mutex and condition variable carry all three signals: tid
// known, suspend count zero, thread finished.
struct Thread : Waitable {
    Thread() : Waitable(KernelKind::Thread) {}
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID param = nullptr;
    DWORD tid = 0;
    DWORD suspendCount = 0;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = 0; // THREAD_PRIORITY_NORMAL
    bool Signalled() const override { return finished; }
};

void *Trampoline(void *arg) {
    // pthread_create passes a bare pointer, so the reference travels in a heap-allocated
    // shared_ptr. Once the thread runs, the holder is its to delete.
    auto *holder = static_cast<std::shared_ptr<Thread> *>(arg);
    std::shared_ptr<Thread> t = std::move(*holder);
    delete holder;
    {
        std::unique_lock<std::mutex> lock(t->mu);
        // Set before the wait for resumption, because CreateThread blocks until tid is nonzero and
        // has to return for a suspended thread too.
        t->tid = static_cast<DWORD>(gettid());
        t->cv.notify_all();
        t->cv.wait(lock, [&] { return t->suspendCount == 0; });
    }
    DWORD code = t->start(t->param);
    // The libraries' thread detach has run by the time a wait on the thread ends.
    RunThreadExit();
    {
        std::lock_guard<std::mutex> lock(t->mu);
        // Code and flag change under one lock, so a reader that sees finished also sees the final
        // exit code.
        t->exitCode = code;
        t->finished = true;
    }
    t->cv.notify_all();
    return nullptr;
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HANDLE CreateThread(void *pSecurity, size_t dwStackSize, LPTHREAD_START_ROUTINE pfnStart, LPVOID pParam,
                               DWORD dwFlags, DWORD *pdwThreadId) {
    if (!pfnStart) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto t = std::make_shared<Thread>();
    t->start = pfnStart;
    t->param = pParam;
    t->suspendCount = (dwFlags & CREATE_SUSPENDED) ? 1 : 0;
    // The handle comes first, so a failure here leaves no thread to undo. The later failure paths
    // take the table entry out again.
    HANDLE h = NewKernelHandle(t);
    if (!h) return nullptr;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize) {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
        size_t size = dwStackSize < minimum ? minimum : dwStackSize;
        // Rounds up to whole pages: with 4096-byte pages, 20000 becomes 24095 / 4096 * 4096 =
        // 20480. The guard skips the rounding where the addition would overflow.
        if (size <= SIZE_MAX - page) size = (size + page - 1) / page * page;
        if (pthread_attr_setstacksize(&attr, size) != 0) {
            pthread_attr_destroy(&attr);
            KernelTable().Remove(FromHandle(h));
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    auto *holder = new std::shared_ptr<Thread>(t);
    pthread_t pt;
    int rc = pthread_create(&pt, &attr, Trampoline, holder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread started, so the holder still belongs to this call.
        delete holder;
        KernelTable().Remove(FromHandle(h));
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> lock(t->mu);
        // The new thread sets tid itself; waiting here lets the caller get a valid identifier
        // whenever a handle comes back.
        t->cv.wait(lock, [&] { return t->tid != 0; });
        if (pdwThreadId) *pdwThreadId = t->tid;
    }
    return h;
}

// Answers the previous suspend count, (DWORD)-1 for a bad handle.
YXPLAT_API DWORD ResumeThread(HANDLE hThread) {
    std::shared_ptr<Thread> t = GetKernelObject<Thread>(hThread, KernelKind::Thread);
    if (!t) return 0xFFFFFFFFu;
    DWORD previous;
    {
        std::lock_guard<std::mutex> lock(t->mu);
        previous = t->suspendCount;
        // The count stops at zero: a thread created suspended answers 1 and starts, and a further
        // call answers 0 and changes nothing.
        if (t->suspendCount) --t->suspendCount;
    }
    t->cv.notify_all();
    return previous;
}

YXPLAT_API BOOL GetExitCodeThread(HANDLE hThread, DWORD *pdwExitCode) {
    std::shared_ptr<Thread> t = GetKernelObject<Thread>(hThread, KernelKind::Thread);
    if (!t) return FALSE;
    if (!pdwExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(t->mu);
    *pdwExitCode = t->finished ? t->exitCode : STILL_ACTIVE;
    return TRUE;
}

// The identifier is asked for on every message and socket call: kept per
// thread, and forgotten in a forked child (whose thread is a new one).
namespace {
thread_local DWORD t_threadId = 0;
void ForgetThreadId() { t_threadId = 0; }
// Registered when the library loads. The handler goes in the child slot, so the parent keeps its
// cached identifier.
__attribute__((constructor)) void RegisterForget() { pthread_atfork(nullptr, nullptr, ForgetThreadId); }
} // namespace

YXPLAT_API DWORD GetCurrentThreadId(void) {
    if (!t_threadId) t_threadId = static_cast<DWORD>(gettid());
    return t_threadId;
}

YXPLAT_API void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

YXPLAT_API BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
    std::shared_ptr<Thread> t = GetKernelObject<Thread>(hThread, KernelKind::Thread);
    // Both ends of the range are accepted, so -15 and 15 pass and 16 is refused.
    if (!t || nPriority < -15 || nPriority > 15) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(t->mu);
    t->priority = nPriority;
    return TRUE;
}

YXPLAT_API int GetThreadPriority(HANDLE hThread) {
    std::shared_ptr<Thread> t = GetKernelObject<Thread>(hThread, KernelKind::Thread);
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard<std::mutex> lock(t->mu);
    return t->priority;
}
