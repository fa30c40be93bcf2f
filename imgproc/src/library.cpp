// Library start and stop, and the per-thread record kept in one of the
// kernel's virtual thread slots.
#include "imgproc_internal.h"

#include <atomic>
#include <cstdlib>

namespace yx::imgproc {
namespace {

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

std::atomic<uint32_t> g_slot{kNoSlot};
// Serves every thread whose own record cannot be made.
YorlImgProcThreadData g_fallback = {0};

YorlImgProcThreadData *MakeRecord(uint32_t uSlot) {
    auto *p = static_cast<YorlImgProcThreadData *>(std::calloc(1, sizeof(YorlImgProcThreadData)));
    if (!p) return nullptr;
    if (!Y_TlsSetValue(uSlot, reinterpret_cast<intptr_t>(p))) {
        std::free(p);
        return nullptr;
    }
    return p;
}

void FreeCallingThreadRecord() {
    const uint32_t uSlot = g_slot.load();
    if (uSlot == kNoSlot) return;
    auto *p = reinterpret_cast<YorlImgProcThreadData *>(Y_TlsGetValue(uSlot));
    if (!p) return;
    Y_TlsSetValue(uSlot, 0);
    std::free(p);
}

void ThreadDetach() { FreeCallingThreadRecord(); }

__attribute__((constructor)) void ProcessAttach() {
    // A shared object cannot refuse to load: without a slot or a record the
    // threads go on with the fallback record.
    const uint32_t uSlot = Y_TlsAlloc();
    if (uSlot == kNoSlot) return;
    g_slot.store(uSlot);
    MakeRecord(uSlot);
    YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
}

__attribute__((destructor)) void ProcessDetach() {
    YxUnregisterThreadDetach(ThreadDetach);
    FreeCallingThreadRecord();
    const uint32_t uSlot = g_slot.exchange(kNoSlot);
    if (uSlot != kNoSlot) Y_TlsFree(uSlot);
}

} // namespace

YorlImgProcThreadData *GetImgProcThreadData() {
    uint32_t uSlot = g_slot.load();
    if (uSlot == kNoSlot) {
        const uint32_t uNew = Y_TlsAlloc();
        if (uNew == kNoSlot) return &g_fallback;
        uint32_t uExpected = kNoSlot;
        if (!g_slot.compare_exchange_strong(uExpected, uNew)) Y_TlsFree(uNew);
        uSlot = g_slot.load();
    }
    if (auto *p = reinterpret_cast<YorlImgProcThreadData *>(Y_TlsGetValue(uSlot))) return p;
    if (auto *p = MakeRecord(uSlot)) return p;
    return &g_fallback;
}

} // namespace yx::imgproc
