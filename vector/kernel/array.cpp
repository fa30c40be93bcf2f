// The growable array every store of a drawing rests on: fixed-size slots,
// freed in place by a guard word and reused, so indices stay stable.
#include "veckernel_internal.h"
#include "array_grow.h"
#include "export_guard.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <malloc.h>

using namespace yx::vec;

namespace {

// Four bytes is the least an element may have, because a freed slot is marked by a four-byte guard
// at its start. The step must be at least one, because GrowFor divides by it.
bool Usable(const _VECTORARRAY *a) { return a && a->nElementSize >= 4 && a->nGrowStep >= 1; }

int GrowForOne(_VECTORARRAY *a) { return GrowFor(a, 1); }

// The caller has already checked that len lies between 0 and the element size. The rest of the
// slot is zeroed, so a reused slot shows nothing of the element that was there before.
void Fill(_VECTORARRAY *a, int32_t i, const void *data, int32_t len) {
    uint8_t *slot = SlotAt(*a, i);
    std::memcpy(slot, data, static_cast<size_t>(len));
    if (len < a->nElementSize) std::memset(slot + len, 0, static_cast<size_t>(a->nElementSize - len));
}

} // namespace

// Storage is dropped here, not released, so an array that still owns a block must go through
// Y_VecArrayFree instead. A size or step of 0 keeps the value already in the record.
YX_API void Y_VecArrayReset(_VECTORARRAY *pArray, int32_t nElementSize, int32_t nGrowStep, uint32_t dwGuard) try {
    if (!pArray) return;
    pArray->nSize = 36;
    pArray->nCount = pArray->nLive = pArray->nCapacity = 0;
    pArray->nFreeHint = -1;
    pArray->pData = nullptr;
    pArray->dwGuard = dwGuard;
    // Sizes below the guard's width are raised, so a request for 2 gives slots of 4 bytes.
    if (nElementSize != 0) pArray->nElementSize = nElementSize < 4 ? 4 : nElementSize;
    if (nGrowStep != 0) pArray->nGrowStep = nGrowStep;
} YX_CATCH()

YX_API void Y_VecArrayFree(_VECTORARRAY *pArray) try {
    if (!pArray) return;
    std::free(pArray->pData);
    // The zeros keep element size and step, so a freed array can take new elements at once.
    Y_VecArrayReset(pArray, 0, 0, pArray->dwGuard);
} YX_CATCH()

YX_API int Y_VecArrayCopy(_VECTORARRAY *pDst, const _VECTORARRAY *pSrc, int bRaw) try {
    if (!pDst || !pSrc) return YX_ERR_PARAMETER;
    const _VECTORARRAY src = *pSrc; // the destination may be the source
    Y_VecArrayReset(pDst, src.nElementSize, src.nGrowStep, src.dwGuard);
    // A raw copy keeps every index, freed slots included. The other way packs the live slots
    // together: with slot 1 of three freed, old slot 2 becomes slot 1 of the copy.
    if (bRaw) {
        if (src.nCapacity > 0 && src.pData) {
            const size_t bytes = static_cast<size_t>(src.nCapacity) * static_cast<size_t>(src.nElementSize);
            pDst->pData = static_cast<uint8_t *>(std::malloc(bytes));
            if (!pDst->pData) return YX_ERR_NO_MEMORY;
            std::memcpy(pDst->pData, src.pData, bytes);
            pDst->nCount = src.nCount;
            pDst->nLive = src.nLive;
            pDst->nCapacity = src.nCapacity;
            pDst->nFreeHint = src.nFreeHint;
        }
        return YX_OK;
    }
    for (int32_t i = 0; i < src.nCount; ++i) {
        if (!SlotLive(src, i)) continue;
        const int r = Y_VecArrayAdd(pDst, SlotAt(src, i), src.nElementSize);
        if (r < 0) {
            Y_VecArrayFree(pDst);
            return r;
        }
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecArrayAdd(_VECTORARRAY *pArray, const void *pData, int32_t nLength) try {
    if (!pArray || !pData || !Usable(pArray) || nLength < 0 || nLength > pArray->nElementSize)
        return YX_ERR_PARAMETER;
    _VECTORARRAY *a = pArray;
    int32_t index = -1;
    if (a->nLive != a->nCount && a->pData) {
        // The hint can be stale, so it counts only if it still names a free slot below nCount.
        // Otherwise the first free slot from the start is taken.
        if (a->nFreeHint >= 0 && a->nFreeHint < a->nCount && !SlotLive(*a, a->nFreeHint)) index = a->nFreeHint;
        for (int32_t i = 0; index < 0 && i < a->nCount; ++i)
            if (!SlotLive(*a, i)) index = i;
    }
    if (index < 0) {
        // Room is made before nCount moves, so running out of memory leaves the array as it was.
        const int r = GrowForOne(a);
        if (r != YX_OK) return r;
        index = a->nCount++;
    }
    a->nFreeHint = -1;
    ++a->nLive;
    Fill(a, index, pData, nLength);
    return index;
} YX_CATCH(-1)

YX_API int Y_VecArrayReplace(_VECTORARRAY *pArray, const void *pData, int32_t nLength, int32_t nIndex) try {
    // Unlike Fill, this leaves the bytes past nLength as they were, and no count changes, so
    // nIndex should name a live slot.
    if (!pArray || !pData || !pArray->pData || nLength < 0 || nLength > pArray->nElementSize) return YX_ERR_PARAMETER;
    if (nIndex < 0 || nIndex >= pArray->nCount) return YX_ERR_PARAMETER;
    std::memcpy(SlotAt(*pArray, nIndex), pData, static_cast<size_t>(nLength));
    return nIndex;
} YX_CATCH(-1)

YX_API void *Y_VecArrayGet(const _VECTORARRAY *pArray, int32_t nIndex) try {
    // The unsigned comparison also turns away negative indices, since -1 becomes 4294967295. The
    // pointer returned holds only until the array grows, which may move the block.
    if (!pArray || !pArray->pData || static_cast<uint32_t>(nIndex) >= static_cast<uint32_t>(pArray->nCount))
        return nullptr;
    return SlotAt(*pArray, nIndex);
} YX_CATCH(nullptr)

YX_API int Y_VecArrayRemove(_VECTORARRAY *pArray, int32_t nIndex) try {
    if (!pArray || !pArray->pData || nIndex < 0 || nIndex >= pArray->nCount) return YX_ERR_PARAMETER;
    if (!SlotLive(*pArray, nIndex)) return YX_OK; // already free: counted once
    std::memcpy(SlotAt(*pArray, nIndex), &pArray->dwGuard, 4);
    pArray->nFreeHint = nIndex;
    --pArray->nLive;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecArrayRemoveAll(_VECTORARRAY *pArray) try {
    if (!pArray) return YX_ERR_PARAMETER;
    // nCount and the storage stay, so later adds refill the slots from index 0.
    for (int32_t i = 0; pArray->pData && i < pArray->nCount; ++i) std::memcpy(SlotAt(*pArray, i), &pArray->dwGuard, 4);
    pArray->nFreeHint = -1;
    pArray->nLive = 0;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecArrayAddFast(_VECTORARRAY *pArray, const void *pData, int32_t nLength) try {
    if (!pArray || !pData || !Usable(pArray) || nLength < 0 || nLength > pArray->nElementSize)
        return YX_ERR_PARAMETER;
    _VECTORARRAY *a = pArray;
    // an array with freed slots would have a live slot at index nLive
    if (a->nLive != a->nCount) return Y_VecArrayAdd(pArray, pData, nLength);
    const int r = GrowForOne(a);
    if (r != YX_OK) return r;
    // Here nLive equals nCount, so this index is the slot just past the end, and nCount follows
    // it.
    const int32_t index = a->nLive++;
    if (a->nCount < a->nLive) a->nCount = a->nLive;
    Fill(a, index, pData, nLength);
    return index;
} YX_CATCH(-1)
