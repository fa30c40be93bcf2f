// The FTP calls: 1 when the internet client's call succeeds, 0 when it
// fails (its reason stays in GetLastError); -13 for a handle that cannot be
// resolved.
#include "record.h"
#include "export_guard.h"

#include <yx/yxfile.h>

#include <unistd.h>

#include <cstring>
#include <string>

using namespace yx::inet;

// Wraps the internet client's FTP calls around a record, held behind an HGLOBAL, that carries a
// session and a connection handle. Connecting creates the record and disconnecting closes it; in
// between, an operation locks the record, uses its hConnect and turns the client's answer into 1
// or 0. A bitmap upload goes through memory and a temporary file, and a directory listing is
// handed entry by entry to a callback. That callback receives FTPFILEINFO, whose size is pinned
// here: the eight 32-bit fields filled below take 32 bytes with no padding.
static_assert(sizeof(FTPFILEINFO) == 32, "FTPFILEINFO is 32 bytes");

// The handle reaches *phInet only once the connection stands, so on a failure the caller's
// variable is unchanged and there is nothing to disconnect. A result of NewRecord other than 1 is
// passed on as it is.
YX_API int Y_InetFtpConnect(const char *pszServer, int nPort, const char *pszUser, const char *pszPassword,
                            HGLOBAL *phInet) try {
    if (!phInet || nPort < 0 || nPort > 65535) return -13;
    HGLOBAL h = nullptr;
    int st = NewRecord(&h);
    if (st != 1) return st;
    {
        // This block ends rec's life before CloseRecord below is given the same handle.
        Locked rec(h);
        rec->hConnect = InternetConnectA(rec->hSession, pszServer, static_cast<INTERNET_PORT>(nPort), pszUser,
                                         pszPassword, INTERNET_SERVICE_FTP, 0, 0);
        if (rec->hConnect) {
            *phInet = h;
            return 1;
        }
    }
    // Closing the record may set a new last error, so the reason for the failed connection is
    // saved first and put back afterwards.
    DWORD err = GetLastError();
    CloseRecord(h);
    SetLastError(err);
    return 0;
} YX_CATCH(-1)

YX_API int Y_InetFtpDisConnect(HGLOBAL hInet) try {
    // The temporary lock just tests that the handle resolves; it is gone by the end of the
    // condition, before the record is closed.
    if (!Locked(hInet)) return -13;
    return CloseRecord(hInet) ? 1 : 0;
} YX_CATCH(-1)

namespace {

// Exactly one transfer type goes into the flags: 0x04000002 for binary, 0x04000001 for ASCII.
DWORD PutFlags(int bBinary) {
    return (bBinary ? FTP_TRANSFER_TYPE_BINARY : FTP_TRANSFER_TYPE_ASCII) | INTERNET_FLAG_NO_CACHE_WRITE;
}

// Shared frame of the simple operations: the record stays locked while call runs on its
// connection, and a handle that doesn't resolve gives -13 without running call.
template <class F>
int WithConnection(HGLOBAL hInet, F call) {
    Locked rec(hInet);
    if (!rec) return -13;
    return call(rec->hConnect) ? 1 : 0;
}

} // namespace

YX_API int Y_InetFtpSendFile(HGLOBAL hInet, const char *pszLocalFile, const char *pszRemoteFile, int bBinary) try {
    return WithConnection(hInet,
                          [&](HINTERNET c) { return FtpPutFileA(c, pszLocalFile, pszRemoteFile, PutFlags(bBinary), 0); });
} YX_CATCH(-1)

YX_API int Y_InetFtpChangeDir(HGLOBAL hInet, const char *pszDirectory) try {
    return WithConnection(hInet, [&](HINTERNET c) { return FtpSetCurrentDirectoryA(c, pszDirectory); });
} YX_CATCH(-1)

YX_API int Y_InetFtpGetFile(HGLOBAL hInet, const char *pszRemoteFile, const char *pszLocalFile, int bOverwrite,
                            int nTransferType) try {
    Locked rec(hInet);
    if (!rec) return -13;
    // 0 ASCII, 1 binary, as the client numbers them (1 and 2)
    if (nTransferType != YX_INET_ASCII && nTransferType != YX_INET_BINARY) return -13;
    // The values are translated, not passed through, because the two numberings are one apart.
    DWORD type = nTransferType == YX_INET_BINARY ? FTP_TRANSFER_TYPE_BINARY : FTP_TRANSFER_TYPE_ASCII;
    // bOverwrite is inverted because the client asks whether to fail on an existing file.
    return FtpGetFileA(rec->hConnect, pszRemoteFile, pszLocalFile, !bOverwrite, FILE_ATTRIBUTE_NORMAL,
                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_HYPERLINK | type, 0)
               ? 1
               : 0;
} YX_CATCH(-1)

YX_API int Y_InetFtpRenameFile(HGLOBAL hInet, const char *pszOldName, const char *pszNewName) try {
    return WithConnection(hInet, [&](HINTERNET c) { return FtpRenameFileA(c, pszOldName, pszNewName); });
} YX_CATCH(-1)

YX_API int Y_InetFtpDeleteFile(HGLOBAL hInet, const char *pszFile) try {
    return WithConnection(hInet, [&](HINTERNET c) { return FtpDeleteFileA(c, pszFile); });
} YX_CATCH(-1)

YX_API int Y_InetFtpCreateDir(HGLOBAL hInet, const char *pszDirectory) try {
    return WithConnection(hInet, [&](HINTERNET c) { return FtpCreateDirectoryA(c, pszDirectory); });
} YX_CATCH(-1)

YX_API int Y_InetFtpDeleteDir(HGLOBAL hInet, const char *pszDirectory) try {
    return WithConnection(hInet, [&](HINTERNET c) { return FtpRemoveDirectoryA(c, pszDirectory); });
} YX_CATCH(-1)

YX_API int Y_InetFtpGetCurrentDir(HGLOBAL hInet, char *pszBuffer, uint32_t uSize) try {
    return WithConnection(hInet, [&](HINTERNET c) {
        // The client wants a pointer to the size, so it gets a local copy; the length it may write
        // there isn't passed back to the caller.
        DWORD size = uSize;
        return FtpGetCurrentDirectoryA(c, pszBuffer, &size);
    });
} YX_CATCH(-1)

// The image is saved into memory and uploaded from a private file in the
// temporary folder, removed afterwards: nothing in the current folder is
// touched and two uploads never share a file.
YX_API int Y_InetFtpSendBitmap(HGLOBAL hInet, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                               int nQFactor, _SAVEFILEOPTION *pSaveOptions, const char *pszRemoteFile, int bBinary) try {
    Locked rec(hInet);
    if (!rec) return -13;
    HGLOBAL hMem = nullptr;
    uint32_t size = 0;
    int st = Y_SaveBitmapMemory(&hMem, pBitmap, nFormat, nBitsPerPixel, nQFactor, &size, pSaveOptions);
    if (st != 1) {
        // A failed save can still have left a memory block, which must be freed here before its
        // status is returned.
        if (hMem) GlobalFree(hMem);
        return st;
    }
    char dir[MAX_PATH];
    DWORD n = GetTempPathA(sizeof dir, dir);
    // GetTempPathA answers 0 on failure and the needed size when the buffer is too small; both
    // fall back to /tmp/. The path is therefore never empty, which path.back() below relies on.
    std::string path = (n > 0 && n < sizeof dir) ? std::string(dir, n) : std::string("/tmp/");
    if (path.back() != '/') path += '/';
    path += "yxinetXXXXXX";
    // mkstemp replaces the six X characters in place, so path holds the real name for the upload
    // and the unlink.
    int fd = mkstemp(path.data());
    bool ok = fd >= 0;
    if (ok) {
        const char *p = static_cast<const char *>(GlobalLock(hMem));
        size_t done = 0;
        while (ok && done < size) {
            // write may take less than asked: with 10000 bytes and a first write of 4096, the next
            // one starts at offset 4096 with 5904 left.
            ssize_t w = write(fd, p + done, size - done);
            if (w <= 0) ok = false;
            else done += static_cast<size_t>(w);
        }
        GlobalUnlock(hMem);
        // A late write error can show up at close, so its result counts too before the upload
        // starts.
        if (close(fd) != 0) ok = false;
    }
    GlobalFree(hMem);
    if (!ok) {
        // Without a descriptor no file was created, so there is nothing to remove.
        if (fd >= 0) unlink(path.c_str());
        SetLastError(ERROR_WRITE_FAULT);
        return 0;
    }
    ok = FtpPutFileA(rec->hConnect, path.c_str(), pszRemoteFile, PutFlags(bBinary), 0);
    // Saved before the temporary file is removed, so that the caller finds the upload's reason in
    // GetLastError.
    DWORD err = GetLastError();
    unlink(path.c_str());
    SetLastError(err);
    return ok ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_InetFtpBrowseDir(HGLOBAL hInet, const char *pszPattern, FTPBROWSECALLBACK pfnCallback,
                              void *pUserData) try {
    Locked rec(hInet);
    if (!rec || !pfnCallback) return -13;
    WIN32_FIND_DATAA fd;
    HINTERNET hFind = FtpFindFirstFileA(rec->hConnect, pszPattern, &fd, INTERNET_FLAG_RELOAD, 0);
    if (!hFind) return 0;
    do {
        FTPFILEINFO info;
        info.dwAttributes = fd.dwFileAttributes;
        info.dwCreationTimeLow = fd.ftCreationTime.dwLowDateTime;
        info.dwCreationTimeHigh = fd.ftCreationTime.dwHighDateTime;
        info.dwLastAccessTimeLow = fd.ftLastAccessTime.dwLowDateTime;
        info.dwLastAccessTimeHigh = fd.ftLastAccessTime.dwHighDateTime;
        info.dwLastWriteTimeLow = fd.ftLastWriteTime.dwLowDateTime;
        info.dwLastWriteTimeHigh = fd.ftLastWriteTime.dwHighDateTime;
        info.dwFileSizeLow = fd.nFileSizeLow;
        // The callback must answer 1 to go on. Any other value ends the listing early, and the
        // function still returns 1. The name points into fd, which the next find call overwrites,
        // so a callback that needs it later must copy it.
        if (pfnCallback(fd.cFileName, &info, pUserData) != 1) break;
    } while (InternetFindNextFileA(hFind, &fd));
    // Reached both when the entries run out and when the callback stops, so the search handle is
    // closed either way.
    InternetCloseHandle(hFind);
    return 1;
} YX_CATCH(-1)
