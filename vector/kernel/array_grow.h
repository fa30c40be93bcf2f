// Growing a slot array, shared by the array functions and the pools' bulk
// insertion.
#pragma once

#include "veckernel_internal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>

namespace yx::vec {

// A block that outgrows kLargeBlock moves once into a block of more than
// kMappedBlock, which malloc maps of its own: its pages are only backed when
// touched (asked for as huge pages), and its realloc moves pages instead of
// copying bytes.
constexpr size_t kLargeBlock = size_t(4) << 20, kMappedBlock = size_t(32) << 20, kHugePage = size_t(2) << 20;

// Room for n more slots at the end; -1 when memory runs out (the array is
// then unchanged).
inline int GrowFor(_VECTORARRAY *a, int32_t n) {
    if (a->pData && static_cast<int64_t>(a->nCount) + n <= a->nCapacity) return YX_OK;
    // the capacity a slot at a time would have reached: whole grow steps
    const int64_t cap = a->pData ? a->nCapacity : 0, need = static_cast<int64_t>(a->nCount) + n;
    const int64_t newCap = cap + std::max<int64_t>(1, (need - cap + a->nGrowStep - 1) / a->nGrowStep) * a->nGrowStep;
    const int64_t bytes = newCap * a->nElementSize;
    if (newCap > INT32_MAX || bytes > (int64_t(1) << 40)) return YX_ERR_NO_MEMORY;
    // The capacity grows by the grow step, as callers and dumps see it; the
    // block underneath grows geometrically, so large drawings are not copied
    // again and again.
    const size_t usable = a->pData ? malloc_usable_size(a->pData) : 0;
    if (static_cast<size_t>(bytes) <= usable) {
        a->nCapacity = static_cast<int32_t>(newCap);
        return YX_OK;
    }
    size_t reserve = static_cast<size_t>(bytes);
    // doubling: each byte is copied about once however large the array grows
    if (usable > (1u << 16) && 2 * usable > reserve) reserve = 2 * usable;
    uint8_t *p = nullptr;
    if (reserve >= kLargeBlock && reserve <= kMappedBlock) {
        // only the used slots are copied, into pages not yet touched
        reserve = kMappedBlock + kHugePage;
        p = static_cast<uint8_t *>(std::malloc(reserve));
        if (p) {
            const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
            const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + reserve) & ~(kHugePage - 1);
            if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
            if (a->pData) std::memcpy(p, a->pData, static_cast<size_t>(a->nCount) * static_cast<size_t>(a->nElementSize));
            std::free(a->pData);
        }
    }
    if (!p) p = static_cast<uint8_t *>(std::realloc(a->pData, reserve));
    if (!p && reserve > static_cast<size_t>(bytes)) p = static_cast<uint8_t *>(std::realloc(a->pData, static_cast<size_t>(bytes)));
    if (!p) return YX_ERR_NO_MEMORY;
    a->pData = p;
    a->nCapacity = static_cast<int32_t>(newCap);
    return YX_OK;
}

// n slots at the end of an array without freed slots, left for the caller
// to fill: the first one's index, or a failure (the array unchanged).
inline int AppendSlots(_VECTORARRAY *a, int32_t n) {
    if (!a || a->nElementSize < 4 || a->nGrowStep < 1 || n < 0 || a->nLive != a->nCount) return YX_ERR_PARAMETER;
    const int r = GrowFor(a, n);
    if (r != YX_OK) return r;
    const int32_t first = a->nCount;
    a->nCount += n;
    a->nLive += n;
    a->nFreeHint = -1;
    return first;
}

} // namespace yx::vec
