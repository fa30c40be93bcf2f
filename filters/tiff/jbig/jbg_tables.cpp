// Deterministic prediction follows from the resolution reduction: a pixel is
// predicted when only one of its values lets some completion of the block's
// unknown pixels reduce to the low-resolution pixel.
#include "jbg_tables.h"

#include <array>

namespace yx::jbg {
namespace {

struct DpTables {
    std::array<std::array<uint8_t, 8192>, 4> t{};
    DpTables() {
        for (int ph = 0; ph < 4; ++ph) {
            const int pos = kDpPos[ph];
            uint32_t later = 0; // the pixel and the positions after it
            for (int q = pos; q < 9; ++q) later |= RrBit(q);
            const int nFree = 8 - pos; // unknown positions after the pixel
            for (uint32_t k = 0; k < 4096; ++k) {
                if (k & later) continue;
                for (uint32_t target = 0; target < 2; ++target) {
                    bool can[2] = {false, false};
                    for (uint32_t v = 0; v < 2; ++v) {
                        for (uint32_t f = 0; f < (1u << nFree) && !can[v]; ++f) {
                            uint32_t idx = k | (v ? RrBit(pos) : 0u);
                            for (int q = 0; q < nFree; ++q)
                                if ((f >> q) & 1u) idx |= RrBit(pos + 1 + q);
                            if (kResReduce[idx] == target) can[v] = true;
                        }
                    }
                    t[ph][k | target << 12] = can[0] && !can[1] ? 0 : can[1] && !can[0] ? 1 : 2;
                }
            }
        }
    }
};

} // namespace

const uint8_t *DpTable(int phase) {
    static const DpTables tables;
    return tables.t[phase].data();
}

} // namespace yx::jbg
