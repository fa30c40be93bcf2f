// One position-based interface over a plain file, a temporary file, a
// growing block of global memory and a file opened through the calling
// thread's redirected I/O. Sizes and positions are 32-bit: anything past
// 2 GiB is refused rather than wrapped.
#include "dicom_classes.h"

#include <yx/yxkernel.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kChunk = 65000;     // largest single read or write
constexpr uint32_t kReadAhead = 65000; // read-ahead buffer of file mode
constexpr uint32_t kGatherSize = 65000; // gathered writes of file mode
// Also the largest offset that still fits the signed 32-bit values passed to Y_RedirectedSeek and
// SetFilePointer, so the casts in RawSeek cannot turn negative.
constexpr uint32_t kMaxSize = 0x7FFFFFFFu;

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// One gather block a thread keeps between files: saving file after file
// then allocates none.
struct SpareGather {
    uint8_t *p = nullptr;
    ~SpareGather() { std::free(p); }
};
thread_local SpareGather t_spare;

// The slot is emptied on taking, so two files open at once on a thread never hold the same block.
// Null when malloc fails; Write then stops gathering.
uint8_t *TakeGather() {
    uint8_t *p = t_spare.p;
    t_spare.p = nullptr;
    return p ? p : static_cast<uint8_t *>(std::malloc(kGatherSize));
}

// At most one block is kept and a second is freed. All have kGatherSize bytes, so any file can
// reuse them.
void GiveGather(uint8_t *p) {
    if (!p) return;
    if (t_spare.p) std::free(p);
    else t_spare.p = p;
}

} // namespace

YDicomFile::YDicomFile() : m_hFile(-1), m_nFlags(0), m_nSize(0), m_nPosition(0), m_pMemory(nullptr) {
    m_szName[0] = '\0';
}

// Close runs first because it may flush, which still reads m_pGather; only then can the block go
// back to the thread.
YDicomFile::~YDicomFile() {
    Close(0);
    std::free(m_pBuffer);
    GiveGather(m_pGather);
}

// Writes the gathered block at the place in the file where it began. m_nGathered is cleared before
// the attempt, so a block that failed is not tried again. The failure stays set until the next
// Open or SetHandle. Close ignores this answer, so a caller that needs it flushes before closing.
int YDicomFile::Flush() {
    if (m_nGathered) {
        const uint32_t n = m_nGathered;
        m_nGathered = 0;
        if (!RawSeek(m_nGatherStart) || !RawWrite(m_pGather, n)) m_bGatherFailed = true;
    }
    return m_bGatherFailed ? 0 : 1;
}

int YDicomFile::Open(const char *pszName, uint16_t nFlags) {
    // Must precede the change of m_nFlags: Close reads the old flags to decide how the previous
    // file is released.
    Close(0);
    m_bGather = m_bGatherFailed = false;
    m_nFlags = nFlags;
    m_nSize = m_nPosition = 0;
    m_nHandlePosition = 0;
    DropBuffer();
    if (pszName && std::strlen(pszName) < sizeof m_szName) std::strcpy(m_szName, pszName);
    else m_szName[0] = '\0';
    if (nFlags & DICOM_FILE_MEMORY) return 1;

    const bool bCreate = nFlags & DICOM_FILE_CREATE, bRead = nFlags & DICOM_FILE_READ,
               bWrite = nFlags & DICOM_FILE_WRITE, bTemp = (nFlags & DICOM_FILE_TEMPORARY) && bCreate,
               bDelete = nFlags & DICOM_FILE_DELETE;
    const char *pszOpen = pszName;
    if (bTemp) {
        char szFolder[MAX_PATH];
        // For a temporary file pszName is a folder, and without one the system's temporary folder
        // is used. GetTempFileNameA with a zero number picks an unused name and creates the file,
        // which the open below then truncates.
        if (pszName && *pszName) {
            if (std::strlen(pszName) >= sizeof szFolder) return 0;
            std::strcpy(szFolder, pszName);
        } else {
            DWORD n = GetTempPathA(sizeof szFolder, szFolder);
            if (n == 0 || n >= sizeof szFolder) return 0;
        }
        if (GetTempFileNameA(szFolder, "DIC", 0, m_szName) == 0) {
            m_szName[0] = '\0';
            return 0;
        }
        pszOpen = m_szName;
    }
    if (!pszOpen) return 0;

    intptr_t h = -1;
    if (nFlags & DICOM_FILE_REDIRECTED) {
        int nMode;
        if (bCreate) nMode = Y_O_RDWR | Y_O_CREAT | Y_O_TRUNC | (bTemp ? 0x40 : 0);
        else if (bRead && bWrite) nMode = Y_O_RDWR;
        else nMode = bRead ? Y_O_RDONLY : Y_O_RDWR;
        h = Y_RedirectedOpen(pszOpen, nMode | Y_O_BINARY | 0x10, Y_S_IREAD | Y_S_IWRITE);
        if (h == -1) return 0;
        // Stored before the checks so that Close(1) finds the handle. Force is needed because this
        // call opened it, whatever DICOM_FILE_OWNER says.
        m_hFile = h;
        int32_t nCur = Y_RedirectedSeek(h, 0, 1);
        int32_t nEnd = Y_RedirectedSeek(h, 0, 2);
        if (nCur < 0 || nEnd < 0 || Y_RedirectedSeek(h, nCur, 0) != nCur) {
            Close(1);
            return 0;
        }
        m_nPosition = m_nHandlePosition = static_cast<uint32_t>(nCur);
        m_nSize = static_cast<uint32_t>(nEnd);
        return 1;
    }
    DWORD dwAccess = (bRead ? GENERIC_READ : 0) | (bWrite ? GENERIC_WRITE : 0);
    DWORD dwShare = (bRead && !bWrite) ? FILE_SHARE_READ : 0;
    DWORD dwAttributes = FILE_ATTRIBUTE_ARCHIVE | (bTemp ? FILE_ATTRIBUTE_TEMPORARY : FILE_FLAG_SEQUENTIAL_SCAN);
    if (bDelete) dwAttributes |= FILE_FLAG_DELETE_ON_CLOSE;
    HANDLE hw = CreateFileA(pszOpen, dwAccess, dwShare, nullptr, bCreate ? CREATE_ALWAYS : OPEN_EXISTING,
                            dwAttributes, nullptr);
    if (hw == INVALID_HANDLE_VALUE || !hw) {
        if (bTemp) DeleteFileA(m_szName); // the name service made it
        return 0;
    }
    m_hFile = reinterpret_cast<intptr_t>(hw);
    DWORD dwHigh = 0;
    DWORD dwSize = GetFileSize(hw, &dwHigh);
    DWORD dwPos = SetFilePointer(hw, 0, nullptr, FILE_CURRENT);
    // INVALID_FILE_SIZE lies above kMaxSize, so it can be refused without asking GetLastError
    // whether it is an error or a real size.
    if (dwSize == INVALID_FILE_SIZE || dwHigh != 0 || dwSize > kMaxSize || dwPos == INVALID_SET_FILE_POINTER) {
        Close(1);
        return 0;
    }
    m_nSize = dwSize;
    m_nPosition = m_nHandlePosition = dwPos;
    return 1;
}

// Without bForce or DICOM_FILE_OWNER the handle or block is only forgotten and stays with whoever
// supplied it. A second call finds m_hFile at -1 or m_pMemory null and releases nothing.
void YDicomFile::Close(int bForce) {
    const bool bOwn = bForce || (m_nFlags & DICOM_FILE_OWNER);
    if (m_nFlags & DICOM_FILE_MEMORY) {
        if (bOwn && m_pMemory) Y_OsFree(m_pMemory);
        m_pMemory = nullptr;
        m_nSize = m_nPosition = m_nCapacity = 0;
    } else if (m_hFile != -1) {
        // Gathered bytes exist only in m_pGather, so they are written even when the handle itself
        // is not owned.
        Flush();
        if (bOwn) {
            if (m_nFlags & DICOM_FILE_REDIRECTED) Y_RedirectedClose(m_hFile);
            else CloseHandle(AsHandle(m_hFile));
        }
        m_hFile = -1;
    }
    DropBuffer();
}

int YDicomFile::RawSeek(uint32_t nTarget) {
    // m_nHandlePosition mirrors the system's file pointer, which saves a call when reads or writes
    // follow one another. RawRead and RawWrite advance it.
    if (m_nHandlePosition == nTarget) return 1;
    if (m_nFlags & DICOM_FILE_REDIRECTED) {
        if (Y_RedirectedSeek(m_hFile, static_cast<int32_t>(nTarget), 0) != static_cast<int32_t>(nTarget)) return 0;
    } else if (SetFilePointer(AsHandle(m_hFile), static_cast<LONG>(nTarget), nullptr, FILE_BEGIN) != nTarget) {
        return 0;
    }
    m_nHandlePosition = nTarget;
    return 1;
}

// Reads in chunks at the handle's position; *pnDone tells how much came.
int YDicomFile::RawRead(void *pBuffer, uint32_t nCount, uint32_t *pnDone) {
    uint32_t nDone = 0;
    auto *p = static_cast<uint8_t *>(pBuffer);
    while (nDone < nCount) {
        uint32_t n = std::min(nCount - nDone, kChunk);
        uint32_t got = 0;
        if (m_nFlags & DICOM_FILE_REDIRECTED) {
            int r = Y_RedirectedRead(m_hFile, p + nDone, n);
            if (r < 0) break;
            got = static_cast<uint32_t>(r);
        } else {
            DWORD dw = 0;
            if (!ReadFile(AsHandle(m_hFile), p + nDone, n, &dw, nullptr)) break;
            got = dw;
        }
        if (got > n) got = n;
        nDone += got;
        m_nHandlePosition += got;
        if (got < n) break;
    }
    *pnDone = nDone;
    return nDone == nCount;
}

// Succeeds only when all nCount bytes came, yet a short read still delivers what there is and
// moves the position. With size 100 and position 90, a read of 20 copies 10 bytes, leaves the
// position at 100 and returns 0.
int YDicomFile::Read(void *pBuffer, uint32_t nCount) {
    if (nCount == 0) return 1;
    if (!pBuffer) return 0;
    auto *p = static_cast<uint8_t *>(pBuffer);
    if (m_nFlags & DICOM_FILE_MEMORY) {
        uint32_t n = std::min(nCount, m_nSize - std::min(m_nPosition, m_nSize));
        if (n) std::memcpy(p, m_pMemory + m_nPosition, n);
        m_nPosition += n;
        return n == nCount;
    }
    if (m_hFile == -1) return 0;
    // m_nSize already counts gathered bytes the file does not have yet, so they must go out before
    // anything is read back.
    if (m_nGathered && !Flush()) return 0;
    const uint32_t nWant = std::min(nCount, m_nSize - std::min(m_nPosition, m_nSize));
    uint32_t nDone = 0;
    while (nDone < nWant) {
        // With 100000 bytes in the file and the first 65000 buffered, a read of 10 at 64995 takes
        // 5 from the buffer, refills it with the 35000 bytes from 65000 on and takes 5 more.
        if (m_nBufferLength && m_nPosition >= m_nBufferStart && m_nPosition < m_nBufferStart + m_nBufferLength) {
            uint32_t n = std::min(nWant - nDone, m_nBufferStart + m_nBufferLength - m_nPosition);
            std::memcpy(p + nDone, m_pBuffer + (m_nPosition - m_nBufferStart), n);
            nDone += n;
            m_nPosition += n;
            continue;
        }
        const uint32_t nLeft = nWant - nDone;
        if (!RawSeek(m_nPosition)) return 0;
        // A request of a full buffer or more goes straight to the caller's memory, sparing one
        // copy.
        if (nLeft >= kReadAhead) {
            uint32_t got = 0;
            int ok = RawRead(p + nDone, nLeft, &got);
            m_nPosition += got;
            if (!ok) return 0;
            nDone += got;
            continue;
        }
        if (!m_pBuffer) {
            m_pBuffer = static_cast<uint8_t *>(std::malloc(kReadAhead));
            if (!m_pBuffer) {
                uint32_t got = 0;
                int ok = RawRead(p + nDone, nLeft, &got);
                m_nPosition += got;
                if (!ok) return 0;
                nDone += got;
                continue;
            }
        }
        uint32_t nFill = std::min(kReadAhead, m_nSize - m_nPosition);
        uint32_t got = 0;
        // The result is ignored because a short fill is still usable. Zero bytes must end the
        // read, or the loop would never finish.
        RawRead(m_pBuffer, nFill, &got);
        m_nBufferStart = m_nPosition;
        m_nBufferLength = got;
        if (got == 0) return 0;
    }
    return nDone == nCount;
}

int YDicomFile::RawWrite(const void *pBuffer, uint32_t nCount) {
    auto *p = static_cast<const uint8_t *>(pBuffer);
    uint32_t nDone = 0;
    while (nDone < nCount) {
        uint32_t n = std::min(nCount - nDone, kChunk);
        if (m_nFlags & DICOM_FILE_REDIRECTED) {
            if (Y_RedirectedWrite(m_hFile, p + nDone, n) != static_cast<int>(n)) return 0;
        } else {
            DWORD dw = 0;
            if (!WriteFile(AsHandle(m_hFile), p + nDone, n, &dw, nullptr) || dw != n) return 0;
        }
        nDone += n;
        m_nHandlePosition += n;
    }
    return 1;
}

// Writes at m_nPosition. A count of zero is a command rather than a no-op: it cuts the file at the
// current position.
int YDicomFile::Write(const void *pBuffer, uint32_t nCount) {
    if (m_nFlags & DICOM_FILE_MEMORY) {
        if (nCount == 0) {
            if (m_nPosition == 0) {
                if (m_pMemory) Y_OsFree(m_pMemory);
                m_pMemory = nullptr;
                m_nCapacity = 0;
            } else if (m_nPosition < m_nCapacity) {
                void *p = Y_OsReAlloc(m_pMemory, m_nPosition);
                if (!p) return 0;
                m_pMemory = static_cast<uint8_t *>(p);
                m_nCapacity = m_nPosition;
            }
            m_nSize = m_nPosition;
            return 1;
        }
        if (!pBuffer || m_nPosition > kMaxSize || nCount > kMaxSize - m_nPosition) return 0;
        if (!m_pMemory) {
            void *p = Y_OsAlloc(nCount);
            if (!p) return 0;
            m_pMemory = static_cast<uint8_t *>(p);
            m_nPosition = m_nSize = 0;
            m_nCapacity = nCount;
        } else if (m_nPosition + nCount > m_nCapacity) {
            // grown by half as much again, so that many small writes cost linear time
            const uint32_t want = m_nPosition + nCount;
            // From a full 1000 bytes, adding 10 reserves 1500, while adding 900 reserves the 1900
            // needed. The inner min keeps the growth within kMaxSize.
            uint32_t more = std::max(want, m_nCapacity + std::min(m_nCapacity / 2, kMaxSize - m_nCapacity));
            void *p = Y_OsReAlloc(m_pMemory, more);
            if (!p && more > want) p = Y_OsReAlloc(m_pMemory, more = want);
            if (!p) return 0;
            m_pMemory = static_cast<uint8_t *>(p);
            m_nCapacity = more;
        }
        std::memcpy(m_pMemory + m_nPosition, pBuffer, nCount);
        m_nPosition += nCount;
        if (m_nPosition > m_nSize) m_nSize = m_nPosition;
        return 1;
    }
    if (m_hFile == -1) return 0;
    // Read-ahead may cover the bytes about to change, so it cannot outlive a write.
    DropBuffer();
    if (m_bGather && nCount && nCount < kGatherSize && pBuffer && m_nPosition <= kMaxSize &&
        nCount <= kMaxSize - m_nPosition) {
        // a write that follows the gathered ones joins them
        if (m_nGathered && (m_nPosition != m_nGatherStart + m_nGathered || m_nGathered + nCount > kGatherSize) &&
            !Flush())
            return 0;
        if (!m_pGather && !(m_pGather = TakeGather())) {
            // Nothing is gathered yet in this case, so the write can fall through to the direct
            // path.
            m_bGather = false;
        } else {
            if (!m_nGathered) m_nGatherStart = m_nPosition;
            std::memcpy(m_pGather + m_nGathered, pBuffer, nCount);
            m_nGathered += nCount;
            m_nPosition += nCount;
            if (m_nPosition > m_nSize) m_nSize = m_nPosition;
            return 1;
        }
    }
    // Older gathered bytes go first; flushed later, they could overwrite the newer ones written
    // here.
    if (m_nGathered && !Flush()) return 0;
    if (nCount == 0) {
        // the redirected callbacks have no way to cut a file
        if (m_nFlags & DICOM_FILE_REDIRECTED) return 0;
        // SetEndOfFile cuts at the system's file pointer, which may differ from m_nPosition, so
        // the seek must come first.
        if (!RawSeek(m_nPosition) || !SetEndOfFile(AsHandle(m_hFile))) return 0;
        m_nSize = m_nPosition;
        return 1;
    }
    if (!pBuffer || m_nPosition > kMaxSize || nCount > kMaxSize - m_nPosition) return 0;
    if (!RawSeek(m_nPosition)) return 0;
    const uint32_t nBefore = m_nHandlePosition;
    int ok = RawWrite(pBuffer, nCount);
    // On failure the position still advances by the chunks that went out. If the third chunk of
    // 150000 bytes fails, it has moved by 130000 and the call returns 0.
    m_nPosition = m_nHandlePosition;
    if (m_nPosition > m_nSize) m_nSize = m_nPosition;
    return ok && m_nPosition - nBefore == nCount;
}

// Rewinds an owned memory file to length zero but keeps its block, so later writes need no
// allocation while they fit. False, for a block above nKeep for instance, leaves everything
// unchanged.
bool YDicomFile::Empty(uint32_t nKeep) {
    if (!(m_nFlags & DICOM_FILE_MEMORY) || !(m_nFlags & DICOM_FILE_OWNER) || m_nCapacity > nKeep) return false;
    m_nSize = m_nPosition = 0;
    return true;
}

// Positions run from 0 to m_nSize inclusive, so a seek never creates a gap past the end. With size
// 100, an offset of -20 from the end gives 80 and an offset of 1 is refused. The 64-bit sum cannot
// overflow.
int YDicomFile::Seek(int32_t nOffset, int nOrigin) {
    int64_t base;
    switch (nOrigin) {
    case 0: base = 0; break;
    case 1: base = m_nPosition; break;
    case 2: base = m_nSize; break;
    default: return 0;
    }
    int64_t target = base + nOffset;
    if (target < 0 || target > static_cast<int64_t>(m_nSize)) return 0;
    if (!(m_nFlags & DICOM_FILE_MEMORY) && m_hFile == -1) return 0;
    // the handle follows at the next read or write
    m_nPosition = static_cast<uint32_t>(target);
    return 1;
}

// Adopts something already open. In memory mode hHandle is the address of a global block, not its
// handle; zero starts an empty file that the first Write allocates. Otherwise the handle's present
// position is kept as the starting one. On failure a handle is forgotten, not closed.
int YDicomFile::SetHandle(intptr_t hHandle, uint16_t nFlags) {
    Close(0);
    m_bGather = m_bGatherFailed = false;
    m_nFlags = nFlags;
    m_szName[0] = '\0';
    m_nSize = m_nPosition = m_nHandlePosition = 0;
    DropBuffer();
    if (nFlags & DICOM_FILE_MEMORY) {
        m_pMemory = reinterpret_cast<uint8_t *>(hHandle);
        if (!m_pMemory) return 1;
        HGLOBAL h = GlobalHandle(m_pMemory);
        size_t n = h ? GlobalSize(h) : 0;
        if (n > kMaxSize) {
            m_pMemory = nullptr;
            return 0;
        }
        m_nSize = m_nCapacity = static_cast<uint32_t>(n);
        if (!m_nSize) m_pMemory = nullptr;
        return 1;
    }
    if (hHandle == -1) return 0;
    m_hFile = hHandle;
    if (nFlags & DICOM_FILE_REDIRECTED) {
        int32_t nCur = Y_RedirectedSeek(hHandle, 0, 1);
        int32_t nEnd = Y_RedirectedSeek(hHandle, 0, 2);
        if (nCur < 0 || nEnd < 0 || Y_RedirectedSeek(hHandle, nCur, 0) != nCur) {
            m_hFile = -1;
            return 0;
        }
        m_nPosition = m_nHandlePosition = static_cast<uint32_t>(nCur);
        m_nSize = static_cast<uint32_t>(nEnd);
        return 1;
    }
    DWORD dwHigh = 0;
    DWORD dwSize = GetFileSize(AsHandle(hHandle), &dwHigh);
    DWORD dwPos = SetFilePointer(AsHandle(hHandle), 0, nullptr, FILE_CURRENT);
    if (dwSize == INVALID_FILE_SIZE || dwHigh || dwSize > kMaxSize || dwPos == INVALID_SET_FILE_POINTER) {
        m_hFile = -1;
        return 0;
    }
    m_nSize = dwSize;
    m_nPosition = m_nHandlePosition = dwPos;
    return 1;
}
