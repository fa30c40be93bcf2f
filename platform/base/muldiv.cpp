#include <yx/yxplatform.h>

#include <cstdint>
#include <cstring>

// (a * b) / c in 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit 32 bits.
YXPLAT_API int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) return -1;
    int64_t p = static_cast<int64_t>(nNumber) * nNumerator;
    int64_t d = nDenominator;
    bool neg = (p < 0) != (d < 0);
    uint64_t ap = p < 0 ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
    uint64_t ad = d < 0 ? static_cast<uint64_t>(-d) : static_cast<uint64_t>(d);
    uint64_t q = (ap + ad / 2) / ad;
    if (q > (neg ? 0x80000000ull : 0x7FFFFFFFull)) return -1;
    return neg ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}

YXPLAT_API int lstrlenA(LPCSTR psz) { return psz ? static_cast<int>(std::strlen(psz)) : 0; }
