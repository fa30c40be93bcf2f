// The operating-system layer every library allocates and opens files through,
// and the calling thread's redirected file callbacks.
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>

namespace {

HANDLE ToHandle(YFILE hFile) { return reinterpret_cast<HANDLE>(hFile); }

YFILE FromHandle(HANDLE h) {
    return h == INVALID_HANDLE_VALUE || h == nullptr ? YFILE(-1) : reinterpret_cast<YFILE>(h);
}

// Blocks are moveable and stay locked from allocation to release; the locked
// address is what callers hold.
void *AllocLocked(uint32_t uBytes, bool bZero) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | (bZero ? GMEM_ZEROINIT : 0), uBytes);
    if (!h) return nullptr;
    void *p = GlobalLock(h);
    if (!p) GlobalFree(h);
    return p;
}

void *ReAllocLocked(void *p, uint32_t uBytes, bool bZero) {
    if (!p) return AllocLocked(uBytes, bZero);
    HGLOBAL h = GlobalHandle(p);
    if (!h) return nullptr;
    size_t uOld = GlobalSize(h);
    GlobalUnlock(h);
    HGLOBAL hNew = GlobalReAlloc(h, uBytes, GMEM_MOVEABLE | (bZero ? GMEM_ZEROINIT : 0));
    if (!hNew) {
        GlobalLock(h); // the old block stays as it was
        return nullptr;
    }
    auto *pNew = static_cast<uint8_t *>(GlobalLock(hNew));
    if (!pNew) return nullptr;
    if (bZero && uBytes > uOld) std::memset(pNew + uOld, 0, uBytes - uOld);
    return pNew;
}

} // namespace

// ---- memory ----------------------------------------------------------------

YX_API void *Y_OsAlloc(uint32_t uBytes) try { return AllocLocked(uBytes, false); } YX_CATCH(nullptr)

YX_API void *Y_OsAllocInit(uint32_t uBytes, int bZeroFill) try {
    return AllocLocked(uBytes, bZeroFill != 0);
} YX_CATCH(nullptr)

YX_API void *Y_OsReAlloc(void *p, uint32_t uBytes) try { return ReAllocLocked(p, uBytes, false); } YX_CATCH(nullptr)

YX_API void *Y_OsReAllocInit(void *p, uint32_t uBytes) try { return ReAllocLocked(p, uBytes, true); } YX_CATCH(nullptr)

YX_API int Y_OsFree(void *p) try {
    if (!p) return 0;
    if (HGLOBAL h = GlobalHandle(p)) {
        GlobalUnlock(h);
        GlobalFree(h);
    }
    return 0;
} YX_CATCH(-1)

// ---- files -----------------------------------------------------------------

YX_API YFILE Y_OsOpen(const char *pszName, int nFlags, int nPermission) try {
    if (!pszName) return -1;
    DWORD dwAccess;
    DWORD dwAttributes;
    switch (nFlags & 3) {
    case 0:
        dwAccess = GENERIC_READ;
        dwAttributes = FILE_ATTRIBUTE_READONLY;
        break;
    case 1:
        dwAccess = GENERIC_WRITE;
        dwAttributes = FILE_ATTRIBUTE_NORMAL;
        break;
    default:
        dwAccess = GENERIC_READ | GENERIC_WRITE;
        dwAttributes = FILE_ATTRIBUTE_NORMAL;
        break;
    }
    DWORD dwShare;
    const bool bOthersRead = (nPermission & Y_S_IREAD) != 0;
    const bool bOthersWrite = (nPermission & Y_S_IWRITE) != 0;
    if (bOthersRead && bOthersWrite) dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    else if (bOthersWrite) dwShare = 0;
    else if (bOthersRead) dwShare = FILE_SHARE_READ;
    else dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE; // no wish given: no restriction
    DWORD dwCreation;
    if (nFlags & Y_O_CREAT) dwCreation = CREATE_ALWAYS;
    else if (nFlags & Y_O_TRUNC) dwCreation = TRUNCATE_EXISTING;
    else dwCreation = OPEN_EXISTING;
    return FromHandle(CreateFileA(pszName, dwAccess, dwShare, nullptr, dwCreation, dwAttributes, nullptr));
} YX_CATCH(-1)

YX_API int Y_OsRead(YFILE hFile, void *pBuffer, uint32_t uCount) try {
    DWORD dwRead = 0;
    if (!ReadFile(ToHandle(hFile), pBuffer, uCount, &dwRead, nullptr)) return -1;
    return static_cast<int>(dwRead);
} YX_CATCH(-1)

YX_API int Y_OsWrite(YFILE hFile, const void *pBuffer, uint32_t uCount) try {
    if (uCount == 0) return SetEndOfFile(ToHandle(hFile)) ? 0 : -1;
    DWORD dwWritten = 0;
    if (!WriteFile(ToHandle(hFile), pBuffer, uCount, &dwWritten, nullptr)) return -1;
    return static_cast<int>(dwWritten);
} YX_CATCH(-1)

YX_API int32_t Y_OsSeek(YFILE hFile, int32_t nOffset, int nOrigin) try {
    DWORD dwMethod = nOrigin == 0 ? FILE_BEGIN : nOrigin == 1 ? FILE_CURRENT : FILE_END;
    return static_cast<int32_t>(SetFilePointer(ToHandle(hFile), nOffset, nullptr, dwMethod));
} YX_CATCH(-1)

YX_API int Y_OsClose(YFILE hFile) try { return CloseHandle(ToHandle(hFile)) ? 0 : -1; } YX_CATCH(-1)

YX_API YFILE Y_OsCreat(const char *pszName, uint32_t uAttributes) try {
    if (!pszName) return -1;
    uAttributes &= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    DWORD dwAccess = (uAttributes & FILE_ATTRIBUTE_READONLY) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD dwAttributes = uAttributes ? uAttributes : FILE_ATTRIBUTE_NORMAL;
    return FromHandle(CreateFileA(pszName, dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                  dwAttributes, nullptr));
} YX_CATCH(-1)

YX_API int Y_OsDelete(const char *pszName) try {
    if (!pszName) return -1;
    return DeleteFileA(pszName) ? 0 : -1;
} YX_CATCH(-1)

YX_API int Y_OsGetTempName(char *pszBuffer) try {
    if (!pszBuffer) return 0;
    char szPath[MAX_PATH];
    pszBuffer[0] = '\0';
    DWORD n = GetTempPathA(MAX_PATH, szPath);
    if (n == 0 || n >= MAX_PATH) return 0;
    if (GetTempFileNameA(szPath, "YQ", 0, pszBuffer) == 0) pszBuffer[0] = '\0';
    return 0;
} YX_CATCH(-1)

// ---- default callbacks: the Os functions, user data ignored ----------------

namespace yx::kernel {

YFILE DefaultOsOpen(const char *pszName, int nFlags, int nPermission, void *) {
    return Y_OsOpen(pszName, nFlags, nPermission);
}
int DefaultOsRead(YFILE hFile, void *pBuffer, uint32_t uCount, void *) { return Y_OsRead(hFile, pBuffer, uCount); }
int DefaultOsWrite(YFILE hFile, const void *pBuffer, uint32_t uCount, void *) {
    return Y_OsWrite(hFile, pBuffer, uCount);
}
int32_t DefaultOsSeek(YFILE hFile, int32_t nOffset, int nOrigin, void *) { return Y_OsSeek(hFile, nOffset, nOrigin); }
int DefaultOsClose(YFILE hFile, void *) { return Y_OsClose(hFile); }

} // namespace yx::kernel

using namespace yx::kernel;

// ---- redirection -----------------------------------------------------------

YX_API void Y_RedirectIO(REDIRECTOPEN pfnOpen, REDIRECTREAD pfnRead, REDIRECTWRITE pfnWrite, REDIRECTSEEK pfnSeek,
                         REDIRECTCLOSE pfnClose, void *pUserData) try {
    YorlThreadData *pData = GetThreadData();
    pData->pfnOpen = pfnOpen ? pfnOpen : DefaultOsOpen;
    pData->pfnRead = pfnRead ? pfnRead : DefaultOsRead;
    pData->pfnWrite = pfnWrite ? pfnWrite : DefaultOsWrite;
    pData->pfnSeek = pfnSeek ? pfnSeek : DefaultOsSeek;
    pData->pfnClose = pfnClose ? pfnClose : DefaultOsClose;
    pData->pUserData = pUserData;
} YX_CATCH()

namespace {
// A cell holding a function installs it; every given cell gets the previous one.
template <typename Fn> void ExchangeCallback(Fn *pCell, Fn &threadCallback) {
    if (!pCell) return;
    Fn previous = threadCallback;
    if (*pCell) threadCallback = *pCell;
    *pCell = previous;
}
} // namespace

YX_API void Y_FilterIO(REDIRECTOPEN *ppfnOpen, REDIRECTREAD *ppfnRead, REDIRECTWRITE *ppfnWrite,
                       REDIRECTSEEK *ppfnSeek, REDIRECTCLOSE *ppfnClose, void **ppUserData) try {
    YorlThreadData *pData = GetThreadData();
    ExchangeCallback(ppfnOpen, pData->pfnOpen);
    ExchangeCallback(ppfnRead, pData->pfnRead);
    ExchangeCallback(ppfnWrite, pData->pfnWrite);
    ExchangeCallback(ppfnSeek, pData->pfnSeek);
    ExchangeCallback(ppfnClose, pData->pfnClose);
    if (ppUserData) {
        void *pPrevious = pData->pUserData;
        pData->pUserData = *ppUserData;
        *ppUserData = pPrevious;
    }
} YX_CATCH()

YX_API void *Y_GetFilterIOData(void) try { return GetThreadData()->pUserData; } YX_CATCH(nullptr)

YX_API YFILE Y_RedirectedOpen(const char *pszName, int nFlags, int nPermission) try {
    YorlThreadData *pData = GetThreadData();
    return pData->pfnOpen(pszName, nFlags, nPermission, pData->pUserData);
} YX_CATCH(-1)

YX_API int Y_RedirectedRead(YFILE hFile, void *pBuffer, uint32_t uCount) try {
    YorlThreadData *pData = GetThreadData();
    return pData->pfnRead(hFile, pBuffer, uCount, pData->pUserData);
} YX_CATCH(-1)

YX_API int Y_RedirectedWrite(YFILE hFile, const void *pBuffer, uint32_t uCount) try {
    YorlThreadData *pData = GetThreadData();
    return pData->pfnWrite(hFile, pBuffer, uCount, pData->pUserData);
} YX_CATCH(-1)

YX_API int32_t Y_RedirectedSeek(YFILE hFile, int32_t nOffset, int nOrigin) try {
    YorlThreadData *pData = GetThreadData();
    return pData->pfnSeek(hFile, nOffset, nOrigin, pData->pUserData);
} YX_CATCH(-1)

YX_API int Y_RedirectedClose(YFILE hFile) try {
    YorlThreadData *pData = GetThreadData();
    return pData->pfnClose(hFile, pData->pUserData);
} YX_CATCH(-1)
