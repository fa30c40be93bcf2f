// The portable set of the filter loops, and the choice between the sets.
#define YX_FILTER_BYTES 16
#define YX_FILTER_NS portable
#include "filterloops_impl.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace yx::imgproc::loops {

#if defined(__x86_64__) || defined(__i386__)
namespace avx2 {
extern const FilterLoops kLoops;
}
#endif

Quotient MakeQuotient(int32_t nBase, int32_t nDivisor, int32_t nBias, uint32_t nMaxAcc) {
    Quotient q;
    q.nBase = nBase;
    q.nDivisor = nDivisor;
    q.nBias = nBias;
    // both sides of 0 in 16 bits, the bias in 16 bits too
    const int64_t nLow = nBase, nHigh = int64_t{nBase} + nMaxAcc;
    if (nLow > 0 || nLow < -65535 || nHigh < 0 || nHigh > 65535 || nBias < -32768 || nBias > 32767) return q;
    if (nDivisor == 1 || nDivisor == -1 || nDivisor == INT32_MIN) return q;
    const uint64_t d = uint64_t(std::abs(int64_t{nDivisor}));
    nMaxAcc = uint32_t(std::max(-nLow, nHigh));
    // the largest shift whose multiplier fits 16 bits
    for (int k = 16; k >= 0; --k) {
        const uint64_t N = uint64_t{1} << (16 + k);
        const uint64_t M = (N + d - 1) / d;
        if (M > 65535) continue;
        // M ≥ N / d: each quotient can only come out too large, at the
        // largest s it stands for
        bool bExact = true;
        for (uint64_t s = d - 1; bExact; s += d) {
            const uint64_t sLast = std::min<uint64_t>(s, nMaxAcc);
            bExact = (sLast * M) >> (16 + k) == sLast / d;
            if (s >= nMaxAcc) break;
        }
        if (bExact) {
            q.bMagic = true;
            q.uMagic = uint16_t(M);
            q.nShift = k;
            q.uZero = uint16_t(-nLow);
            q.bNegative = nDivisor < 0;
        }
        break;
    }
    return q;
}

const FilterLoops &PortableFilters() { return portable::kLoops; }

const FilterLoops *Avx2Filters() {
#if defined(__x86_64__) || defined(__i386__)
    if (IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE)) return &avx2::kLoops;
#endif
    return nullptr;
}

const FilterLoops &Filters() {
    // asked at every filter call: cheap beside a row, and tests can switch
    const char *e = std::getenv("YX_IMGPROC_PORTABLE");
    if (e && *e && *e != '0') return PortableFilters();
    static const FilterLoops *pAvx2 = Avx2Filters();
    return pAvx2 ? *pAvx2 : PortableFilters();
}

} // namespace yx::imgproc::loops
