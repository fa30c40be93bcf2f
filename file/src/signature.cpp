// Matching the plug-ins' declared signatures against a file's first bytes.
#include "signature.h"

#include <algorithm>
#include <vector>

namespace yx::file {
namespace {

#include "signatures.inc"

struct Index {
    std::vector<const SignatureWay *> bySlot[kSlotCount];
    size_t reach = 0;
};

const Index &Ways() {
    static const Index index = [] {
        Index ix;
        for (const SignatureWay &w : kSignatureWays) {
            const int slot = SlotForCode(w.code);
            if (slot == kNoSlot) continue;
            ix.bySlot[slot].push_back(&w);
            for (uint32_t i = 0; i < w.count; ++i)
                ix.reach = std::max<size_t>(ix.reach, kSignatureTests[w.first + i].offset + size_t{1});
        }
        return ix;
    }();
    return index;
}

bool Holds(const SignatureWay &w, const uint8_t *head, size_t n) {
    for (uint32_t i = 0; i < w.count; ++i) {
        const SignatureTest &t = kSignatureTests[w.first + i];
        if (t.offset >= n) return false;
        const uint8_t v = head[t.offset];
        if (!((t.bits[v >> 6] >> (v & 63)) & 1)) return false;
    }
    return true;
}

} // namespace

size_t SignatureReach() { return Ways().reach; }

bool MayBeFormat(int nSlot, const uint8_t *head, size_t n) {
    if (nSlot < 0 || nSlot >= kSlotCount) return true;
    const auto &ways = Ways().bySlot[nSlot];
    if (ways.empty()) return true;
    return std::any_of(ways.begin(), ways.end(), [&](const SignatureWay *w) { return Holds(*w, head, n); });
}

} // namespace yx::file
