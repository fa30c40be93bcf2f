// Bitmap lists: an ordered array of bitmap records that owns their data.
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>

namespace {

// The list record behind the handle (a block of this layer, kept locked).
struct ListRecord {
    uint32_t uMagic; // kListMagic while the list lives: any other global block is no list
    uint32_t uCount;
    // Records are stored by value in one array. It is null while the list is empty: Remove frees
    // it with the last item and Insert allocates it again.
    struct_YORL_Bitmap *pItems;
};
constexpr uint32_t kListMagic = 0x7473694C; // "List"

constexpr size_t kItem = sizeof(struct_YORL_Bitmap);

// Reaches the list record by locking the handle and unlocking it at once
// (the block stays locked from its allocation, so the address is stable).
ListRecord *Reach(HBITMAPLIST hList) {
    if (!hList)
        return nullptr;
    void *p = GlobalLock(hList);
    if (!p)
        return nullptr;
    GlobalUnlock(hList);
    auto *pList = static_cast<ListRecord *>(p);
    // The size is tested first, so uMagic is read only from a block large enough to hold a record.
    if (GlobalSize(hList) < sizeof(ListRecord) || pList->uMagic != kListMagic)
        return nullptr;
    return pList;
}

// The product fits 32 bits because Insert refuses to grow the list past that limit and the other
// callers pass no more than the current count.
uint32_t ArrayBytes(uint32_t uCount) { return static_cast<uint32_t>(uCount * kItem); }

// Takes the record over by plain copy, so the list then owns the bitmap's data. A null pBitmap
// inserts a cleared record.
int Insert(ListRecord *pList, uint32_t uIndex, const struct_YORL_Bitmap *pBitmap) {
    if (pList->uCount >= 0xFFFFFFFFu / kItem)
        return YX_ERR_NO_MEMORY;
    const uint32_t uNew = pList->uCount + 1;
    auto *pItems = static_cast<struct_YORL_Bitmap *>(pList->pItems ? Y_OsReAlloc(pList->pItems, ArrayBytes(uNew))
                                                                    : Y_OsAlloc(ArrayBytes(uNew)));
    if (!pItems)
        return YX_ERR_NO_MEMORY;
    pList->pItems = pItems;
    // Any index past the end means append; Y_CopyBitmapListItems passes 0xFFFFFFFF for this.
    if (uIndex > pList->uCount)
        uIndex = pList->uCount;
    // Opens the gap: with 4 items and index 1, the 3 records at 1 to 3 move to 2 to 4.
    std::memmove(pItems + uIndex + 1, pItems + uIndex, (pList->uCount - uIndex) * kItem);
    if (pBitmap)
        std::memcpy(pItems + uIndex, pBitmap, kItem);
    else
        std::memset(pItems + uIndex, 0, kItem);
    pList->uCount = uNew;
    return YX_OK;
}

// Needs uIndex below uCount, or the length of the move would wrap; the callers check this. The
// bitmap itself is not freed: whoever receives the record through pOut takes over its data.
void Remove(ListRecord *pList, uint32_t uIndex, struct_YORL_Bitmap *pOut) {
    struct_YORL_Bitmap *pItems = pList->pItems;
    if (pOut)
        std::memcpy(pOut, pItems + uIndex, kItem);
    // Closes the gap: with 5 items and index 1, three records move down by one.
    std::memmove(pItems + uIndex, pItems + uIndex + 1, (pList->uCount - uIndex - 1) * kItem);
    --pList->uCount;
    if (pList->uCount == 0) {
        Y_OsFree(pItems);
        pList->pItems = nullptr;
    } else if (void *p = Y_OsReAlloc(pItems, ArrayBytes(pList->uCount))) {
        // A failed shrink is no error: the list goes on with its old pointer, and uCount alone
        // says how many records are valid.
        pList->pItems = static_cast<struct_YORL_Bitmap *>(p);
    }
}

// Items selected from uIndex on: min(uCount, count - uIndex).
uint32_t Selected(const ListRecord *pList, uint32_t uIndex, uint32_t uCount) {
    // Comparing with what is left avoids the sum uIndex + uCount, which could wrap. With 10 items,
    // index 7 and a count of 0xFFFFFFFF the result is 3. uIndex must not exceed the item count.
    const uint32_t uLeft = pList->uCount - uIndex;
    return uCount < uLeft ? uCount : uLeft;
}

} // namespace

YX_API int Y_CreateBitmapList(HBITMAPLIST *phList) try {
    if (!phList)
        return YX_ERR_PARAMETER;
    *phList = nullptr;
    void *p = Y_OsAllocInit(sizeof(ListRecord), 1);
    if (!p)
        return YX_ERR_NO_MEMORY;
    // Callers get the global handle and not the address; Reach turns it back into the record on
    // each call.
    HBITMAPLIST h = GlobalHandle(p);
    if (!h) {
        Y_OsFree(p);
        return YX_ERR_NO_MEMORY;
    }
    static_cast<ListRecord *>(p)->uMagic = kListMagic;
    *phList = h;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_DestroyBitmapList(HBITMAPLIST hList) try {
    ListRecord *pList = Reach(hList);
    if (!pList)
        return YX_ERR_PARAMETER;
    // Index 0 is removed each time because the rest moves down. Each record leaves the list before
    // its bitmap is freed, so the list never refers to released data.
    for (uint32_t n = pList->uCount; n > 0; --n) {
        struct_YORL_Bitmap item;
        Remove(pList, 0, &item);
        Y_FreeBitmap(&item);
    }
    // Cleared before the block goes, so a stale handle that still reaches these bytes fails the
    // test in Reach.
    pList->uMagic = 0;
    Y_OsFree(pList);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetBitmapListCount(HBITMAPLIST hList, uint32_t *puCount) try {
    ListRecord *pList = Reach(hList);
    if (!pList || !puCount)
        return YX_ERR_PARAMETER;
    *puCount = pList->uCount;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetBitmapListItem(HBITMAPLIST hList, uint32_t uIndex, struct_YORL_Bitmap *pBitmap) try {
    ListRecord *pList = Reach(hList);
    if (!pList || uIndex >= pList->uCount || !pBitmap)
        return YX_ERR_PARAMETER;
    // The caller gets a second record for the same data. The list still owns it, so the copy must
    // not be freed while the item is in the list.
    std::memcpy(pBitmap, pList->pItems + uIndex, kItem);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SetBitmapListItem(HBITMAPLIST hList, uint32_t uIndex, const struct_YORL_Bitmap *pBitmap) try {
    ListRecord *pList = Reach(hList);
    if (!pList || uIndex >= pList->uCount)
        return YX_ERR_PARAMETER;
    // The old record is overwritten without freeing its bitmap; a caller that has to release it
    // must fetch it beforehand with Y_GetBitmapListItem.
    if (pBitmap)
        std::memcpy(pList->pItems + uIndex, pBitmap, kItem);
    else
        std::memset(pList->pItems + uIndex, 0, kItem);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_InsertBitmapListItem(HBITMAPLIST hList, uint32_t uIndex, const struct_YORL_Bitmap *pBitmap) try {
    ListRecord *pList = Reach(hList);
    if (!pList)
        return YX_ERR_PARAMETER;
    // After success the data belongs to the list; after a failure it is still the caller's.
    return Insert(pList, uIndex, pBitmap);
} YX_CATCH(-1)

YX_API int Y_RemoveBitmapListItem(HBITMAPLIST hList, uint32_t uIndex, struct_YORL_Bitmap *pBitmap) try {
    ListRecord *pList = Reach(hList);
    if (!pList || pList->uCount == 0 || uIndex >= pList->uCount)
        return YX_ERR_PARAMETER;
    // Ownership passes to the caller with the record written to pBitmap.
    Remove(pList, uIndex, pBitmap);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_DeleteBitmapListItems(HBITMAPLIST hList, uint32_t uIndex, uint32_t uCount) try {
    ListRecord *pList = Reach(hList);
    if (!pList || uIndex >= pList->uCount || uCount == 0)
        return YX_ERR_PARAMETER;
    // The index stays the same in every round, since the next item slides into its place.
    for (uint32_t n = Selected(pList, uIndex, uCount); n > 0; --n) {
        struct_YORL_Bitmap item;
        Remove(pList, uIndex, &item);
        Y_FreeBitmap(&item);
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_CopyBitmapListItems(HBITMAPLIST *phNewList, HBITMAPLIST hList, uint32_t uIndex, uint32_t uCount) try {
    ListRecord *pList = Reach(hList);
    if (!pList || uIndex >= pList->uCount || uCount == 0 || !phNewList)
        return YX_ERR_PARAMETER;
    HBITMAPLIST hNew = nullptr;
    // The caller's handle is written only at the very end, so it keeps its old value on every
    // error.
    if (Y_CreateBitmapList(&hNew) != YX_OK)
        return YX_ERR_NO_MEMORY;
    ListRecord *pNew = Reach(hNew);
    const uint32_t n = Selected(pList, uIndex, uCount);
    for (uint32_t i = 0; i < n; ++i) {
        struct_YORL_Bitmap copy;
        std::memset(&copy, 0, kItem);
        int status = Y_CopyBitmap(&copy, pList->pItems + uIndex + i);
        if (status == YX_OK) {
            status = Insert(pNew, 0xFFFFFFFFu, &copy);
            // A copy that did not get into the new list would be reached by nobody else, so it is
            // freed here. Those already inserted are freed by Y_DestroyBitmapList.
            if (status != YX_OK)
                Y_FreeBitmap(&copy);
        }
        if (status != YX_OK) {
            Y_DestroyBitmapList(hNew);
            return status;
        }
    }
    *phNewList = hNew;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_MoveBitmapListItems(HBITMAPLIST *phNewList, HBITMAPLIST hList, uint32_t uIndex, uint32_t uCount) try {
    ListRecord *pList = Reach(hList);
    if (!pList || uIndex >= pList->uCount || uCount == 0 || !phNewList)
        return YX_ERR_PARAMETER;
    HBITMAPLIST hNew = nullptr;
    if (Y_CreateBitmapList(&hNew) != YX_OK)
        return YX_ERR_NO_MEMORY;
    ListRecord *pNew = Reach(hNew);
    const uint32_t n = Selected(pList, uIndex, uCount);
    // Both allocations are done before the source list is touched, so running out of memory leaves
    // it unchanged.
    auto *pItems = static_cast<struct_YORL_Bitmap *>(Y_OsAlloc(ArrayBytes(n)));
    if (!pItems) {
        Y_DestroyBitmapList(hNew);
        return YX_ERR_NO_MEMORY;
    }
    // Only records move, no pixels, and ownership goes with them. With 10 items, index 2 and n =
    // 3, the following line then moves the last 5 records down.
    std::memcpy(pItems, pList->pItems + uIndex, n * kItem);
    std::memmove(pList->pItems + uIndex, pList->pItems + uIndex + n, (pList->uCount - uIndex - n) * kItem);
    pList->uCount -= n;
    if (pList->uCount == 0) {
        Y_OsFree(pList->pItems);
        pList->pItems = nullptr;
    } else if (void *p = Y_OsReAlloc(pList->pItems, ArrayBytes(pList->uCount))) {
        pList->pItems = static_cast<struct_YORL_Bitmap *>(p);
    }
    // The new list takes this array as its own; it already has the exact size, so Insert is not
    // needed.
    pNew->pItems = pItems;
    pNew->uCount = n;
    *phNewList = hNew;
    return YX_OK;
} YX_CATCH(-1)
