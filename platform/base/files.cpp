// Files over POSIX descriptors. Share modes are honoured between the opens of
// this process (the only ones the layer sees); FILE_ATTRIBUTE_READONLY is a
// file without write permission bits, refused for writing and deleting even
// where the process could override permissions.
#include "handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace yx::plat {
namespace {

// Device and inode identify a file whatever name it was opened by, so two paths or hard links to
// one file give the same key. Inodes are compared only when the devices are equal, which gives the
// map the strict order it needs.
struct FileKey {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileKey &o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

struct File;

// Every open file of the process by identity, for the share checks.
struct ShareState {
    // Held across the check and the insertion in CreateFileA, and across the check and the unlink
    // in DeleteFileA, so that no open can register between the two steps.
    std::mutex mu;
    // The pointers do not own their files. Each stays valid because a File takes itself out in its
    // destructor, under mu. One file may be open several times, hence a multimap.
    std::multimap<FileKey, File *> opens;
};
ShareState &Shares() {
    // Allocated once and not freed, so that a File destroyed while the process exits still finds
    // the map and its mutex.
    static auto *s = new ShareState;
    return *s;
}

// One open of a file, owning its descriptor. CreateFileA fills it in step by step and the
// destructor undoes the steps taken so far, so an early return there needs no clean-up of its own.
struct File : KernelObject {
    File() : KernelObject(KernelKind::File) {}
    ~File() override {
        // The entry goes before the descriptor does. While fd is open the inode number cannot be
        // reused, so a new file never meets a stale entry under its own key.
        if (registered) {
            ShareState &s = Shares();
            std::lock_guard<std::mutex> lock(s.mu);
            // Other opens of the same file sit under the same key, so the entry is found by
            // pointer. Erasing invalidates the iterator, and the loop must stop there.
            auto range = s.opens.equal_range(key);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == this) {
                    s.opens.erase(it);
                    break;
                }
        }
        if (fd >= 0) close(fd);
        if (!deleteOnClose.empty()) unlink(deleteOnClose.c_str());
    }
    int fd = -1;
    std::string deleteOnClose; // the name to remove when the handle closes
    DWORD access = 0;
    DWORD share = 0;
    FileKey key{};
    // True once the object is in the share map. An open refused earlier leaves it false, and its
    // destructor then does not touch the map.
    bool registered = false;
};

// Callers must pass errno before another call can change it. Codes without a case, such as EXDEV
// from a rename between two file systems, become ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int e) {
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: case EBADF: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
    }
}

// Opens without data access (asking only about the file) take no part.
bool Conflicts(DWORD access, DWORD share, const File &other) {
    if (!access || !other.access) return false;
    // The test runs both ways: what the new open wants against what the earlier one shares, then
    // the reverse. If the first open reads and shares only reading, a second that writes fails on
    // the write test here, and a second that reads but shares nothing fails on the third test.
    if ((access & GENERIC_READ) && !(other.share & FILE_SHARE_READ)) return true;
    if ((access & GENERIC_WRITE) && !(other.share & FILE_SHARE_WRITE)) return true;
    if ((other.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if ((other.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
    return false;
}

// One write bit for anyone is enough to make a file writable here: 0444 is read-only, 0464 is not.
bool ReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The shared_ptr keeps the File, and so its descriptor, alive for the length of a call even if
// another thread closes the handle meanwhile.
std::shared_ptr<File> GetFile(HANDLE h) { return GetKernelObject<File>(h, KernelKind::File); }

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HANDLE CreateFileA(LPCSTR pszName, DWORD dwAccess, DWORD dwShareMode, void *pSecurity,
                              DWORD dwCreation, DWORD dwFlagsAndAttributes, HANDLE hTemplate) {
    // TRUNCATE_EXISTING without write access is refused up front, because the cut further down
    // needs a writable descriptor.
    if (!pszName || !*pszName || dwCreation < CREATE_NEW || dwCreation > TRUNCATE_EXISTING ||
        (dwCreation == TRUNCATE_EXISTING && !(dwAccess & GENERIC_WRITE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool read = (dwAccess & GENERIC_READ) != 0, write = (dwAccess & GENERIC_WRITE) != 0;
    // An open that asks for neither reading nor writing still needs a descriptor, so it gets a
    // read-only one. The access field, not this flag, is what later calls check. O_TRUNC is left
    // out because a sharing conflict must leave the contents alone.
    int flags = O_CLOEXEC | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    bool mayCreate = dwCreation != OPEN_EXISTING && dwCreation != TRUNCATE_EXISTING;
    if (mayCreate) flags |= O_CREAT;
    // With O_EXCL the kernel itself refuses an existing name, even one made after the stat below.
    // EEXIST then becomes ERROR_FILE_EXISTS.
    if (dwCreation == CREATE_NEW) flags |= O_EXCL;
    // The mode counts only for a file that open creates, and only for later opens: a new read-only
    // file can still be written through this first handle.
    mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    struct stat before;
    // Must be asked before open, which may create the file. The answer decides about the cut and
    // about the last error on success.
    bool existed = stat(pszName, &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (existed && write && ReadOnlyMode(before.st_mode)) {
        // For CREATE_NEW the existence of the file is the failure to report, whatever its
        // permissions.
        SetLastError(dwCreation == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<File>();
    file->fd = open(pszName, flags, mode);
    if (file->fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // The descriptor is examined, not the name, since the name may have come to mean another file
    // since the first stat. The share key is taken from the same answer.
    if (fstat(file->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Access bits other than these two are dropped. With none left the open causes no conflicts,
    // and ReadFile and WriteFile refuse it.
    file->access = dwAccess & (GENERIC_READ | GENERIC_WRITE);
    file->share = dwShareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    file->key = FileKey{st.st_dev, st.st_ino};
    {
        ShareState &s = Shares();
        // The lock ends with this block, before the File can be destroyed by a later return. Its
        // destructor takes the same mutex, which is not recursive.
        std::lock_guard<std::mutex> lock(s.mu);
        auto range = s.opens.equal_range(file->key);
        for (auto it = range.first; it != range.second; ++it)
            if (Conflicts(file->access, file->share, *it->second)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return INVALID_HANDLE_VALUE;
            }
        s.opens.emplace(file->key, file.get());
        file->registered = true;
    }
    // Only now, past the share check, may existing contents go. Devices
    // (/dev/null, a terminal, a pipe) have none to lose and cannot be cut.
    bool truncate = existed && S_ISREG(st.st_mode) && (dwCreation == CREATE_ALWAYS || dwCreation == TRUNCATE_EXISTING);
    // OPEN_ALWAYS keeps the contents. If the cut fails, the return destroys the File, which
    // unregisters and closes it.
    if (truncate && ftruncate(file->fd, 0) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Set only after the share check and the cut have passed, so that an open refused by either
    // does not remove the file through the destructor.
    if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) file->deleteOnClose = pszName;
    HANDLE h = NewKernelHandle(file);
    if (!h) return INVALID_HANDLE_VALUE;
    // A success also sets the last error, so that a caller of CREATE_ALWAYS or OPEN_ALWAYS can
    // tell an existing file from a new one.
    SetLastError(existed && (dwCreation == CREATE_ALWAYS || dwCreation == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
    return h;
}

YXPLAT_API BOOL ReadFile(HANDLE h, void *pBuffer, DWORD nBytes, DWORD *pnRead, void *pOverlapped) {
    // Cleared first, so that the count is 0 on the early failures too.
    if (pnRead) *pnRead = 0;
    std::shared_ptr<File> f = GetFile(h);
    if (!f) return FALSE;
    if (pOverlapped || (!pBuffer && nBytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(f->access & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < nBytes) {
        // One read may return less than was asked for, so the loop goes on until the buffer is
        // full or the input ends. Asked for 100 bytes with 30 left, it reads 30, then 0, and
        // answers TRUE with a count of 30.
        ssize_t n = read(f->fd, static_cast<uint8_t *>(pBuffer) + done, nBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Bytes read before the error are already in the buffer and the file position has
            // moved past them, so they are reported even though the call fails.
            if (pnRead) *pnRead = done;
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (pnRead) *pnRead = done;
    return TRUE;
}

// A write of 0 bytes writes nothing (cutting a file is SetEndOfFile's job).
YXPLAT_API BOOL WriteFile(HANDLE h, const void *pBuffer, DWORD nBytes, DWORD *pnWritten, void *pOverlapped) {
    if (pnWritten) *pnWritten = 0;
    std::shared_ptr<File> f = GetFile(h);
    if (!f) return FALSE;
    if (pOverlapped || (!pBuffer && nBytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(f->access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < nBytes) {
        ssize_t n = write(f->fd, static_cast<const uint8_t *>(pBuffer) + done, nBytes - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing without an error counts as a full disk; trying again could
        // loop for ever. As in ReadFile, the part already done is reported.
        if (n <= 0) {
            if (pnWritten) *pnWritten = done;
            SetLastError(n < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL);
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (pnWritten) *pnWritten = done;
    return TRUE;
}

YXPLAT_API DWORD SetFilePointer(HANDLE h, LONG lDistance, LONG *plDistanceHigh, DWORD dwMethod) {
    std::shared_ptr<File> f = GetFile(h);
    if (!f) return INVALID_SET_FILE_POINTER;
    // With a high part the two halves form one signed 64-bit distance and the low half is not
    // sign-extended: high 0 and low -1 mean 4294967295. Without it, low -1 means one byte back.
    int64_t distance = plDistanceHigh
                           ? static_cast<int64_t>((uint64_t(uint32_t(*plDistanceHigh)) << 32) | uint32_t(lDistance))
                           : static_cast<int64_t>(lDistance);
    int64_t base;
    if (dwMethod == FILE_BEGIN) {
        base = 0;
    } else if (dwMethod == FILE_CURRENT) {
        base = lseek(f->fd, 0, SEEK_CUR);
    } else if (dwMethod == FILE_END) {
        struct stat st;
        // The size comes from fstat, not from a seek to the end, so the position has not moved if
        // a check below refuses the request.
        base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // From base 10 a distance of -11 would land before the start. The second half tests by
    // subtraction because the sum itself could overflow; that case gets the same error.
    if ((distance < 0 && base + distance < 0) || (distance > 0 && base > INT64_MAX - distance)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t pos = base + distance;
    // Without a high part the position must fit the 32-bit answer.
    if (!plDistanceHigh && pos >= int64_t(INVALID_SET_FILE_POINTER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(f->fd, pos, SEEK_SET) < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (plDistanceHigh) *plDistanceHigh = static_cast<LONG>(uint64_t(pos) >> 32);
    // With a high part, a valid low half can equal INVALID_SET_FILE_POINTER. Clearing the last
    // error lets the caller tell that from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(pos);
}

// Cuts or extends the file at the current position.
YXPLAT_API BOOL SetEndOfFile(HANDLE h) {
    std::shared_ptr<File> f = GetFile(h);
    if (!f) return FALSE;
    if (!(f->access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The position stays where it is. When it lies beyond the end, the file grows and the gap
    // reads as zeros.
    off_t pos = lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->fd, pos) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

YXPLAT_API DWORD GetFileSize(HANDLE h, DWORD *pdwHigh) {
    std::shared_ptr<File> f = GetFile(h);
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) {
        if (f) SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (pdwHigh) *pdwHigh = static_cast<DWORD>(size >> 32);
    // As in SetFilePointer, a low half equal to INVALID_FILE_SIZE may be a real size, and the
    // cleared error says so. A size of 4294967301 gives high 1 and the answer 5.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

YXPLAT_API BOOL DeleteFileA(LPCSTR pszName) {
    if (!pszName || !*pszName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    // lstat looks at the name itself, as unlink removes a symbolic link and not its target.
    if (lstat(pszName, &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ReadOnlyMode(st.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        ShareState &s = Shares();
        std::lock_guard<std::mutex> lock(s.mu);
        auto range = s.opens.equal_range(FileKey{st.st_dev, st.st_ino});
        for (auto it = range.first; it != range.second; ++it)
            if (!(it->second->share & FILE_SHARE_DELETE)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return FALSE;
            }
        if (unlink(pszName) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
    }
    return TRUE;
}

YXPLAT_API BOOL MoveFileExA(LPCSTR pszExisting, LPCSTR pszNew, DWORD dwFlags) {
    if (!pszExisting || !*pszExisting || !pszNew || !*pszNew) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat from, to;
    if (stat(pszExisting, &from) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    const bool exists = lstat(pszNew, &to) == 0;
    if (exists && !(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
        // Tested before the type and permissions of the target, so an existing name gives this
        // error unless replacing was asked for.
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (exists && (S_ISDIR(to.st_mode) || (S_ISREG(to.st_mode) && ReadOnlyMode(to.st_mode)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (S_ISREG(from.st_mode)) {
        // the name keeps the permissions it had, or gets a new file's
        mode_t mode;
        if (exists && S_ISREG(to.st_mode)) {
            mode = to.st_mode & 07777;
        } else {
            // The mask can be read only by setting it, so it is set to 0 and put back at once.
            // With a mask of 022 the mode becomes 0644.
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        // Done before the rename, so that the new name does not appear with the wrong permissions.
        if ((from.st_mode & 07777) != mode) chmod(pszExisting, mode);
    }
    if (rename(pszExisting, pszNew) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

YXPLAT_API BOOL CopyFileA(LPCSTR pszExisting, LPCSTR pszNew, BOOL bFailIfExists) {
    if (!pszExisting || !*pszExisting || !pszNew || !*pszNew) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int in = open(pszExisting, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // With bFailIfExists, O_EXCL makes open fail on an existing name before anything is cut, and
    // the caller gets ERROR_FILE_EXISTS.
    const int out = open(pszNew, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (bFailIfExists ? O_EXCL : 0), 0666);
    if (out < 0) {
        SetLastError(ErrorFromErrno(errno));
        close(in);
        return FALSE;
    }
    char buf[65536];
    int err = 0;
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        // A write may take only part of the block, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            done += w;
        }
        // The break above leaves only the inner loop; this one ends the copy.
        if (err) break;
    }
    close(in);
    // only a half-written plain file is removed, never a device or pipe
    struct stat outStat;
    // Asked while the descriptor is still open, since the answer is needed after it is closed.
    const bool plain = fstat(out, &outStat) == 0 && S_ISREG(outStat.st_mode);
    // Some file systems report a failed write only on close, so its result counts, but an earlier
    // error is kept as the cause.
    if (close(out) != 0 && !err) err = errno;
    if (err) {
        if (plain) unlink(pszNew);
        SetLastError(ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

// TMPDIR, else /tmp, always with a trailing '/'. Answers the length without
// the terminator, or the size needed (terminator included) when the buffer is
// too small.
YXPLAT_API DWORD GetTempPathA(DWORD nBufferLength, LPSTR pszBuffer) {
    const char *dir = getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    // For /var/tmp the path is "/var/tmp/", 9 characters: a buffer of 9 is too small and gets the
    // answer 10, one of 10 is filled and gets 9.
    if (!pszBuffer || nBufferLength < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
    memcpy(pszBuffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// Name: path, at most three characters of the prefix, a unique part, ".tmp".
// With uUnique 0 an empty file is made (mkstemps) and a non-zero number
// derived from its name is answered; otherwise only the name is formed from
// uUnique and uUnique is answered. The result must fit MAX_PATH.
YXPLAT_API UINT GetTempFileNameA(LPCSTR pszPath, LPCSTR pszPrefix, UINT uUnique, LPSTR pszTempFileName) {
    if (!pszPath || !pszTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = pszPath;
    if (!name.empty() && name.back() != '/') name += '/';
    if (pszPrefix) name.append(pszPrefix, strnlen(pszPrefix, 3));
    if (uUnique != 0) {
        char hex[8];
        // Only the low 16 bits go into the name, at most four digits. Path "/tmp", prefix "abcd"
        // and 0x12345 give "/tmp/abc2345.tmp", while the answer is the whole 0x12345.
        snprintf(hex, sizeof hex, "%X", uUnique & 0xFFFF);
        name += hex;
        name += ".tmp";
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        memcpy(pszTempFileName, name.c_str(), name.size() + 1);
        return uUnique;
    }
    size_t uniqueAt = name.size();
    name += "XXXXXX.tmp";
    if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string buf = name;
    // mkstemps replaces the six X before the 4-character suffix and creates the file in one step,
    // so no other caller can get the same name.
    int fd = mkstemps(buf.data(), 4);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    close(fd);
    memcpy(pszTempFileName, buf.c_str(), buf.size() + 1);
    UINT number = 0;
    // The six unique characters are folded into a number that is cut to 16 bits. A result of 0
    // becomes 1, because 0 means failure.
    for (size_t i = uniqueAt; i < uniqueAt + 6; ++i) number = number * 31 + static_cast<unsigned char>(buf[i]);
    number &= 0xFFFF;
    return number ? number : 1;
}

// ---- finding files ----------------------------------------------------------------

namespace yx::plat {
namespace {

// One search in progress, which owns its directory stream. The mutex keeps two threads from
// advancing the same stream at once.
struct Search : KernelObject {
    Search() : KernelObject(KernelKind::Search) {}
    ~Search() override {
        if (dir) closedir(dir);
    }
    DIR *dir = nullptr; // null: a single entry, already answered
    std::string folder, pattern;
    std::mutex mu;
};

// 100 ns units since 1601 of a POSIX time.
FILETIME FileTime(const timespec &t) {
    // The added constant is the number of seconds from 1601 to 1970. One second and 500 ns after
    // 1970 give 11644473601 * 10000000 + 5 = 116444736010000005, split into two halves.
    const uint64_t v = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                       static_cast<uint64_t>(t.tv_nsec) / 100u;
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// The entry named name in folder; false when it is gone or its name does
// not fit.
bool Describe(const std::string &folder, const char *name, WIN32_FIND_DATAA *out) {
    const size_t n = strlen(name);
    if (n >= MAX_PATH) return false;
    struct stat st;
    // stat follows links: a link to a directory is listed as a directory, and a link whose target
    // is gone is passed over.
    if (stat((folder + "/" + name).c_str(), &st) != 0) return false;
    *out = WIN32_FIND_DATAA{};
    if (S_ISDIR(st.st_mode)) out->dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (ReadOnlyMode(st.st_mode)) out->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL stands alone, only when no other attribute is set.
    if (!out->dwFileAttributes) out->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    out->ftCreationTime = FileTime(st.st_ctim);
    out->ftLastAccessTime = FileTime(st.st_atim);
    out->ftLastWriteTime = FileTime(st.st_mtim);
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size);
    memcpy(out->cFileName, name, n + 1);
    return true;
}

bool Next(Search &s, WIN32_FIND_DATAA *out) {
    if (!s.dir) return false;
    // An entry that Describe turns down is skipped and does not end the search. fnmatch without
    // flags lets * match a leading dot, so "." and ".." are found too, and it respects case.
    while (dirent *e = readdir(s.dir))
        if (fnmatch(s.pattern.c_str(), e->d_name, 0) == 0 && Describe(s.folder, e->d_name, out)) return true;
    return false;
}

} // namespace
} // namespace yx::plat

YXPLAT_API HANDLE FindFirstFileA(LPCSTR pszPattern, WIN32_FIND_DATAA *pData) {
    if (!pszPattern || !*pszPattern || !pData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = pszPattern;
    const size_t slash = path.rfind('/');
    auto s = std::make_shared<Search>();
    // "/a/b*.c" splits into "/a" and "b*.c", "b*.c" alone searches ".", and "/b*" searches "/".
    // Wildcards work only in the last part; the folder is taken literally.
    s->folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    s->pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    bool found;
    // A plain name needs no directory stream. dir stays null, so the next FindNextFileA reports
    // ERROR_NO_MORE_FILES. A path ending in '/' leaves an empty pattern and finds nothing.
    if (s->pattern.find_first_of("*?") == std::string::npos) {
        found = !s->pattern.empty() && Describe(s->folder, s->pattern.c_str(), pData);
    } else {
        s->dir = opendir(s->folder.c_str());
        if (!s->dir) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        found = Next(*s, pData);
    }
    if (!found) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = NewKernelHandle(s);
    return h ? h : INVALID_HANDLE_VALUE;
}

YXPLAT_API BOOL FindNextFileA(HANDLE hFind, WIN32_FIND_DATAA *pData) {
    std::shared_ptr<Search> s = GetKernelObject<Search>(hFind, KernelKind::Search);
    if (!s) return FALSE;
    if (!pData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(s->mu);
    if (!Next(*s, pData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

YXPLAT_API BOOL FindClose(HANDLE hFind) {
    // The kind is checked first, so that a handle to another sort of object is not removed here. A
    // FindNextFileA still running holds its own reference, which keeps the directory open until it
    // returns.
    if (!GetKernelObject<Search>(hFind, KernelKind::Search)) return FALSE;
    KernelTable().Remove(FromHandle(hFind));
    return TRUE;
}

YXPLAT_API DWORD GetShortPathNameA(LPCSTR pszLongPath, LPSTR pszShortPath, DWORD cchBuffer) {
    if (!pszLongPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    struct stat st;
    if (stat(pszLongPath, &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    const size_t n = strlen(pszLongPath);
    // The path is answered unchanged once it is known to exist. A buffer that is too small gets
    // the size needed, terminator included; otherwise the answer is the length without it.
    if (!pszShortPath || cchBuffer < n + 1) return static_cast<DWORD>(n + 1);
    // memmove, because the caller may pass the same buffer for both paths.
    memmove(pszShortPath, pszLongPath, n + 1);
    return static_cast<DWORD>(n);
}
