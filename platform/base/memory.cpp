// Global memory: moveable blocks are kernel-table handles with a lock count;
// fixed blocks are their own address, as callers of GPTR expect. Small blocks
// come from the heap (so the sanitizer watches them); very large ones are
// mapped, so a request the machine cannot serve fails instead of aborting.
#include "handles.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace yx::plat {
namespace {

constexpr size_t kMapThreshold = size_t(64) << 20;
constexpr size_t kMaxBlock = size_t(1) << 46;

struct Block : KernelObject {
    Block() : KernelObject(KernelKind::GlobalBlock) {}
    uint8_t *p = nullptr;  // null while discarded (a moveable block of 0 bytes)
    size_t size = 0;
    size_t cap = 0;        // bytes behind p
    bool mapped = false;
    bool fixed = false;
    bool share = false;
    int lockCount = 0;
    uintptr_t handle = 0;
};

struct MemoryState {
    std::mutex mu;
    std::unordered_map<uintptr_t, std::shared_ptr<Block>> fixed; // address -> block
    std::map<uintptr_t, std::shared_ptr<Block>> byAddress;       // storage start -> block
};
MemoryState &State() {
    static auto *s = new MemoryState;
    return *s;
}

bool RawAlloc(Block &b, size_t n, bool zero) {
    if (n > kMaxBlock) return false;
    size_t cap = std::max<size_t>(n, 1);
    if (cap >= kMapThreshold) {
        void *p = mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        b.p = static_cast<uint8_t *>(p);
        b.mapped = true;
    } else {
        void *p = zero ? calloc(1, cap) : malloc(cap);
        if (!p) return false;
        b.p = static_cast<uint8_t *>(p);
        b.mapped = false;
    }
    b.cap = cap;
    b.size = n;
    return true;
}

void RawFree(Block &b) {
    if (!b.p) return;
    if (b.mapped)
        munmap(b.p, b.cap);
    else
        free(b.p);
    b.p = nullptr;
    b.cap = b.size = 0;
}

// Caller holds the state lock.
void Unindex(MemoryState &s, Block &b) {
    if (b.p) s.byAddress.erase(reinterpret_cast<uintptr_t>(b.p));
}
void Index(MemoryState &s, const std::shared_ptr<Block> &b) {
    if (b->p) s.byAddress[reinterpret_cast<uintptr_t>(b->p)] = b;
}

// Caller holds the state lock. Null (ERROR_INVALID_HANDLE) for a dead or
// unknown handle.
std::shared_ptr<Block> Find(MemoryState &s, HGLOBAL h) {
    uintptr_t v = FromHandle(h);
    auto it = s.fixed.find(v);
    if (it != s.fixed.end()) return it->second;
    std::shared_ptr<KernelObject> obj = KernelTable().Get(v);
    if (obj && obj->kind == KernelKind::GlobalBlock) return std::static_pointer_cast<Block>(obj);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Re-sizes the storage; moves it only when allowed. Caller holds the lock.
bool Resize(MemoryState &s, const std::shared_ptr<Block> &b, size_t n, bool zero, bool canMove) {
    if (b->p && n <= b->cap && !(canMove && b->cap >= kMapThreshold && n < b->cap / 2)) {
        if (zero && n > b->size) memset(b->p + b->size, 0, n - b->size);
        b->size = n;
        return true;
    }
    if (b->p && !canMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    Block fresh;
    if (!RawAlloc(fresh, n, zero)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    size_t keep = std::min(b->size, n);
    if (keep) memcpy(fresh.p, b->p, keep);
    if (zero && n > keep && !fresh.mapped) memset(fresh.p + keep, 0, n - keep);
    Unindex(s, *b);
    RawFree(*b);
    b->p = fresh.p;
    b->cap = fresh.cap;
    b->size = n;
    b->mapped = fresh.mapped;
    Index(s, b);
    return true;
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes) {
    auto b = std::make_shared<Block>();
    b->share = (uFlags & GMEM_SHARE) != 0;
    b->fixed = !(uFlags & GMEM_MOVEABLE);
    bool zero = (uFlags & GMEM_ZEROINIT) != 0;
    if ((b->fixed || dwBytes > 0) && !RawAlloc(*b, dwBytes, zero)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    if (b->fixed) {
        b->handle = reinterpret_cast<uintptr_t>(b->p);
        s.fixed[b->handle] = b;
    } else {
        b->handle = FromHandle(NewKernelHandle(b));
        if (!b->handle) {
            RawFree(*b);
            return nullptr;
        }
    }
    Index(s, b);
    LiveCounter(Live::GlobalBlocks)++;
    return ToHandle(b->handle);
}

YXPLAT_API HGLOBAL GlobalReAlloc(HGLOBAL hMem, size_t dwBytes, UINT uFlags) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    std::shared_ptr<Block> b = Find(s, hMem);
    if (!b) return nullptr;
    if (uFlags & GMEM_MODIFY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool zero = (uFlags & GMEM_ZEROINIT) != 0;
    if (!b->fixed) {
        if (dwBytes == 0) {
            // A moveable block shrunk to nothing is discarded; its handle stays.
            if (b->lockCount > 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            Unindex(s, *b);
            RawFree(*b);
            return hMem;
        }
        bool canMove = b->lockCount == 0 || (uFlags & GMEM_MOVEABLE);
        return Resize(s, b, dwBytes, zero, canMove) ? hMem : nullptr;
    }
    // A fixed block is its own handle: when it moves, the handle changes.
    uintptr_t old = b->handle;
    if (!Resize(s, b, dwBytes, zero, (uFlags & GMEM_MOVEABLE) != 0)) return nullptr;
    b->handle = reinterpret_cast<uintptr_t>(b->p);
    if (b->handle != old) {
        s.fixed.erase(old);
        s.fixed[b->handle] = b;
    }
    return ToHandle(b->handle);
}

YXPLAT_API LPVOID GlobalLock(HGLOBAL hMem) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    std::shared_ptr<Block> b = Find(s, hMem);
    if (!b) return nullptr;
    if (b->fixed) return b->p;
    if (!b->p) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    ++b->lockCount;
    return b->p;
}

YXPLAT_API BOOL GlobalUnlock(HGLOBAL hMem) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    std::shared_ptr<Block> b = Find(s, hMem);
    if (!b) return FALSE;
    if (b->fixed) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    if (b->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->lockCount > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

YXPLAT_API size_t GlobalSize(HGLOBAL hMem) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    std::shared_ptr<Block> b = Find(s, hMem);
    return b ? b->size : 0;
}

// Null on success, the handle itself when it is not a live block.
YXPLAT_API HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    std::shared_ptr<Block> b = Find(s, hMem);
    if (!b) return hMem;
    if (b->fixed)
        s.fixed.erase(b->handle);
    else
        KernelTable().Remove(b->handle);
    Unindex(s, *b);
    RawFree(*b);
    LiveCounter(Live::GlobalBlocks)--;
    return nullptr;
}

YXPLAT_API HGLOBAL GlobalHandle(const void *pMem) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    uintptr_t a = reinterpret_cast<uintptr_t>(pMem);
    auto it = s.byAddress.upper_bound(a);
    if (pMem && it != s.byAddress.begin()) {
        --it;
        const Block &b = *it->second;
        if (a < it->first + std::max<size_t>(b.size, 1)) return ToHandle(b.handle);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

YXPLAT_API UINT GlobalFlags(HGLOBAL hMem) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    std::shared_ptr<Block> b = Find(s, hMem);
    if (!b) return GMEM_INVALID_HANDLE;
    UINT flags = b->share ? GMEM_DDESHARE : 0;
    if (b->fixed) return flags;
    flags |= static_cast<UINT>(std::min(b->lockCount, static_cast<int>(GMEM_LOCKCOUNT)));
    if (!b->p) flags |= GMEM_DISCARDED;
    return flags;
}

// Physical memory and swap from /proc/meminfo; the page file is memory plus
// swap; the virtual figures are the 47-bit user address space.
YXPLAT_API BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX *pStatus) {
    if (!pStatus || pStatus->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t total = 0, avail = 0, swapTotal = 0, swapFree = 0, vmSize = 0;
    if (FILE *f = fopen("/proc/meminfo", "r")) {
        char key[64];
        unsigned long long kb;
        while (fscanf(f, "%63s %llu kB\n", key, &kb) == 2) {
            if (!strcmp(key, "MemTotal:")) total = kb * 1024;
            else if (!strcmp(key, "MemAvailable:")) avail = kb * 1024;
            else if (!strcmp(key, "SwapTotal:")) swapTotal = kb * 1024;
            else if (!strcmp(key, "SwapFree:")) swapFree = kb * 1024;
        }
        fclose(f);
    }
    if (total == 0) {
        long pages = sysconf(_SC_PHYS_PAGES), availPages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
        total = uint64_t(pages) * page;
        avail = uint64_t(availPages) * page;
    }
    if (FILE *f = fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (fscanf(f, "%llu", &pages) == 1) vmSize = pages * uint64_t(sysconf(_SC_PAGESIZE));
        fclose(f);
    }
    const uint64_t kUserSpace = (uint64_t(1) << 47) - 4096;
    pStatus->dwMemoryLoad = total ? static_cast<DWORD>(100 - (avail * 100) / total) : 0;
    pStatus->ullTotalPhys = total;
    pStatus->ullAvailPhys = avail;
    pStatus->ullTotalPageFile = total + swapTotal;
    pStatus->ullAvailPageFile = avail + swapFree;
    pStatus->ullTotalVirtual = kUserSpace;
    pStatus->ullAvailVirtual = vmSize < kUserSpace ? kUserSpace - vmSize : 0;
    pStatus->ullAvailExtendedVirtual = 0;
    return TRUE;
}
