// Thread-local storage and the one thread-exit registry. Values live in a
// per-thread block reached through a plain thread_local pointer, which stays
// readable while the pthread key destructor runs the detach handlers; the key
// destructor makes this work for every thread, not only CreateThread's.
#include "threadstate.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace yx::plat {
namespace {

// Gives each thread a block of TLS slots and runs the detach work when the thread ends. The block
// is made on the first TlsSetValue or other creating call and entered in a shared list of live
// blocks, which lets TlsAlloc and TlsFree clear a slot in other threads. RunThreadExit copies the
// registered handlers, runs them in order, then the layer's cleanups, and frees the block last. It
// is reached from the pthread key destructor or by a direct call, and the second of the two finds
// nothing to do.
thread_local ThreadState *t_state = nullptr;

struct Handler {
    YX_THREAD_DETACH pfn;
    int order;
    uint64_t seq;
};

struct TlsState {
    std::mutex mu; // guards everything below but inUse reads
    std::atomic<bool> inUse[kTlsSlots] = {};
    std::set<ThreadState *> live;
    std::vector<Handler> handlers;
    std::vector<void (*)()> layerCleanups;
    uint64_t seq = 0;
    pthread_key_t key;
};

// Declared ahead because State() hands it to pthread_key_create, while its own work leads back to
// State().
void KeyDestructor(void *);

TlsState &State() {
    // The static initializer runs once even when threads race to it. The object is never deleted,
    // so threads ending during process shutdown still find it.
    static TlsState *s = [] {
        auto *st = new TlsState;
        pthread_key_create(&st->key, KeyDestructor);
        return st;
    }();
    return *s;
}

void KeyDestructor(void *) { RunThreadExit(); }

// Takes no lock. The range test comes first to keep the array access in bounds, and the acquire
// load pairs with the release stores in TlsAlloc and TlsFree.
bool ValidIndex(DWORD i) { return i < kTlsSlots && State().inUse[i].load(std::memory_order_acquire); }

} // namespace

ThreadState *CurrentThreadState(bool bCreate) {
    if (t_state || !bCreate) return t_state;
    TlsState &s = State();
    auto *st = new (std::nothrow) ThreadState;
    if (!st) return nullptr;
    st->tid = static_cast<DWORD>(gettid());
    {
        std::lock_guard<std::mutex> lock(s.mu);
        s.live.insert(st);
    }
    // pthread calls a key's destructor just for threads whose value is non-null, so this store is
    // what arms the exit sequence.
    pthread_setspecific(s.key, st);
    t_state = st;
    return st;
}

void RegisterLayerThreadCleanup(void (*pfn)()) {
    TlsState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.layerCleanups.push_back(pfn);
}

void RunThreadExit() {
    ThreadState *st = t_state;
    // A thread without a block has nothing to run. The flag stops a handler that gets back here
    // from starting the sequence twice.
    if (!st || st->exiting) return;
    st->exiting = true;
    TlsState &s = State();
    std::vector<Handler> handlers;
    std::vector<void (*)()> cleanups;
    {
        // The lists are copied so the callbacks run without the mutex. It is not recursive, so a
        // handler calling TlsAlloc or TlsFree would otherwise deadlock.
        std::lock_guard<std::mutex> lock(s.mu);
        handlers = s.handlers;
        cleanups = s.layerCleanups;
    }
    // Lower orders run first and equal ones keep their list order: orders 5, 1, 5 run as the 1,
    // then the two 5s as registered.
    std::stable_sort(handlers.begin(), handlers.end(),
                     [](const Handler &a, const Handler &b) { return a.order < b.order; });
    for (const Handler &h : handlers) h.pfn();
    for (auto fn : cleanups) fn();
    {
        // The block must leave the live list before the delete, or TlsAlloc and TlsFree would
        // write into freed memory.
        std::lock_guard<std::mutex> lock(s.mu);
        s.live.erase(st);
    }
    // Clearing the value keeps the key destructor from firing later for a block that is already
    // gone.
    pthread_setspecific(s.key, nullptr);
    t_state = nullptr;
    delete st;
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API DWORD TlsAlloc(void) {
    TlsState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    for (DWORD i = 0; i < kTlsSlots; ++i) {
        if (s.inUse[i].load(std::memory_order_relaxed)) continue;
        // A fresh index reads 0 in every thread.
        for (ThreadState *st : s.live) st->tls[i].store(nullptr, std::memory_order_relaxed);
        // Published after the slots are cleared, so a thread that sees the index in use does not
        // read a former owner's value.
        s.inUse[i].store(true, std::memory_order_release);
        return i;
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return TLS_OUT_OF_INDEXES;
}

YXPLAT_API BOOL TlsFree(DWORD dwIndex) {
    TlsState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    if (dwIndex >= kTlsSlots || !s.inUse[dwIndex].load(std::memory_order_relaxed)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.inUse[dwIndex].store(false, std::memory_order_release);
    for (ThreadState *st : s.live) st->tls[dwIndex].store(nullptr, std::memory_order_relaxed);
    return TRUE;
}

// Sets the last error to ERROR_SUCCESS on success so that a stored 0 can be
// told from a failure.
YXPLAT_API LPVOID TlsGetValue(DWORD dwIndex) {
    if (!ValidIndex(dwIndex)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    ThreadState *st = CurrentThreadState(false);
    // A thread that never stored anything has no block; it reads null, and none is made for it.
    return st ? st->tls[dwIndex].load(std::memory_order_relaxed) : nullptr;
}

YXPLAT_API BOOL TlsSetValue(DWORD dwIndex, LPVOID pValue) {
    if (!ValidIndex(dwIndex)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ThreadState *st = CurrentThreadState(true);
    if (!st) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    st->tls[dwIndex].store(pValue, std::memory_order_relaxed);
    return TRUE;
}

// Registering a handler again only changes its order.
YXPLAT_API void YxRegisterThreadDetach(YX_THREAD_DETACH pfn, int nOrder) {
    if (!pfn) return;
    TlsState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    for (Handler &h : s.handlers)
        if (h.pfn == pfn) {
            // The entry keeps its place in the list, which still decides between handlers of equal
            // order.
            h.order = nOrder;
            return;
        }
    s.handlers.push_back(Handler{pfn, nOrder, s.seq++});
}

YXPLAT_API void YxUnregisterThreadDetach(YX_THREAD_DETACH pfn) {
    TlsState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.handlers.erase(std::remove_if(s.handlers.begin(), s.handlers.end(),
                                    [pfn](const Handler &h) { return h.pfn == pfn; }),
                     s.handlers.end());
}
