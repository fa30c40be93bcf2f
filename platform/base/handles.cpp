/*
 * Keeps the process's kernel objects in one handle table, with a per-thread last error and a
 * registry of names beside it. NewKernelHandle puts an object into the table, and CloseHandle
 * takes it out unless its kind has a release call of its own. OpenOrCreateNamed only finds or
 * makes the object; it gives out no handle.
 */
#include "handles.h"

#include <yxplat_testing.h>

#include <map>
#include <string>

namespace yx::plat {

namespace {
thread_local DWORD t_lastError = 0;

struct NameSpace {
    std::mutex mu;
    // Weak, so that a name does not keep its object alive. An expired entry stays until the name
    // is created again.
    std::map<std::string, std::weak_ptr<KernelObject>> names;
};
NameSpace &Names() {
    static NameSpace *ns = new NameSpace; // never destroyed: used until the last destructor
    return *ns;
}
} // namespace

HandleTable<KernelObject> &KernelTable() {
    static auto *table = new HandleTable<KernelObject>(kTagKernel);
    return *table;
}

std::atomic<int> &LiveCounter(Live which) {
    // Live::Count gives the size of the array and is not a valid index.
    static std::atomic<int> counters[static_cast<int>(Live::Count)];
    return counters[static_cast<int>(which)];
}

HANDLE NewKernelHandle(std::shared_ptr<KernelObject> obj) {
    uintptr_t v = KernelTable().Insert(std::move(obj));
    if (v == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ToHandle(v);
}

// The lock is held while make runs, so two threads asking for one name get one object; make must
// not come back here. A live object of another kind yields null with pWrongKind set.
std::shared_ptr<KernelObject> OpenOrCreateNamed(const char *pszName, KernelKind kind,
                                                const std::function<std::shared_ptr<KernelObject>()> &make,
                                                bool *pExisted, bool *pWrongKind) {
    *pExisted = *pWrongKind = false;
    NameSpace &ns = Names();
    std::lock_guard<std::mutex> lock(ns.mu);
    auto it = ns.names.find(pszName);
    if (it != ns.names.end()) {
        if (std::shared_ptr<KernelObject> obj = it->second.lock()) {
            if (obj->kind != kind) {
                *pWrongKind = true;
                return nullptr;
            }
            *pExisted = true;
            return obj;
        }
    }
    std::shared_ptr<KernelObject> obj = make();
    if (obj) ns.names[pszName] = obj;
    return obj;
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API DWORD GetLastError(void) { return t_lastError; }
YXPLAT_API void SetLastError(DWORD dwError) { t_lastError = dwError; }

// Global-memory blocks and internet handles live in the same table but are
// released with GlobalFree and InternetCloseHandle, searches with FindClose,
// never with CloseHandle.
YXPLAT_API BOOL CloseHandle(HANDLE h) {
    HandleTable<KernelObject> &table = KernelTable();
    // This reference outlives Remove, so the object is not destroyed inside it. Of two threads
    // closing one handle, the one whose Remove fails gets the error.
    std::shared_ptr<KernelObject> obj = table.Get(FromHandle(h));
    if (!obj || obj->kind == KernelKind::GlobalBlock || obj->kind == KernelKind::Internet ||
        obj->kind == KernelKind::Search ||
        !table.Remove(FromHandle(h))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

YXPLAT_API void YxTestLiveCounts(YxLiveCounts *pCounts) {
    if (!pCounts) return;
    int handles = 0;
    for (const auto &kv : KernelTable().Snapshot())
        if (kv.second->kind != KernelKind::GlobalBlock) ++handles;
    pCounts->nHandles = handles;
    pCounts->nGlobalBlocks = LiveCounter(Live::GlobalBlocks).load();
    pCounts->nViews = LiveCounter(Live::Views).load();
    pCounts->nGdiObjects = LiveCounter(Live::GdiObjects).load();
    pCounts->nWindows = LiveCounter(Live::Windows).load();
}
