// The process-wide table of bitmap hand-over values the toolkit gave out.
#include "comutil.h"

#include <unordered_map>

namespace {
struct HandOvers {
    std::mutex lock;
    std::unordered_map<HGLOBAL, int> kinds;
};
HandOvers &TheHandOvers() {
    static auto *t = new HandOvers;
    return *t;
}
} // namespace

YXPLAT_API void YxHandOverRecord(HGLOBAL hMem, int nKind) {
    if (!hMem || (nKind != YXHANDOVER_BLOCK && nKind != YXHANDOVER_RECORD)) return;
    HandOvers &t = TheHandOvers();
    std::lock_guard<std::mutex> g(t.lock);
    t.kinds[hMem] = nKind;
}

YXPLAT_API void YxHandOverForget(HGLOBAL hMem) {
    HandOvers &t = TheHandOvers();
    std::lock_guard<std::mutex> g(t.lock);
    t.kinds.erase(hMem);
}

YXPLAT_API int YxHandOverKind(HGLOBAL hMem) {
    if (!hMem) return 0;
    int kind = 0;
    {
        HandOvers &t = TheHandOvers();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.kinds.find(hMem);
        if (it != t.kinds.end()) kind = it->second;
    }
    // a block freed without being forgotten no longer counts
    return kind && GlobalSize(hMem) > 0 ? kind : 0;
}
