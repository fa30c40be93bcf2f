// The kernel thread slot of an acquisition library, taken on first use: two
// threads racing for it keep one slot and give the other back.
#ifndef YX_ACQUIRE_THREAD_SLOT_H
#define YX_ACQUIRE_THREAD_SLOT_H

#include <yx/yxkernel.h>

#include <atomic>
#include <cstdint>

namespace yxacq {

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

inline uint32_t ClaimSlot(std::atomic<uint32_t> &slot) {
    uint32_t uSlot = slot.load();
    if (uSlot != kNoSlot) return uSlot;
    const uint32_t uNew = Y_TlsAlloc();
    if (uNew != kNoSlot) {
        uint32_t uExpected = kNoSlot;
        if (!slot.compare_exchange_strong(uExpected, uNew)) Y_TlsFree(uNew);
    }
    return slot.load();
}

} // namespace yxacq

#endif
