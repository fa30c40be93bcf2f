// Events, waits and recursive critical sections.
#include "sync.h"

#include <chrono>
#include <new>

namespace yx::plat {
namespace {

// Waits treat events and threads alike: WaitForSingleObject sleeps on the object's cv until
// Signalled() holds, then calls Consume() under the same mu. An event is one flag that SetEvent
// and ResetEvent change under mu; consuming clears it unless the event is manual, so two SetEvent
// calls before a wait release one auto-reset waiter, not two. Critical sections stand apart, each
// a slot pointing to a recursive mutex on the heap.
struct Event : Waitable {
    Event() : Waitable(KernelKind::Event) {}
    bool manual = false;
    bool signalled = false;
    bool Signalled() const override { return signalled; }
    void Consume() override {
        if (!manual) signalled = false;
    }
};

std::shared_ptr<Event> GetEvent(HANDLE h) { return GetKernelObject<Event>(h, KernelKind::Event); }

std::recursive_mutex *Impl(CRITICAL_SECTION *pcs) {
    // A zero-filled section (static storage) is set up on first use.
    auto *slot = reinterpret_cast<std::atomic<void *> *>(&pcs->impl);
    void *p = slot->load(std::memory_order_acquire);
    if (p) return static_cast<std::recursive_mutex *>(p);
    auto *fresh = new std::recursive_mutex;
    void *expected = nullptr;
    // When two threads race here, one installs its mutex; the other's exchange fails and loads the
    // winner into expected, so it deletes its own and both lock the same one. The release half
    // pairs with the acquire load above, making the constructed mutex visible.
    if (slot->compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return static_cast<std::recursive_mutex *>(expected);
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

// Impl views the plain pointer field as an atomic, which needs equal sizes.
static_assert(sizeof(std::atomic<void *>) == sizeof(void *), "critical section slot");

YXPLAT_API HANDLE CreateEventA(void *pSecurity, BOOL bManualReset, BOOL bInitialState, LPCSTR pszName) {
    auto make = [&]() -> std::shared_ptr<KernelObject> {
        auto ev = std::make_shared<Event>();
        ev->manual = bManualReset != FALSE;
        ev->signalled = bInitialState != FALSE;
        return ev;
    };
    bool existed = false, wrongKind = false;
    std::shared_ptr<KernelObject> ev =
        pszName ? OpenOrCreateNamed(pszName, KernelKind::Event, make, &existed, &wrongKind) : make();
    if (!ev) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HANDLE h = NewKernelHandle(ev);
    // Set on success too, since the handle alone does not tell a new event from an existing one.
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

YXPLAT_API BOOL SetEvent(HANDLE hEvent) {
    std::shared_ptr<Event> ev = GetEvent(hEvent);
    if (!ev) return FALSE;
    {
        std::lock_guard<std::mutex> lock(ev->mu);
        ev->signalled = true;
    }
    // Every waiter wakes, but with an auto-reset event the first to retake mu clears the flag and
    // the rest sleep on.
    ev->cv.notify_all();
    return TRUE;
}

YXPLAT_API BOOL ResetEvent(HANDLE hEvent) {
    std::shared_ptr<Event> ev = GetEvent(hEvent);
    if (!ev) return FALSE;
    std::lock_guard<std::mutex> lock(ev->mu);
    ev->signalled = false;
    return TRUE;
}

YXPLAT_API DWORD WaitForSingleObject(HANDLE h, DWORD dwMilliseconds) {
    std::shared_ptr<KernelObject> obj = KernelTable().Get(FromHandle(h));
    // The kind check is what makes the cast to Waitable below valid. obj holds a reference, so the
    // object outlives the whole wait.
    if (!obj || (obj->kind != KernelKind::Event && obj->kind != KernelKind::Thread)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    auto *w = static_cast<Waitable *>(obj.get());
    std::unique_lock<std::mutex> lock(w->mu);
    auto ready = [w] { return w->Signalled(); };
    if (dwMilliseconds == INFINITE) {
        w->cv.wait(lock, ready);
    } else if (!w->cv.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), ready)) {
        return WAIT_TIMEOUT;
    }
    w->Consume();
    return WAIT_OBJECT_0;
}

YXPLAT_API void InitializeCriticalSection(CRITICAL_SECTION *pcs) {
    if (pcs) pcs->impl = new std::recursive_mutex;
}

YXPLAT_API void DeleteCriticalSection(CRITICAL_SECTION *pcs) {
    if (!pcs) return;
    // No thread may hold or be entering the section here. A null slot is fine, as deleting null
    // does nothing.
    delete static_cast<std::recursive_mutex *>(pcs->impl);
    pcs->impl = nullptr;
}

// The owning thread may enter again; each entry needs its own leave.
YXPLAT_API void EnterCriticalSection(CRITICAL_SECTION *pcs) { Impl(pcs)->lock(); }
YXPLAT_API BOOL TryEnterCriticalSection(CRITICAL_SECTION *pcs) { return Impl(pcs)->try_lock() ? TRUE : FALSE; }
YXPLAT_API void LeaveCriticalSection(CRITICAL_SECTION *pcs) { Impl(pcs)->unlock(); }
