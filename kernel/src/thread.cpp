// Library start-up and shutdown, the per-thread record, the virtual thread
// slots and the tables other libraries register with the kernel.
#include "kernel_internal.h"
#include "export_guard.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace yx::kernel {
namespace {

// A thread's record plus the links of the live-record list. The record comes
// first so that the address kept in thread-local storage is the record's own.
struct ThreadRecord {
    YorlThreadData data;
    ThreadRecord *pPrev;
    ThreadRecord *pNext;
};
// ReleaseThreadData casts a data pointer back to the whole record, which is valid only for a
// standard-layout type with data at offset 0.
static_assert(std::is_standard_layout_v<ThreadRecord>);
static_assert(offsetof(ThreadRecord, data) == 0);

// Zero marks a free slot, so the zero-initialised g_slotInUse starts with all slots free.
constexpr uint8_t kSlotFree = 0;
constexpr uint8_t kSlotInUse = 255;

// While this holds TLS_OUT_OF_INDEXES, GetThreadData hands out the fallback record and makes no
// new ones.
DWORD g_recordIndex = TLS_OUT_OF_INDEXES;
int g_attachCount = 0;

// The slot table, the live-record list and the high-water mark are changed
// only under g_slotLock; the mark is read without it by set/get.
CRITICAL_SECTION g_slotLock;
bool g_slotLockReady = false;
uint8_t g_slotInUse[kSlotCount];
std::atomic<uint32_t> g_slotHigh{0};
ThreadRecord *g_liveRecords = nullptr;

// Used by any thread whose own record cannot be made: default file callbacks,
// everything else 0 and no slot values.
YorlThreadData g_fallback = {
    nullptr,     DefaultOsOpen, DefaultOsRead, DefaultOsWrite, DefaultOsSeek, DefaultOsClose,
    nullptr,     0,             0,             0,              nullptr,       nullptr,
    nullptr,     0,             0,             nullptr,        nullptr,       nullptr,
};

YorlDispatchTable g_disTable = {};
YORLPROC g_filLoader = nullptr;

void LinkRecord(ThreadRecord *pRecord) {
    EnterCriticalSection(&g_slotLock);
    pRecord->pPrev = nullptr;
    pRecord->pNext = g_liveRecords;
    if (g_liveRecords) g_liveRecords->pPrev = pRecord;
    g_liveRecords = pRecord;
    LeaveCriticalSection(&g_slotLock);
}

void UnlinkRecord(ThreadRecord *pRecord) {
    EnterCriticalSection(&g_slotLock);
    if (pRecord->pPrev) pRecord->pPrev->pNext = pRecord->pNext;
    else g_liveRecords = pRecord->pNext;
    if (pRecord->pNext) pRecord->pNext->pPrev = pRecord->pPrev;
    pRecord->pPrev = pRecord->pNext = nullptr;
    LeaveCriticalSection(&g_slotLock);
}

// Slot values are written by their own thread without a lock while another
// thread may clear an index that is being handed out: access them atomically.
intptr_t LoadSlot(intptr_t *pValues, uint32_t uIndex) {
    return std::atomic_ref<intptr_t>(pValues[uIndex]).load(std::memory_order_relaxed);
}
void StoreSlot(intptr_t *pValues, uint32_t uIndex, intptr_t nValue) {
    std::atomic_ref<intptr_t>(pValues[uIndex]).store(nValue, std::memory_order_relaxed);
}

// Makes the calling thread's record and keeps it under the record index; with
// bNewIndex (library start) the index itself is made first.
bool CreateThreadData(bool bNewIndex) {
    if (bNewIndex || g_recordIndex == TLS_OUT_OF_INDEXES) {
        if (!bNewIndex) return false; // the index is made once, at start-up
        g_recordIndex = TlsAlloc();
        if (g_recordIndex == TLS_OUT_OF_INDEXES) return false;
    }
    // calloc leaves the status callback, its user data, the match table and the hot-key window at
    // null; only the non-zero defaults are set below.
    auto *pRecord = static_cast<ThreadRecord *>(std::calloc(1, sizeof(ThreadRecord)));
    if (!pRecord) return false;
    YorlThreadData &d = pRecord->data;
    d.pfnOpen = DefaultOsOpen;
    d.pfnRead = DefaultOsRead;
    d.pfnWrite = DefaultOsWrite;
    d.pfnSeek = DefaultOsSeek;
    d.pfnClose = DefaultOsClose;
    d.nDefaultDithering = 7;
    d.nDefaultXResolution = 150;
    d.nDefaultYResolution = 150;
    // Full size from the start, so Y_TlsAlloc can clear any index in another thread's array and
    // the array never has to move.
    d.pSlotValues = static_cast<intptr_t *>(std::calloc(kSlotCount, sizeof(intptr_t)));
    if (!d.pSlotValues) {
        std::free(pRecord);
        return false;
    }
    // Linked before it is published, so a slot handed out meanwhile is seen.
    LinkRecord(pRecord);
    if (!TlsSetValue(g_recordIndex, &d)) {
        // The record is already on the list that Y_TlsAlloc walks, so it comes off before its
        // memory is freed.
        UnlinkRecord(pRecord);
        std::free(d.pSlotValues);
        std::free(pRecord);
        return false;
    }
    return true;
}

void ReleaseThreadData(YorlThreadData *pData) {
    if (pData->hHotKeyWnd) RemoveThreadHotKey(pData);
    auto *pRecord = reinterpret_cast<ThreadRecord *>(pData);
    UnlinkRecord(pRecord);
    std::free(pData->pSlotValues);
    std::free(pRecord);
}

// Runs last among the libraries' thread-detach handlers, so theirs can still
// read their slots.
void ReleaseCallingThreadRecord() {
    if (g_recordIndex == TLS_OUT_OF_INDEXES) return;
    auto *pData = static_cast<YorlThreadData *>(TlsGetValue(g_recordIndex));
    if (!pData) return;
    ReleaseThreadData(pData);
    // With the value cleared, a later GetThreadData on this thread makes a new record instead of
    // returning freed memory.
    TlsSetValue(g_recordIndex, nullptr);
}

void KernelThreadDetach() { ReleaseCallingThreadRecord(); }

// Runs when the library is loaded. The lock has to exist before CreateThreadData, because linking
// the first record enters it.
__attribute__((constructor)) void KernelProcessAttach() {
    if (g_attachCount == 0) {
        InitializeCriticalSection(&g_slotLock);
        g_slotLockReady = true;
        RegisterHotKeyClass();
        YxRegisterThreadDetach(KernelThreadDetach, YX_DETACH_ORDER_KERNEL);
    }
    // A shared object cannot refuse to load: without an index every thread
    // runs on the fallback record.
    CreateThreadData(true);
    ++g_attachCount;
}

// Runs at unload. The calling thread's record is released while the lock and the index still
// exist, as unlinking and TlsGetValue need them; resetting g_recordIndex afterwards sends later
// calls to the fallback record.
__attribute__((destructor)) void KernelProcessDetach() {
    --g_attachCount;
    ReleaseCallingThreadRecord();
    if (g_attachCount == 0) {
        YxUnregisterThreadDetach(KernelThreadDetach);
        if (g_recordIndex != TLS_OUT_OF_INDEXES) TlsFree(g_recordIndex);
        g_recordIndex = TLS_OUT_OF_INDEXES;
        UnregisterHotKeyClass();
        if (g_slotLockReady) DeleteCriticalSection(&g_slotLock);
        g_slotLockReady = false;
    }
}

} // namespace

// Never returns null. The first call on a thread makes its record; if that fails, the caller gets
// the fallback record, which all such threads share, so a default set there is seen by each of
// them.
YorlThreadData *GetThreadData() {
    if (g_recordIndex == TLS_OUT_OF_INDEXES) return &g_fallback;
    if (auto *pData = static_cast<YorlThreadData *>(TlsGetValue(g_recordIndex))) return pData;
    if (CreateThreadData(false)) {
        if (auto *pData = static_cast<YorlThreadData *>(TlsGetValue(g_recordIndex))) return pData;
    }
    return &g_fallback;
}

int GetThreadDefaultDithering() { return GetThreadData()->nDefaultDithering; }

uint32_t *GetThreadUserMatchTable() { return GetThreadData()->pUserMatchTable; }

// Entries are null until Y_SetDisDispatch registers a table, so callers test a pointer before
// calling through it.
const YorlDispatchTable &DisTable() { return g_disTable; }

// Without a registered service the region is taken as the whole bitmap, and pXForm is not used.
int RgnServiceBounds(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, RECT *pRect) {
    if (g_disTable.pfnGetBitmapRgnBounds) return g_disTable.pfnGetBitmapRgnBounds(pBitmap, pXForm, pRect);
    if (!pBitmap) return YX_ERR_BITMAP;
    if (pRect) *pRect = RECT{0, 0, pBitmap->nWidth, pBitmap->nHeight};
    return YX_OK;
}

// The maximum counts values, not pairs: the default of 2 is one start and one end.
int RgnServiceSegmentsMax(struct_YORL_Bitmap *pBitmap, uint32_t *puMax) {
    if (g_disTable.pfnGetBitmapClipSegmentsMax) return g_disTable.pfnGetBitmapClipSegmentsMax(pBitmap, puMax);
    if (!pBitmap) return YX_ERR_BITMAP;
    if (!puMax) return YX_ERR_PARAMETER;
    *puMax = 2;
    return YX_OK;
}

int RgnServiceSegments(struct_YORL_Bitmap *pBitmap, int nRow, int32_t *pSegments, uint32_t *puCount) {
    if (g_disTable.pfnGetBitmapClipSegments)
        return g_disTable.pfnGetBitmapClipSegments(pBitmap, nRow, pSegments, puCount);
    if (!pBitmap) return YX_ERR_BITMAP;
    if (!puCount) return YX_ERR_PARAMETER;
    // A null pSegments asks for the count alone. The default is one segment from 0 to the width,
    // the same for each row, and nRow is not looked at.
    if (pSegments) {
        pSegments[0] = 0;
        pSegments[1] = pBitmap->nWidth;
    }
    *puCount = 2;
    return YX_OK;
}

} // namespace yx::kernel

using namespace yx::kernel;

// ---- virtual thread slots --------------------------------------------------

YX_API uint32_t Y_TlsAlloc(void) try {
    EnterCriticalSection(&g_slotLock);
    uint32_t uIndex = 0xFFFFFFFFu;
    uint32_t uHigh = g_slotHigh.load(std::memory_order_relaxed);
    // Fresh indexes go first, and freed ones are searched for only once the mark has reached
    // kSlotCount. After 0, 1 and 2 are handed out and 1 is freed, the next index is 3, not 1.
    if (uHigh < kSlotCount) {
        uIndex = uHigh;
    } else {
        for (uint32_t i = 0; i < kSlotCount; ++i) {
            if (g_slotInUse[i] == kSlotFree) {
                uIndex = i;
                break;
            }
        }
    }
    if (uIndex != 0xFFFFFFFFu) {
        g_slotInUse[uIndex] = kSlotInUse;
        // An index handed out again must not show what its previous owner
        // left in any thread.
        for (ThreadRecord *p = g_liveRecords; p; p = p->pNext) StoreSlot(p->data.pSlotValues, uIndex, 0);
        // Raised only after the clearing, with release order, so a thread that reads the new mark
        // with acquire in set or get also sees the cleared values.
        if (uIndex == uHigh) g_slotHigh.store(uHigh + 1, std::memory_order_release);
    }
    LeaveCriticalSection(&g_slotLock);
    return uIndex;
} YX_CATCH(0)

YX_API int Y_TlsFree(uint32_t uIndex) try {
    EnterCriticalSection(&g_slotLock);
    int nResult = 0;
    uint32_t uHigh = g_slotHigh.load(std::memory_order_relaxed);
    if (uIndex < kSlotCount && uIndex < uHigh && g_slotInUse[uIndex] == kSlotInUse) {
        g_slotInUse[uIndex] = kSlotFree;
        // The mark drops by one at most. With 0, 1 and 2 in use, freeing 1 and then 2 moves it
        // from 3 to 2, and slot 1 stays free below it. Values are left alone here; the Y_TlsAlloc
        // that hands the index out again clears them.
        if (uIndex == uHigh - 1) g_slotHigh.store(uIndex, std::memory_order_release);
        nResult = 1;
    }
    LeaveCriticalSection(&g_slotLock);
    return nResult;
} YX_CATCH(-1)

YX_API int Y_TlsSetValue(uint32_t uIndex, intptr_t nValue) try {
    // The mark is the only test, so the call takes no lock; an index freed below the mark is still
    // accepted.
    if (uIndex >= g_slotHigh.load(std::memory_order_acquire)) return 0;
    YorlThreadData *pData = GetThreadData();
    // The fallback record has no slot array, so nothing is stored and the caller gets 0.
    if (!pData->pSlotValues) return 0;
    StoreSlot(pData->pSlotValues, uIndex, nValue);
    return 1;
} YX_CATCH(-1)

YX_API intptr_t Y_TlsGetValue(uint32_t uIndex) try {
    // A result of 0 can mean an index beyond the mark, a thread on the fallback record or a stored
    // 0.
    if (uIndex >= g_slotHigh.load(std::memory_order_acquire)) return 0;
    YorlThreadData *pData = GetThreadData();
    if (!pData->pSlotValues) return 0;
    return LoadSlot(pData->pSlotValues, uIndex);
} YX_CATCH(0)

// ---- thread defaults -------------------------------------------------------

YX_API int Y_SetDefaultXResolution(int nResolution) try {
    YorlThreadData *pData = GetThreadData();
    int nPrevious = pData->nDefaultXResolution;
    pData->nDefaultXResolution = nResolution;
    return nPrevious;
} YX_CATCH(-1)

YX_API int Y_SetDefaultYResolution(int nResolution) try {
    YorlThreadData *pData = GetThreadData();
    int nPrevious = pData->nDefaultYResolution;
    pData->nDefaultYResolution = nResolution;
    return nPrevious;
} YX_CATCH(-1)

YX_API int Y_GetDefaultXResolution(void) try { return GetThreadData()->nDefaultXResolution; } YX_CATCH(-1)

YX_API int Y_GetDefaultYResolution(void) try { return GetThreadData()->nDefaultYResolution; } YX_CATCH(-1)

YX_API int Y_DefaultDithering(uint32_t uMethod) try {
    // Accepts 0 to 8. Unlike the resolution setters it returns a status, not the previous value.
    if (uMethod > 8) return YX_ERR_PARAMETER;
    GetThreadData()->nDefaultDithering = static_cast<int32_t>(uMethod);
    return YX_OK;
} YX_CATCH(-1)

YX_API uint32_t *Y_SetUserMatchTable(uint32_t *pTable) try {
    // Only the pointer is kept, so the table must stay valid until it is replaced.
    YorlThreadData *pData = GetThreadData();
    uint32_t *pPrevious = pData->pUserMatchTable;
    pData->pUserMatchTable = pTable;
    return pPrevious;
} YX_CATCH(nullptr)

YX_API STATUSCALLBACK Y_SetStatusCallBack(STATUSCALLBACK pfnCallback, void *pUserData) try {
    // The return value carries the previous callback but not its user data; to restore both, call
    // Y_GetStatusCallBack first, as SavedCallback does.
    YorlThreadData *pData = GetThreadData();
    STATUSCALLBACK pfnPrevious = pData->pfnStatusCallback;
    pData->pfnStatusCallback = pfnCallback;
    pData->pStatusUserData = pUserData;
    return pfnPrevious;
} YX_CATCH(0)

YX_API STATUSCALLBACK Y_GetStatusCallBack(void **ppUserData) try {
    YorlThreadData *pData = GetThreadData();
    if (ppUserData) *ppUserData = pData->pStatusUserData;
    return pData->pfnStatusCallback;
} YX_CATCH(0)

// ---- tables registered by other libraries ----------------------------------

YX_API int Y_SetDisDispatch(const YorlDispatchTable *pTable) try {
    if (!pTable) return YX_ERR_PARAMETER;
    // The whole table is replaced, so entries left null in pTable switch off the services that
    // test for them. The caller's copy is not needed afterwards.
    std::memcpy(&g_disTable, pTable, sizeof g_disTable);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetDisDispatch(YorlDispatchTable *pTable) try {
    if (!pTable) return YX_ERR_PARAMETER;
    // A table counts as registered only when its pfnMirrorRgn is set.
    if (!g_disTable.pfnMirrorRgn) return YX_ERR_NO_TABLE;
    std::memcpy(pTable, &g_disTable, sizeof g_disTable);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SetFilDispatch(YORLPROC *ppfnLoader) try {
    if (!ppfnLoader) return YX_ERR_PARAMETER;
    // ppfnLoader points to the function pointer; a null one there clears the registration, and
    // Y_GetFilDispatch then gives YX_ERR_NO_TABLE.
    g_filLoader = *ppfnLoader;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetFilDispatch(YORLPROC *ppfnLoader) try {
    if (!ppfnLoader) return YX_ERR_PARAMETER;
    if (!g_filLoader) return YX_ERR_NO_TABLE;
    *ppfnLoader = g_filLoader;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_DeleteYorlRgn(YorlRgn *pRgn) try {
    // Frees what the region owns and then the record itself, so a bitmap still holding the pointer
    // must clear it, as Y_ShearBitmap does before the call.
    if (!pRgn) return YX_ERR_PARAMETER;
    pRgn->rcBounds = RECT{0, 0, 0, 0};
    if (pRgn->pRows) Y_OsFree(pRgn->pRows);
    pRgn->pRows = nullptr;
    pRgn->uRowTableSize = 0;
    if (pRgn->pSegments) Y_OsFree(pRgn->pSegments);
    pRgn->pSegments = nullptr;
    pRgn->uSegmentSize = 0;
    if (pRgn->hFrameMask) DeleteObject(reinterpret_cast<HGDIOBJ>(pRgn->hFrameMask));
    pRgn->hFrameMask = nullptr;
    if (pRgn->hFillMask) DeleteObject(reinterpret_cast<HGDIOBJ>(pRgn->hFillMask));
    pRgn->hFillMask = nullptr;
    if (pRgn->hRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(pRgn->hRgn));
    pRgn->hRgn = nullptr;
    Y_OsFree(pRgn);
    return YX_OK;
} YX_CATCH(-1)
