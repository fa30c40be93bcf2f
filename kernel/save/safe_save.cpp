// Saves that cannot lose the file they replace. For the span of a save the
// thread's file opens of the target go to a temporary file beside it, which
// takes the target's name only once the whole save has succeeded. Plug-ins
// still see the target's name (some keep it in the file, some name companion
// files after it). An open that keeps what is in the file (an edit of pages,
// tags or comments) first gets a copy of the target, so the original stays
// whole until the edited file is complete.
#include "safe_save.h"

#include <yx/yxplatform.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace yx {
namespace {

// The open callback a thread has before anyone redirects it.
REDIRECTOPEN DefaultOpen() {
    static const REDIRECTOPEN fn = [] {
        REDIRECTOPEN open = nullptr;
        REDIRECTREAD read = nullptr;
        REDIRECTWRITE write = nullptr;
        REDIRECTSEEK seek = nullptr;
        REDIRECTCLOSE close = nullptr;
        void *user = nullptr;
        // read the thread's cells, install the defaults, read them, put the cells back
        Y_FilterIO(&open, &read, &write, &seek, &close, &user);
        Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        REDIRECTOPEN def = nullptr;
        Y_FilterIO(&def, nullptr, nullptr, nullptr, nullptr, nullptr);
        Y_FilterIO(&open, &read, &write, &seek, &close, &user);
        return def;
    }();
    return fn;
}

bool Exists(const char *pszName) {
    const YFILE h = Y_OsOpen(pszName, Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    if (h < 0) return false;
    Y_OsClose(h);
    return true;
}

} // namespace

bool OwnFilePath() {
    REDIRECTOPEN current = nullptr;
    Y_FilterIO(&current, nullptr, nullptr, nullptr, nullptr, nullptr);
    return current == DefaultOpen();
}

YFILE SafeTarget::MapOpen(const char *pszName, int nFlags, int nPermission, void *pUserData) {
    auto *t = static_cast<SafeTarget *>(pUserData);
    if (!pszName || std::strcmp(pszName, t->m_pszTarget) != 0) return Y_OsOpen(pszName, nFlags, nPermission);
    const bool writes = (nFlags & (Y_O_WRONLY | Y_O_RDWR)) != 0;
    if (!t->m_bWritten) {
        // reading before anything is written reads the target itself
        if (!writes) return Y_OsOpen(pszName, nFlags, nPermission);
        // an open that keeps the content edits a copy of it
        const bool copy = !(nFlags & Y_O_TRUNC) && Exists(pszName);
        if (copy && !CopyFileA(pszName, t->m_szTemp, FALSE)) {
            DeleteFileA(t->m_szTemp);
            t->m_bReserved = false;
            return -1;
        }
        // an open that does not create finds no file, as it would at the target
        if (!copy && !(nFlags & Y_O_CREAT)) {
            unlink(t->m_szTemp);
            t->m_bReserved = false;
        }
        t->m_bWritten = true;
        if (!copy && t->m_bReserved) {
            // the reserved file is empty: opened as it is, since ext4 writes a
            // file cut by its open out at its close, which would cost every save
            const YFILE h = Y_OsOpen(t->m_szTemp, nFlags & ~(Y_O_CREAT | Y_O_TRUNC), nPermission);
            if (h >= 0) return h;
        }
    }
    return Y_OsOpen(t->m_szTemp, nFlags, nPermission);
}

int SafeTarget::Begin(const char *pszFile) {
    m_pszTarget = pszFile;
    m_szTemp[0] = '\0';
    m_bWritten = false;
    // saves through the caller's (or the engine's memory) redirection are theirs
    if (!pszFile || !*pszFile || !OwnFilePath()) return YX_OK;
    const size_t n = std::strlen(pszFile);
    if (n >= sizeof m_szTemp - 16) return YX_OK;
    // devices, pipes and links are written through: a rename would put a
    // plain file in their place
    struct stat st;
    if (lstat(pszFile, &st) == 0 && !S_ISREG(st.st_mode)) return YX_OK;
    // a name of its own beside the target, reserved by making it: the
    // writer's open then finds it there (a save of many small files pays
    // for one new file each, not two)
    static std::atomic<uint32_t> counter{0};
    const auto seed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&counter) >> 4);
    bool made = false;
    for (int attempt = 0; attempt < 64 && !made; ++attempt) {
        const uint32_t k = (seed + counter.fetch_add(1)) & 0xFFFFFFu;
        std::snprintf(m_szTemp, sizeof m_szTemp, "%s.~yx%06X", pszFile, k);
        const int fd = open(m_szTemp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            made = true;
        } else if (errno != EEXIST) {
            break;
        }
    }
    m_bReserved = made;
    // a folder that takes no new files: the file is written where it is
    if (!made) {
        m_szTemp[0] = '\0';
        return YX_OK;
    }
    REDIRECTOPEN open = nullptr;
    Y_FilterIO(&open, nullptr, nullptr, nullptr, nullptr, nullptr);
    m_pfnRead = nullptr;
    m_pfnWrite = nullptr;
    m_pfnSeek = nullptr;
    m_pfnClose = nullptr;
    m_pUser = nullptr;
    Y_FilterIO(nullptr, &m_pfnRead, &m_pfnWrite, &m_pfnSeek, &m_pfnClose, &m_pUser);
    m_pfnOpen = open;
    Y_RedirectIO(MapOpen, m_pfnRead, m_pfnWrite, m_pfnSeek, m_pfnClose, this);
    m_bMapped = true;
    return YX_OK;
}

void SafeTarget::Unmap() {
    if (!m_bMapped) return;
    Y_RedirectIO(m_pfnOpen, m_pfnRead, m_pfnWrite, m_pfnSeek, m_pfnClose, m_pUser);
    m_bMapped = false;
}

void SafeTarget::Release() {
    Unmap();
    if (!m_pszTarget || m_pszTarget == m_szName) return;
    std::snprintf(m_szName, sizeof m_szName, "%s", m_pszTarget);
    m_pszTarget = m_szName;
}

int SafeTarget::End(int nStatus) {
    Unmap();
    if (!m_szTemp[0]) return nStatus;
    if (m_bWritten) {
        if (nStatus == YX_OK && !MoveFileExA(m_szTemp, m_pszTarget, MOVEFILE_REPLACE_EXISTING)) nStatus = YX_ERR_WRITE;
        if (nStatus != YX_OK) DeleteFileA(m_szTemp);
    } else if (m_bReserved) {
        unlink(m_szTemp);
    }
    m_szTemp[0] = '\0';
    m_bWritten = false;
    m_bReserved = false;
    return nStatus;
}

SafeTarget::~SafeTarget() {
    Unmap();
    if (m_szTemp[0] && m_bWritten) DeleteFileA(m_szTemp);
    else if (m_szTemp[0] && m_bReserved) unlink(m_szTemp);
}

} // namespace yx
