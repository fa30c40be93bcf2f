// What the class library's sources share about YBase and its registers.
#ifndef YX_CLASSLIB_BASE_INTERNAL_H
#define YX_CLASSLIB_BASE_INTERNAL_H

#include "testing.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace yx::classlib {

// Guards the error list, its counters, the instance count and both
// registers: the bitmap window's paint worker records and registers while
// its window thread does.
std::mutex &ErrorListMutex();

// The class library's own module: the instance of its resources.
HINSTANCE ClassLibraryInstance();

// An operation running with status callbacks: lives on its stack.
struct StatusRecord {
    uint32_t uThreadId;
    YBase *pReceiver;
};

// The status dictionary: one StatusRecord per such operation, of any thread.
YDictionary &StatusDictionary();

// 1 when the pointer is a live bitmap object (a member of _BitmapDictionary).
int IsLiveBitmap(const void *pObject);

// Objects that left the dictionary so far: a thread's last live answer holds
// while no object has left since (the trampolines ask once per item).
extern std::atomic<uint64_t> g_removals;
extern __attribute__((tls_model("initial-exec"))) thread_local const void *t_lastLive;
extern __attribute__((tls_model("initial-exec"))) thread_local uint64_t t_lastRemovals;
inline bool IsLastLive(const void *pObject) {
    return pObject == t_lastLive && g_removals.load(std::memory_order_acquire) == t_lastRemovals;
}
// IsLiveBitmap with the thread's last answer looked at in place.
inline int IsLive(const void *pObject) { return IsLastLive(pObject) ? 1 : IsLiveBitmap(pObject); }

// The dictionary's item at the index when it is a bitmap object, else null
// (drawings, layers and groups are registered there too); the caller holds
// the error list's lock.
YBitmapBase *BitmapAt(int nIndex);

// Registers the running operation for status callbacks around its C call:
// with the owner's status-callback switch on, a record of this thread and
// the receiver goes into the status dictionary and YBase::StatusCS becomes
// the thread's status callback; the thread's callback is cleared whenever no
// operation of any thread is registered.
class ProgressScope {
public:
    ProgressScope(YBase *pOwner, YBase *pReceiver);
    ~ProgressScope();
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

private:
    StatusRecord m_record;
    bool m_bAdded;
};

// The bitmap objects of their own that owners keep: null for an owner of
// another class.
struct OwnMembers {
    static YBitmapBase **Playback(YBase *pOwner);
    static YBitmapBase **List(YBase *pOwner);
};

// Deletes a companion of that kind through its class's destructor.
void DeleteCompanion(tagYWRAPPEROBJECTTYPE nType, YBase *pCompanion);

// Not-loaded statuses of the libraries the bitmap classes call.
constexpr int kKernelNotLoaded = -1039;
constexpr int kDisplayNotLoaded = -1040;
constexpr int kFileNotLoaded = -1041;
constexpr int kImgProcNotLoaded = -1042;
constexpr int kEffectsNotLoaded = -1043;

} // namespace yx::classlib

#endif
