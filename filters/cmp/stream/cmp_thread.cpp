// Per-thread coder state, the processor variant, parameter defaults and the
// MCU size of a sampling row.
#include "cmp_internal.h"

#include <yx/yxplatform.h>

#include <cstdlib>
#include <sys/mman.h>
#include <cstring>

namespace yx::cmp {
namespace {

// TLS_OUT_OF_INDEXES means that there is no slot, before loading or after unloading, and CmpThread
// then returns null.
DWORD g_slot = TLS_OUT_OF_INDEXES;
// Negative until CmpDetectCpu has run once.
int g_variant = -1;

// Also copes with a record whose setup stopped halfway, as the untouched pointers are still null
// from calloc.
void FreeThreadData(YorlCmpThreadData *t) {
    if (!t) return;
    CmpEndOperation(*t);
    CmpFreeDerivedCache(*t);
    for (void *&s : t->apStats) {
        std::free(s);
        s = nullptr;
    }
    // The record lies inside this block, so it goes last and t is invalid afterwards.
    std::free(t->pRaw);
}

void ThreadDetach() {
    if (g_slot == TLS_OUT_OF_INDEXES) return;
    // Reads the slot directly, because CmpThread would create a record for a thread that never had
    // one.
    auto *t = static_cast<YorlCmpThreadData *>(TlsGetValue(g_slot));
    if (!t) return;
    // Cleared before the memory is released, so the slot never holds a pointer to a freed record.
    TlsSetValue(g_slot, nullptr);
    FreeThreadData(t);
}

__attribute__((constructor)) void CmpProcessAttach() {
    g_slot = TlsAlloc();
    YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
}

// Order matters: the callback is removed first, the calling thread's record is freed while the
// slot can still be read, and only then is the slot given back.
__attribute__((destructor)) void CmpProcessDetach() {
    YxUnregisterThreadDetach(ThreadDetach);
    ThreadDetach(); // the thread that unloads us
    if (g_slot != TLS_OUT_OF_INDEXES) TlsFree(g_slot);
    g_slot = TLS_OUT_OF_INDEXES;
}

} // namespace

// Test hook: records cannot be made while it is set.
bool g_bRefuseThreadRecords = false;

// Expects zeroed memory and does not clean up after a failure; CmpThread does that through
// FreeThreadData.
int CmpInitThreadData(YorlCmpThreadData *t) {
    // These pointers lead into the record itself, so a record must not be copied or moved.
    for (int i = 0; i < 32; ++i) t->apBlock[i] = t->aBlocks[i];
    // Each thread has its own copy of the sampling table, and CmpInitParams and CmpMcuSize read
    // that copy.
    std::memcpy(t->sampling, kSamplingConfigs, sizeof(t->sampling));
    t->groups[0].nSize = 256;
    t->groups[1].nSize = 33;
    t->groups[2].nSize = 272;
    for (void *&s : t->apStats) {
        s = std::calloc(1, 6144);
        if (!s) return kErrNoMemory;
    }
    t->hFile = -1;
    t->nScrambleStart = -1;
    t->nScrambleLength = -1;
    t->nChunkSize = 1024;
    return kCmpOk;
}

YorlCmpThreadData *CmpThread() {
    // A thread without a record of its own gets none: sharing one record
    // between threads would mix their tables and buffers.
    if (g_slot == TLS_OUT_OF_INDEXES) return nullptr;
    auto *t = static_cast<YorlCmpThreadData *>(TlsGetValue(g_slot));
    if (t) return t;
    // The 31 spare bytes allow rounding up to a 32-byte boundary: a block at 0x1010 gives a record
    // at 0x1020.
    void *raw = g_bRefuseThreadRecords ? nullptr : std::calloc(1, sizeof(YorlCmpThreadData) + 31);
    if (!raw) return nullptr;
    auto *aligned = reinterpret_cast<YorlCmpThreadData *>((reinterpret_cast<uintptr_t>(raw) + 31) & ~uintptr_t{31});
    // free needs the original address, which rounding may have changed.
    aligned->pRaw = raw;
    if (CmpInitThreadData(aligned) != kCmpOk || !TlsSetValue(g_slot, aligned)) {
        FreeThreadData(aligned);
        return nullptr;
    }
    return aligned;
}

int CmpDetectCpu() {
    if (g_variant < 0) {
        int v = 0;
#if defined(__x86_64__) || defined(__i386__)
        // Variant 2 needs both AVX2 and a packed inverse transform routine to call.
        if (IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) && g_pfnInverseDctPacked) v = 2;
#endif
        const char *e = std::getenv("YX_CMP_PORTABLE");
        // A non-empty value that does not begin with 0 forces variant 0. Since the result is kept,
        // later changes to the environment have no effect.
        if (e && *e && *e != '0') v = 0;
        g_variant = v; // idempotent: every thread computes the same value
    }
    return g_variant;
}

// Replaces an earlier buffer of the plan. A block takes 128 bytes, 64 coefficients of 16 bits, and
// the 64 spare bytes serve to align the start. On failure both pointers stay null.
int16_t *CmpAllocCoefficients(CmpPlan &pl, uint64_t nBlocks) {
    CmpFreeCoefficients(pl);
    // calloc keeps the zero pages of a fresh mapping untouched until used
    void *raw = std::calloc(static_cast<size_t>(nBlocks) * 128 + 64, 1);
    if (!raw) return nullptr;
    pl.pCoefficientMemory = raw;
    pl.pCoefficients = reinterpret_cast<int16_t *>((reinterpret_cast<uintptr_t>(raw) + 63) & ~uintptr_t{63});
    // every scan walks the whole buffer: large pages spare most of the page
    // faults and TLB misses (only the 2 MB-aligned inside can have them)
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    // The start is rounded up and the end down, so only whole 2 MB pages inside the buffer are
    // named. 10000 blocks are 1280000 bytes and can never hold one. The call is a hint, so its
    // result does not matter.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(raw) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(raw) + static_cast<size_t>(nBlocks) * 128) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    return pl.pCoefficients;
}

void CmpFreeCoefficients(CmpPlan &pl) {
    std::free(pl.pCoefficientMemory);
    // Cleared so that a second call has nothing left to free.
    pl.pCoefficientMemory = nullptr;
    pl.pCoefficients = nullptr;
}

// Releases what one operation allocated and makes the record ready for the next. The statistics
// blocks and the derived cache are kept for reuse until the thread ends. Calling it twice does no
// harm.
void CmpEndOperation(YorlCmpThreadData &t) {
    CmpFreeCoefficients(t.plan);
    std::free(t.plan.pWork8000);
    t.plan.pWork8000 = nullptr;
    std::free(t.plan.pTileOffsets);
    std::free(t.plan.pTileCounts);
    t.plan.pTileOffsets = t.plan.pTileCounts = nullptr;
    for (void *&w : t.pWork) {
        std::free(w);
        w = nullptr;
    }
    t.dec.pScratch = nullptr; // lives in pWork[0]
    t.nMode = 0;
    t.dec.nPhase = 0;
}

// Clears everything first, so it must run before any field is set by the caller.
void CmpInitParams(YorlCmpThreadData &t, CmpCodecParams &p, int nRow) {
    std::memset(&p, 0, sizeof(p));
    p.nTileWidth = p.nTileLength = 65535;
    p.nStreamKind = kKindJpeg;
    p.nQuality = 25;
    p.nCropRight = p.nCropBottom = 32767;
    p.bHold = 1;
    p.nSearchLimit = 4000;
    p.nPage = 1;
    p.nByteOrder = 0x4949;
    p.nPasses = 1;
    p.uRowFlags = 7;
    p.bFirstOutput = 1;
    p.nBitsPerSample = 8;
    int kind, comps;
    switch (nRow) {
    case 0: case 9: kind = 0; comps = 1; break;
    case 10: kind = 6; comps = 1; break;
    case 11: kind = 7; comps = 1; break;
    case 12: kind = 8; comps = 3; break;
    case 2: case 3: case 4: case 5: kind = 2; comps = 3; break;
    // Row 1 and rows without a case of their own, such as 6 to 8, end up as row 1, so the table
    // lookups below stay within range.
    default: nRow = 1; kind = 2; comps = 3; break;
    }
    p.nSamplingRow = nRow;
    p.nColourKind = kind;
    p.nComponents = comps;
    for (int i = 0; i < 4; ++i) {
        p.nHFactor[i] = t.sampling[nRow].h[i];
        p.nVFactor[i] = t.sampling[nRow].v[i];
    }
    std::memcpy(p.nPixelDesc, kColourKinds[kind].desc, sizeof(p.nPixelDesc));
}

int CmpMcuSize(const YorlCmpThreadData &t, const CmpCodecParams &p, int32_t *pW, int32_t *pH) {
    if (p.nSamplingRow < 0 || p.nSamplingRow > 13) return kErrFormatNumber;
    // Lossless coding works on samples instead of 8 by 8 blocks, so its unit is one full row.
    if (p.uFlags & kFlagLossless) {
        *pW = p.nWidth;
        *pH = 1;
        return kCmpOk;
    }
    const CmpSampling &s = t.sampling[p.nSamplingRow];
    int hmax = 0, vmax = 0, sum = 0, pmax = 0;
    for (int i = 0; i < s.nComponents && i < 4; ++i) {
        const int h = s.h[i], v = s.v[i];
        if (h < 1 || h > 4 || v < 1 || v > 4) return kErrFactors;
        sum += h * v;
        if (h > hmax) hmax = h;
        if (v > vmax) vmax = v;
        if (h * v > pmax) pmax = h * v;
    }
    // One component must have both largest factors. 2x2, 1x1, 1x1 passes and gives 16 by 16
    // pixels; 2x1 with 1x2 has a largest product of 2 against 2 * 2 = 4 and is refused.
    if (s.nComponents < 1 || sum > 64 || pmax != hmax * vmax) return kErrFactors;
    *pW = 8 * hmax;
    *pH = 8 * vmax;
    return kCmpOk;
}

} // namespace yx::cmp
