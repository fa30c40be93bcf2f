// IsProcessorFeaturePresent over cpuid. The answers are found at the first
// call: __builtin_cpu_supports would link a copy of libgcc's detection into
// every library, each run by a constructor at load, and cpuid is dear under
// a hypervisor.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

uint64_t Features() {
    static const uint64_t bits = [] {
        uint64_t f = 0;
#if defined(__x86_64__) || defined(__i386__)
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
        auto set = [&](int feature, bool on) {
            if (on) f |= uint64_t{1} << feature;
        };
        set(PF_XMMI_INSTRUCTIONS_AVAILABLE, d & bit_SSE);
        set(PF_XMMI64_INSTRUCTIONS_AVAILABLE, d & bit_SSE2);
        set(PF_SSE3_INSTRUCTIONS_AVAILABLE, c & bit_SSE3);
        set(PF_SSSE3_INSTRUCTIONS_AVAILABLE, c & bit_SSSE3);
        set(PF_SSE4_1_INSTRUCTIONS_AVAILABLE, c & bit_SSE4_1);
        set(PF_SSE4_2_INSTRUCTIONS_AVAILABLE, c & bit_SSE4_2);
        // the wide registers only where the system saves them (XCR0 bits 1 and 2)
        bool avx = false;
        if ((c & bit_OSXSAVE) && (c & bit_AVX)) {
            unsigned lo, hi;
            __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
            avx = (lo & 6) == 6;
        }
        set(PF_AVX_INSTRUCTIONS_AVAILABLE, avx);
        if (avx && __get_cpuid_count(7, 0, &a, &b, &c, &d)) set(PF_AVX2_INSTRUCTIONS_AVAILABLE, b & bit_AVX2);
#endif
        return f;
    }();
    return bits;
}

std::atomic<uint64_t> g_hidden{0};

} // namespace

YXPLAT_API BOOL IsProcessorFeaturePresent(DWORD ProcessorFeature) {
    return ProcessorFeature < 64 && (((Features() & ~g_hidden.load(std::memory_order_relaxed)) >> ProcessorFeature) & 1)
               ? TRUE
               : FALSE;
}

YXPLAT_API void YxTestHideProcessorFeature(DWORD nFeature, BOOL bHide) {
    if (nFeature >= 64) return;
    if (bHide) g_hidden.fetch_or(uint64_t{1} << nFeature);
    else g_hidden.fetch_and(~(uint64_t{1} << nFeature));
}
