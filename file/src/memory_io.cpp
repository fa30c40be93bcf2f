// Loading and saving through memory blocks and windows of open files: the
// engine's own redirected I/O callbacks, exchanged with the thread's for the
// span of one call.
#include "detect.h"
#include "file_internal.h"
#include "export_guard.h"

#include <cstring>

namespace yx::file {
namespace {

// Lets the ordinary file calls work on a memory block or a window of an open file by swapping the
// thread's I/O callbacks. A Fill function prepares a record with the engine's callbacks and its
// own address as user data, Exchange installs it, the file call runs under a dummy name, and a
// second Exchange restores the earlier callbacks. The record is both the store for those and the
// state of the Mem or Off functions, so it must not move or die between the swaps. FinishSave then
// hands a saved block to the caller.
constexpr uint32_t kGrowStep = 0x8000;

// Filter codes for which saving to memory or to an offset is refused. OpensByName compares whole
// codes with them.
constexpr const char *kOpensByName[] = {"AVI", "AWD", "FPX", "PCD"};

// Swaps the record's fields with the thread's current callbacks, so calls must come in pairs on
// one thread. Between the two, the fields hold the earlier callbacks; the Off functions depend on
// that, as they would otherwise call themselves.
template <class R> void Exchange(R &r) {
    Y_FilterIO(&r.pfnOpen, &r.pfnRead, &r.pfnWrite, &r.pfnSeek, &r.pfnClose, &r.pUserData);
}

// ---- memory callbacks ----

YFILE MemOpen(const char *, int nFlags, int, void *pUser) {
    // The name is ignored, since the record itself is the file. Truncating resets the length but
    // keeps the block and its capacity for the writes that follow.
    auto *m = static_cast<REDIRECTMEMORY *>(pUser);
    m->uPosition = 0;
    if (nFlags & Y_O_TRUNC) m->uLength = 0;
    return MEMORY_FILE_HANDLE;
}

int MemRead(YFILE h, void *pBuffer, uint32_t uCount, void *pUser) {
    auto *m = static_cast<REDIRECTMEMORY *>(pUser);
    if (h != MEMORY_FILE_HANDLE || !pBuffer) return -1;
    // A position past the end is an error, while one exactly at the end reads 0 bytes. With length
    // 100 and position 90, a request for 20 bytes returns 10.
    if (m->uLength < m->uPosition) return -1;
    uint32_t n = m->uLength - m->uPosition;
    if (n > uCount) n = uCount;
    // The count is returned as an int, so a single read stops at the largest positive one.
    if (n > 0x7FFFFFFFu) n = 0x7FFFFFFFu;
    if (n) std::memcpy(pBuffer, static_cast<uint8_t *>(m->pData) + m->uPosition, n);
    m->uPosition += n;
    return static_cast<int>(n);
}

int MemWrite(YFILE h, const void *pBuffer, uint32_t uCount, void *pUser) {
    auto *m = static_cast<REDIRECTMEMORY *>(pUser);
    if (h != MEMORY_FILE_HANDLE || !pBuffer) return -1;
    // Added in 64 bits, because position and count can together exceed 32.
    const uint64_t want = static_cast<uint64_t>(m->uPosition) + uCount;
    if (m->uCapacity < want) {
        // Rounds up to whole steps of 0x8000, or 32768, bytes so that small writes do not
        // reallocate one by one: a need of 1 byte gives 32768 and a need of 32769 gives 65536.
        const uint64_t grown = (want + kGrowStep - 1) / kGrowStep * kGrowStep;
        if (grown <= 0xFFFFFFFFu) {
            void *p = m->pData ? Y_OsReAlloc(m->pData, static_cast<uint32_t>(grown))
                               : Y_OsAlloc(static_cast<uint32_t>(grown));
            // If growing fails, the old block and capacity stay valid and the write continues with
            // the room that is left. The caller sees a count smaller than it asked for.
            if (p) {
                m->pData = p;
                m->uCapacity = static_cast<uint32_t>(grown);
            }
        }
    }
    if (m->uCapacity < m->uPosition) return -1;
    uint8_t *base = static_cast<uint8_t *>(m->pData);
    // A gap left by a seek past the end reads back as zeros, never as old memory.
    if (m->uPosition > m->uLength) std::memset(base + m->uLength, 0, m->uPosition - m->uLength);
    uint32_t n = m->uCapacity - m->uPosition;
    if (n > uCount) n = uCount;
    if (n > 0x7FFFFFFFu) n = 0x7FFFFFFFu;
    if (n) std::memcpy(base + m->uPosition, pBuffer, n);
    m->uPosition += n;
    if (m->uPosition > m->uLength) m->uLength = m->uPosition;
    return static_cast<int>(n);
}

int32_t MemSeek(YFILE, int32_t nOffset, int nOrigin, void *pUser) {
    auto *m = static_cast<REDIRECTMEMORY *>(pUser);
    switch (nOrigin) {
    // Negative offsets work through unsigned wraparound: position 100 with offset -20 from the
    // current place gives 80. Seeking past the end is accepted; a read there fails, and a write
    // first fills the gap.
    case 0: m->uPosition = static_cast<uint32_t>(nOffset); break;
    case 1: m->uPosition += static_cast<uint32_t>(nOffset); break;
    case 2: m->uPosition = m->uLength + static_cast<uint32_t>(nOffset); break;
    default: return -1;
    }
    return static_cast<int32_t>(m->uPosition);
}

int MemClose(YFILE h, void *pUser) {
    auto *m = static_cast<REDIRECTMEMORY *>(pUser);
    if (h != MEMORY_FILE_HANDLE) return -1;
    // Cuts the spare capacity off a written block. FillRead sets capacity equal to length, so a
    // block that was just read is left alone.
    if (m->pData && m->uCapacity > m->uLength) {
        if (void *p = Y_OsReAlloc(m->pData, m->uLength)) {
            m->pData = p;
            m->uCapacity = m->uLength;
        } else if (m->uLength == 0) {
            Y_OsFree(m->pData);
            m->pData = nullptr;
            m->uCapacity = 0;
        }
    }
    return 0;
}

// ---- offset callbacks: reach the file through the saved callbacks ----

YFILE OffOpen(const char *, int, int, void *pUser) {
    auto *o = static_cast<REDIRECTOFFSET *>(pUser);
    // pfnSeek and hFile lead to the real file, which is already open, so opening here means moving
    // to the start of the window. nPosition counts from the start of the file, not of the window.
    o->nPosition = o->pfnSeek(o->hFile, o->nStart, 0, o->pUserData);
    return MEMORY_FILE_HANDLE;
}

int OffRead(YFILE, void *pBuffer, uint32_t uCount, void *pUser) {
    auto *o = static_cast<REDIRECTOFFSET *>(pUser);
    if (o->nPosition >= o->nEnd) return 0;
    const int64_t left = static_cast<int64_t>(o->nEnd) - o->nPosition;
    // Keeps a read inside the window: with nEnd 1500 and position 1400, a request for 200 bytes is
    // cut to 100.
    if (static_cast<int64_t>(uCount) > left) uCount = static_cast<uint32_t>(left);
    const int n = o->pfnRead(o->hFile, pBuffer, uCount, o->pUserData);
    if (n > 0) o->nPosition += n;
    return n;
}

int OffWrite(YFILE, const void *pBuffer, uint32_t uCount, void *pUser) {
    auto *o = static_cast<REDIRECTOFFSET *>(pUser);
    const int n = o->pfnWrite(o->hFile, pBuffer, uCount, o->pUserData);
    if (n != -1) {
        o->nPosition += n;
        // Writes are not held to the window but push its end outward, which is how a save that
        // starts with an empty window learns its size.
        if (o->nPosition > o->nEnd) o->nEnd = o->nPosition;
    }
    return n;
}

int32_t OffSeek(YFILE, int32_t nOffset, int nOrigin, void *pUser) {
    auto *o = static_cast<REDIRECTOFFSET *>(pUser);
    int64_t target;
    switch (nOrigin) {
    // Offsets become file positions here and are turned back on return: with nStart 1000, seeking
    // to 50 moves the file to 1050 and answers 50. The 64-bit sum lets the range test catch
    // overflow.
    case 0: target = static_cast<int64_t>(o->nStart) + nOffset; break;
    case 1: target = static_cast<int64_t>(o->nPosition) + nOffset; break;
    case 2: target = static_cast<int64_t>(o->nEnd) + nOffset; break;
    // An unknown origin moves nothing and reports the current position within the window.
    default: return o->nPosition - o->nStart;
    }
    if (target < 0 || target > INT32_MAX) return -1;
    const int32_t got = o->pfnSeek(o->hFile, static_cast<int32_t>(target), 0, o->pUserData);
    if (got == -1) return -1;
    o->nPosition = got;
    return o->nPosition - o->nStart;
}

// Closes nothing, because the file handle belongs to the caller and stays open after the load or
// save.
int OffClose(YFILE, void *) { return 0; }

} // namespace

bool OpensByName(int nSlot) {
    if (nSlot < 0) return false;
    const char *code = CodeForSlot(nSlot);
    for (const char *c : kOpensByName)
        if (std::strcmp(code, c) == 0) return true;
    return false;
}

bool UnderEngineRedirection() {
    // A null cell reads the thread's callback without changing it.
    REDIRECTOPEN current = nullptr;
    Y_FilterIO(&current, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Compares the open callback alone, which is enough to tell the engine's own redirections from
    // callbacks that a program installed itself.
    return current == MemOpen || current == OffOpen || current == FeedOpen;
}

namespace {

void FillRead(REDIRECTMEMORY &m, const void *pBuffer, uint32_t uSize) {
    std::memset(&m, 0, sizeof m);
    // The cast lets loading and saving share one record type.
    m.pData = const_cast<void *>(pBuffer);
    if (pBuffer || uSize) m.uCapacity = m.uLength = uSize;
    m.pfnOpen = MemOpen;
    m.pfnRead = MemRead;
    m.pfnWrite = MemWrite;
    m.pfnSeek = MemSeek;
    m.pfnClose = MemClose;
    // The callbacks get this address back as their user data, so a copy of the record would not
    // do: they would go on working on the original.
    m.pUserData = &m;
}

void FillSave(REDIRECTMEMORY &m, HGLOBAL *phMem) {
    FillRead(m, nullptr, 0);
    m.bOwnsBlock = 1;
    // A valid handle from the caller is locked and reused, with its full size as both length and
    // capacity. Without one the record starts empty and the first write allocates.
    if (phMem && *phMem && GlobalFlags(*phMem) != GMEM_INVALID_HANDLE) {
        if (void *p = GlobalLock(*phMem)) {
            m.pData = p;
            m.bOwnsBlock = 0;
            m.uLength = m.uCapacity = static_cast<uint32_t>(GlobalSize(*phMem));
        }
    }
}

void FinishSave(REDIRECTMEMORY &m, HGLOBAL *phMem, uint32_t *puSize, int nStatus) {
    // After a failure, a block allocated here is freed and the outputs are cleared. A block that
    // came from the caller is not freed but handed back below, even after a failure.
    if (nStatus != YX_OK && m.bOwnsBlock) {
        if (m.pData) Y_OsFree(m.pData);
        m.pData = nullptr;
        if (phMem) *phMem = nullptr;
        if (puSize) *puSize = 0;
        return;
    }
    // The handle is looked up again from the pointer because growing may have moved the block. The
    // size reported is the length written, not the capacity.
    HGLOBAL h = m.pData ? GlobalHandle(m.pData) : nullptr;
    if (h) GlobalUnlock(h);
    if (phMem) *phMem = h;
    if (puSize) *puSize = m.uLength;
}

void FillOffset(REDIRECTOFFSET &o, YFILE hFile, int32_t nOffset, int32_t nSize) {
    std::memset(&o, 0, sizeof o);
    o.hFile = hFile;
    o.nStart = o.nPosition = nOffset;
    o.nEnd = static_cast<int32_t>(static_cast<int64_t>(nOffset) + nSize);
    o.pfnOpen = OffOpen;
    o.pfnRead = OffRead;
    o.pfnWrite = OffWrite;
    o.pfnSeek = OffSeek;
    o.pfnClose = OffClose;
    o.pUserData = &o;
}

// Runs a file form against an installed redirection record.
template <class R, class F> int UnderRedirection(R &r, F &&fileForm) {
    // The form runs between the two swaps, so its opens, reads and writes go through the record.
    // Its status is held until the earlier callbacks are back.
    Exchange(r);
    const int status = fileForm();
    Exchange(r);
    return status;
}

_LOADFILEOPTION *LoadOptionsOrDefault(_LOADFILEOPTION *p, _LOADFILEOPTION &copy) {
    if (p) return p;
    // The copy lives in the caller's frame, so the returned pointer stays valid for the whole file
    // call. It is filled only when no options were given.
    copy = DefaultLoadOptions();
    return &copy;
}

_SAVEFILEOPTION *SaveOptionsOrDefault(_SAVEFILEOPTION *p, _SAVEFILEOPTION &copy) {
    if (p) return p;
    std::memcpy(static_cast<void *>(&copy), &DefaultSaveOptions(), sizeof copy);
    return &copy;
}

int SaveToMemory(HGLOBAL *phMem, uint32_t *puSize, int nFormat, auto &&fileForm) {
    if (!phMem || !puSize) return YX_ERR_PARAMETER;
    // Refused before the redirection starts, so the caller's handle and size are left untouched.
    if (OpensByName(FilterSlotForFormat(nFormat))) return YX_ERR_NOT_AVAILABLE;
    return WithMemorySave(phMem, puSize, fileForm);
}

} // namespace

int RunOnMemory(const void *pBuffer, uint32_t uSize, int (*pfnBody)(void *), void *pContext) {
    // An empty block is refused here, before anything is exchanged.
    if (!pBuffer || !uSize) return YX_ERR_PARAMETER;
    ThreadRecord();
    REDIRECTMEMORY m;
    FillRead(m, pBuffer, uSize);
    return UnderRedirection(m, [&] { return pfnBody(pContext); });
}

int RunSaveOnMemory(HGLOBAL *phMem, uint32_t *puSize, int (*pfnBody)(void *), void *pContext) {
    if (!phMem || !puSize) return YX_ERR_PARAMETER;
    ThreadRecord();
    REDIRECTMEMORY m;
    FillSave(m, phMem);
    const int status = UnderRedirection(m, [&] { return pfnBody(pContext); });
    // Comes after the callbacks are restored and needs the status, which decides between handing
    // the block over and freeing it.
    FinishSave(m, phMem, puSize, status);
    return status;
}

} // namespace yx::file

using namespace yx::file;

YX_API int Y_StartRedirectMemory(REDIRECTMEMORY *pRecord, void *pBuffer, uint32_t uSize) try {
    if (!pRecord) return YX_ERR_PARAMETER;
    // Unlike RunOnMemory, this returns with the callbacks still installed. The caller must keep
    // the record in place until Y_StopRedirectMemory gets the same one.
    FillRead(*pRecord, pBuffer, uSize);
    Exchange(*pRecord);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_StartSaveRedirectMemory(REDIRECTMEMORY *pRecord, HGLOBAL *phMem, void *) try {
    if (!pRecord) return YX_ERR_PARAMETER;
    FillSave(*pRecord, phMem);
    Exchange(*pRecord);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_StopRedirectMemory(REDIRECTMEMORY *pRecord, HGLOBAL *phMem, uint32_t *puSize, int nStatus) try {
    if (!pRecord) return YX_ERR_PARAMETER;
    Exchange(*pRecord);
    // A null phMem ends a read redirection: the block belongs to the caller and must be neither
    // unlocked nor freed.
    if (phMem) FinishSave(*pRecord, phMem, puSize, nStatus);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_StartRedirectOffset(REDIRECTOFFSET *pRecord, YFILE hFile, int32_t nOffset, int32_t nSize) try {
    if (!pRecord) return YX_ERR_PARAMETER;
    // The window covers nSize bytes from nOffset: 1000 and 500 give positions 1000 up to but not
    // including 1500.
    FillOffset(*pRecord, hFile, nOffset, nSize);
    Exchange(*pRecord);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_StopRedirectOffset(REDIRECTOFFSET *pRecord, int32_t *pnSize) try {
    if (!pRecord) return YX_ERR_PARAMETER;
    Exchange(*pRecord);
    // Reports the window as it stands at the end, including growth through writes. The swap leaves
    // nStart and nEnd alone, so they can still be read.
    if (pnSize) *pnSize = pRecord->nEnd - pRecord->nStart;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_FileInfoMemory(const void *pBuffer, struct_file_information *pFileInfo, uint32_t uSize, uint32_t uFlags,
                            _LOADFILEOPTION *pLoadOptions) try {
    _LOADFILEOPTION copy;
    _LOADFILEOPTION *lo = LoadOptionsOrDefault(pLoadOptions, copy);
    // MemOpen ignores the name, so the dummy merely fills the parameter. The other memory forms
    // below work the same way.
    return WithMemoryFile(pBuffer, uSize, [&] { return Y_FileInfo(kDummyName, pFileInfo, uFlags, lo); });
} YX_CATCH(-1)

YX_API int Y_LoadMemory(const void *pBuffer, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                        uint32_t uFlags, FILEREADCALLBACK pfnCallback, void *pUserData, uint32_t uSize,
                        _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) try {
    _LOADFILEOPTION copy;
    _LOADFILEOPTION *lo = LoadOptionsOrDefault(pLoadOptions, copy);
    return WithMemoryFile(pBuffer, uSize, [&] {
        return Y_LoadFile(kDummyName, pBitmap, nBitsPerPixel, nOrder, uFlags, pfnCallback, pUserData, lo, pFileInfo);
    });
} YX_CATCH(-1)

YX_API int Y_LoadBitmapMemory(const void *pBuffer, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                              uint32_t uSize, _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) try {
    _LOADFILEOPTION copy;
    _LOADFILEOPTION *lo = LoadOptionsOrDefault(pLoadOptions, copy);
    return WithMemoryFile(pBuffer, uSize,
                          [&] { return Y_LoadBitmap(kDummyName, pBitmap, nBitsPerPixel, nOrder, lo, pFileInfo); });
} YX_CATCH(-1)

YX_API int Y_ReadFileCommentMemory(const void *pBuffer, int nIndex, void *pComment, int nCommentSize, uint32_t uSize,
                                   _LOADFILEOPTION *pLoadOptions) try {
    _LOADFILEOPTION copy;
    _LOADFILEOPTION *lo = LoadOptionsOrDefault(pLoadOptions, copy);
    return WithMemoryFile(pBuffer, uSize,
                          [&] { return Y_ReadFileComment(kDummyName, nIndex, pComment, nCommentSize, lo); });
} YX_CATCH(-1)

YX_API int Y_ReadFileTagMemory(const void *pBuffer, uint16_t uTag, uint16_t *pType, uint32_t *pCount, void *pData,
                               uint32_t uSize, _LOADFILEOPTION *pLoadOptions) try {
    _LOADFILEOPTION copy;
    _LOADFILEOPTION *lo = LoadOptionsOrDefault(pLoadOptions, copy);
    return WithMemoryFile(pBuffer, uSize, [&] { return Y_ReadFileTag(kDummyName, uTag, pType, pCount, pData, lo); });
} YX_CATCH(-1)

YX_API int Y_DocLoadMemory(const void *pBuffer, void *pDocument, uint32_t uSize, _LOADFILEOPTION *pLoadOptions) try {
    _LOADFILEOPTION copy;
    _LOADFILEOPTION *lo = LoadOptionsOrDefault(pLoadOptions, copy);
    return WithMemoryFile(pBuffer, uSize, [&] { return Y_DocLoadFile(kDummyName, pDocument, lo); });
} YX_CATCH(-1)

YX_API int Y_DocSaveMemory(HGLOBAL *phMem, void *pDocument, int nFormat, uint32_t *puSize,
                           _SAVEFILEOPTION *pSaveOptions) try {
    // the options pass unchanged, null included
    return SaveToMemory(phMem, puSize, nFormat,
                        [&] { return Y_DocSaveFile(kDummyName, pDocument, nFormat, pSaveOptions); });
} YX_CATCH(-1)

YX_API int Y_SaveBitmapMemory(HGLOBAL *phMem, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                              int nQFactor, uint32_t *puSize, _SAVEFILEOPTION *pSaveOptions) try {
    _SAVEFILEOPTION copy;
    _SAVEFILEOPTION *so = SaveOptionsOrDefault(pSaveOptions, copy);
    return SaveToMemory(phMem, puSize, nFormat,
                        [&] { return Y_SaveBitmap(kDummyName, pBitmap, nFormat, nBitsPerPixel, nQFactor, so); });
} YX_CATCH(-1)

YX_API int Y_SaveFileMemory(HGLOBAL *phMem, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                            int nQFactor, uint32_t uFlags, FILESAVECALLBACK pfnCallback, void *pUserData,
                            uint32_t *puSize, _SAVEFILEOPTION *pSaveOptions) try {
    _SAVEFILEOPTION copy;
    _SAVEFILEOPTION *so = SaveOptionsOrDefault(pSaveOptions, copy);
    return SaveToMemory(phMem, puSize, nFormat, [&] {
        return Y_SaveFile(kDummyName, pBitmap, nFormat, nBitsPerPixel, nQFactor, uFlags, pfnCallback, pUserData, so);
    });
} YX_CATCH(-1)

YX_API int Y_LoadFileOffset(YFILE hFile, int32_t nOffset, int32_t nSize, struct_YORL_Bitmap *pBitmap,
                            int nBitsPerPixel, int nOrder, uint32_t uFlags, FILEREADCALLBACK pfnCallback,
                            void *pUserData, _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) try {
    ThreadRecord();
    REDIRECTOFFSET o;
    FillOffset(o, hFile, nOffset, nSize);
    // Null options pass through unchanged, because LoadCore puts in the defaults itself.
    return UnderRedirection(o, [&] {
        return Y_LoadFile(kDummyName, pBitmap, nBitsPerPixel, nOrder, uFlags, pfnCallback, pUserData, pLoadOptions,
                          pFileInfo);
    });
} YX_CATCH(-1)

YX_API int Y_SaveFileOffset(YFILE hFile, int32_t nOffset, int32_t *pnSize, struct_YORL_Bitmap *pBitmap, int nFormat,
                            int nBitsPerPixel, int nQFactor, uint32_t uFlags, FILESAVECALLBACK pfnCallback,
                            void *pUserData, _SAVEFILEOPTION *pSaveOptions) try {
    ThreadRecord();
    if (OpensByName(FilterSlotForFormat(nFormat))) return YX_ERR_NOT_AVAILABLE;
    REDIRECTOFFSET o;
    // Starts with an empty window, so nEnd equals nStart until OffWrite moves it, and their
    // difference is the size of what was saved.
    FillOffset(o, hFile, nOffset, 0);
    Exchange(o);
    const int status =
        Y_SaveFile(kDummyName, pBitmap, nFormat, nBitsPerPixel, nQFactor, uFlags, pfnCallback, pUserData, pSaveOptions);
    Exchange(o);
    // Written after a failed save as well, so the caller learns how far the output reached and
    // must judge success by the status.
    if (pnSize) *pnSize = o.nEnd - o.nStart;
    return status;
} YX_CATCH(-1)
