// Library start-up and shut-down, the per-thread record and the option
// defaults of the file format engine.
#include "file_internal.h"
#include "signature.h"
#include "export_guard.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace yx::file {
namespace {

// Sets up the engine when the library is loaded and takes it down when it is unloaded, and gives
// each thread its own record of settings through a thread-local slot. ThreadRecord makes that
// record on first use and falls back to one shared static record when it can't. The detach hook
// frees a thread's record when the thread ends. Attach and detach mirror each other, and the slot
// index must stay valid until the detaching thread's record has been released.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

std::atomic<uint32_t> g_slotIndex{kNoIndex};
std::mutex g_slotLock;
YorlFileThreadData g_staticRecord;
_LOADFILEOPTION g_defaultLoad;
_SAVEFILEOPTION g_defaultSave;
int g_attachCount = 0;

constexpr PLTOPTIONS kDefaultPlt = {68, {1, 1, 1, 1, 1, 1, 1, 1},
                                    {0xFFFFFF, 0, 0xFF, 0xFF00, 0xFFFF, 0xFF0000, 0xFF00FF, 0xFFFF00}};
constexpr FILEPDFOPTIONS kDefaultPdf = {28, 1, 96, 96, 24, 4, 1};

// Overwrites the record without freeing what it points to, so it is meant for a fresh record or
// one whose contents are already released.
void SetRecordDefaults(YorlFileThreadData &r) {
    std::memset(static_cast<void *>(&r), 0, sizeof(r));
    r.nPCDResolution = -1;
    r.nViewportWidth = 640;
    r.nViewportHeight = 480;
    r.PltOptions = kDefaultPlt;
    r.PdfOptions = kDefaultPdf;
}

// Frees what the record owns but not the record itself. Pointers and counts are reset, so a second
// call finds nothing left to free.
void FreeRecordContents(YorlFileThreadData &r) {
    if (r.nSaveResCount && r.pSaveResList) Y_OsFree(r.pSaveResList);
    r.pSaveResList = nullptr;
    r.nSaveResCount = 0;
    for (int i = 0; i < CMNT_COUNT; ++i) {
        if (r.Comments.pComments[i]) Y_OsFree(r.Comments.pComments[i]);
        r.Comments.pComments[i] = nullptr;
        r.Comments.nCommentSizes[i] = 0;
    }
    for (YorlTagNode *p = r.pTags; p;) {
        // The link is read before the node is freed, as it lies inside the node.
        YorlTagNode *next = p->pNext;
        if (p->pData) Y_OsFree(p->pData);
        Y_OsFree(p);
        p = next;
    }
    r.pTags = nullptr;
}

void ReleaseRecord(YorlFileThreadData *r) {
    if (!r) return;
    FreeRecordContents(*r);
    // The static record was not allocated, so only its contents may be freed.
    if (r != &g_staticRecord) Y_OsFree(r);
}

void ThreadDetach() {
    uint32_t index = g_slotIndex.load();
    if (index == kNoIndex) return;
    auto *r = reinterpret_cast<YorlFileThreadData *>(Y_TlsGetValue(index));
    if (r) {
        // The slot is cleared first, so that a lookup on this thread during the release does not
        // find a record being freed.
        Y_TlsSetValue(index, 0);
        ReleaseRecord(r);
    }
}

// Checked once without the lock for speed and again under it, so that threads arriving together
// allocate one slot between them.
bool EnsureSlot() {
    if (g_slotIndex.load() != kNoIndex) return true;
    std::lock_guard<std::mutex> g(g_slotLock);
    if (g_slotIndex.load() != kNoIndex) return true;
    uint32_t index = Y_TlsAlloc();
    if (index == kNoIndex) return false;
    Y_GetDefaultLoadFileOption(&g_defaultLoad);
    Y_GetDefaultSaveFileOption(&g_defaultSave);
    // Stored last: a thread that sees the index on the unlocked path also sees the defaults filled
    // in above.
    g_slotIndex.store(index);
    return true;
}

YorlFileThreadData *MakeRecord() {
    if (!EnsureSlot()) return nullptr;
    auto *r = static_cast<YorlFileThreadData *>(Y_OsAllocInit(sizeof(YorlFileThreadData), 1));
    if (!r) return nullptr;
    SetRecordDefaults(*r);
    if (!Y_TlsSetValue(g_slotIndex.load(), reinterpret_cast<intptr_t>(r))) {
        Y_OsFree(r);
        return nullptr;
    }
    return r;
}

__attribute__((constructor)) void FileAttach() {
    SetRecordDefaults(g_staticRecord);
    Y_GetDefaultLoadFileOption(&g_defaultLoad);
    Y_GetDefaultSaveFileOption(&g_defaultSave);
    if (g_attachCount++ == 0) InitFilterTable();
    EnsureSlot();
    YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
    // The kernel decodes JPEG data inside DIBs through the memory loader.
    YORLPROC loader = reinterpret_cast<YORLPROC>(reinterpret_cast<void *>(&Y_LoadBitmapMemory));
    Y_SetFilDispatch(&loader);
}

__attribute__((destructor)) void FileDetach() {
    // Never leave the kernel a loader that is about to be unmapped.
    YORLPROC current = nullptr;
    if (Y_GetFilDispatch(&current) == YX_OK &&
        current == reinterpret_cast<YORLPROC>(reinterpret_cast<void *>(&Y_LoadBitmapMemory))) {
        current = nullptr;
        Y_SetFilDispatch(&current);
    }
    // The hook is withdrawn before the library goes away, then called by hand for this thread. It
    // reads g_slotIndex, so it has to run before the exchange below clears it.
    YxUnregisterThreadDetach(ThreadDetach);
    ThreadDetach();
    uint32_t index = g_slotIndex.exchange(kNoIndex);
    if (index != kNoIndex) Y_TlsFree(index);
    if (--g_attachCount == 0) {
        // Plug-ins are unloaded while the table that lists them still exists.
        UnloadAllFilters();
        FreeFilterTable();
        FreeSignatures();
    }
    FreeRecordContents(g_staticRecord);
}

} // namespace

YorlFileThreadData *ThreadRecord() {
    uint32_t index = g_slotIndex.load();
    if (index != kNoIndex) {
        auto *r = reinterpret_cast<YorlFileThreadData *>(Y_TlsGetValue(index));
        if (r) return r;
    }
    YorlFileThreadData *r = MakeRecord();
    // Threads whose record could not be made share this one, so callers get a usable pointer even
    // when memory is short, though their settings are then not private.
    return r ? r : &g_staticRecord;
}

const _LOADFILEOPTION &DefaultLoadOptions() { return g_defaultLoad; }
const _SAVEFILEOPTION &DefaultSaveOptions() { return g_defaultSave; }

} // namespace yx::file

using namespace yx::file;

YX_API int Y_GetDefaultLoadFileOption(_LOADFILEOPTION *pOptions) try {
    if (!pOptions) return YX_ERR_PARAMETER;
    std::memset(pOptions, 0, sizeof(*pOptions));
    pOptions->uStructSize = 32;
    pOptions->XResolution = 150;
    pOptions->YResolution = 150;
    pOptions->uPluginParam = 1;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetDefaultSaveFileOption(_SAVEFILEOPTION *pOptions) try {
    if (!pOptions) return YX_ERR_PARAMETER;
    std::memset(static_cast<void *>(pOptions), 0, sizeof(*pOptions));
    pOptions->uStructSize = 1379;
    pOptions->Flags = SAVEFILEOPTION_DEFAULT;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetPDFOptions(FILEPDFOPTIONS *pOptions, uint32_t uSize) try {
    // A larger buffer is accepted, and its bytes past the structure stay untouched.
    if (!pOptions || uSize < sizeof(FILEPDFOPTIONS)) return YX_ERR_PARAMETER;
    std::memcpy(pOptions, &ThreadRecord()->PdfOptions, sizeof(FILEPDFOPTIONS));
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SetPDFOptions(const FILEPDFOPTIONS *pOptions) try {
    YorlFileThreadData *r = ThreadRecord();
    // Null puts this thread's options back to the defaults.
    if (!pOptions) {
        r->PdfOptions = kDefaultPdf;
        return YX_OK;
    }
    // A caller with a shorter structure sets only its leading bytes: with uStructSize 8, the first
    // 8 are replaced and the rest keep the thread's earlier values. A larger size is cut to the
    // structure known here.
    uint32_t n = pOptions->uStructSize < sizeof(FILEPDFOPTIONS) ? pOptions->uStructSize : sizeof(FILEPDFOPTIONS);
    std::memcpy(&r->PdfOptions, pOptions, n);
    return YX_OK;
} YX_CATCH(-1)
