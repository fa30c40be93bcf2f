// Global memory: moveable blocks are handles of a slot table with a lock
// count; fixed blocks are their own address, as callers of GPTR expect. Small
// blocks come from the heap (so the sanitizer watches them); very large ones
// are mapped, so a request the machine cannot serve fails instead of aborting.
//
// Blocks are allocated by the ten thousand (an annotation object, a row
// buffer each), so a handle is an index and a generation into a table of
// reused records, and storage starts are found through an open-addressing
// hash: no allocation, shared pointer or tree node per block beside the
// storage itself.
#include "handles.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace yx::plat {
namespace {

constexpr size_t kMapThreshold = size_t(64) << 20;
constexpr size_t kMaxBlock = size_t(1) << 46;

// Moveable handles: generation (1..255) in bits 21-28, slot in bits 0-20.
// They stay below the kernel table's tagged values and above the atom range.
constexpr uint32_t kSlotBits = 21;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunk = 1u << kChunkBits;

// One piece of storage holding equal moveable blocks (YxGlobalAllocMany).
// Its blocks are not in the address index; the piece is, by its start.
struct Slab {
    uint8_t *base = nullptr;
    size_t stride = 0;
    uint32_t count = 0;
    uint32_t live = 0;                  // blocks still stored here
    std::unique_ptr<uint32_t[]> slots;  // block -> slot, kNoSlot once gone
};
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

struct Block {
    uint8_t *p = nullptr;  // null while discarded (a moveable block of 0 bytes)
    size_t size = 0;
    size_t cap = 0;        // bytes behind p
    uintptr_t handle = 0;
    uint32_t slot = 0;
    int lockCount = 0;
    Slab *slab = nullptr;  // the piece p lies in, if any
    uint32_t member = 0;   // p's place in it
    uint8_t gen = 0;
    bool live = false;
    bool mapped = false;
    bool fixed = false;
    bool share = false;
};
// every member starts as zero bits: chunks of blocks come from calloc
static_assert(std::is_aggregate_v<Block> && std::is_trivially_destructible_v<Block>);

// Storage start -> slot, linear probing with backward-shift deletion; key
// and slot side by side, so a look-up touches one cache line.
class AddressIndex {
public:
    uint32_t Find(uintptr_t a) const {
        if (cells_.empty()) return kNone;
        for (size_t i = Home(a);; i = (i + 1) & mask_) {
            if (cells_[i].key == a) return cells_[i].slot;
            if (cells_[i].key == 0) return kNone;
        }
    }
    bool Insert(uintptr_t a, uint32_t slot) {
        if ((count_ + 1) * 2 > cells_.size() && !Grow()) return false;
        size_t i = Home(a);
        while (cells_[i].key != 0 && cells_[i].key != a) i = (i + 1) & mask_;
        if (cells_[i].key == 0) ++count_;
        cells_[i] = Cell{a, slot};
        return true;
    }
    void Erase(uintptr_t a) {
        if (cells_.empty()) return;
        size_t i = Home(a);
        while (cells_[i].key != a) {
            if (cells_[i].key == 0) return;
            i = (i + 1) & mask_;
        }
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (cells_[j].key == 0) break;
            const size_t h = Home(cells_[j].key);
            // move j back into the hole i when its home is not within (i, j]
            if (((j - h) & mask_) >= ((j - i) & mask_)) {
                cells_[i] = cells_[j];
                i = j;
            }
        }
        cells_[i].key = 0;
        --count_;
    }
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

private:
    struct Cell {
        uintptr_t key; // 0: empty
        uint32_t slot;
    };
    size_t Home(uintptr_t a) const { return static_cast<size_t>((uint64_t(a) * 0x9E3779B97F4A7C15ull) >> shift_); }
    bool Grow() {
        const size_t n = cells_.empty() ? 1024 : cells_.size() * 2;
        std::vector<Cell> old;
        try {
            old.swap(cells_);
            cells_.assign(n, Cell{0, 0});
        } catch (const std::bad_alloc &) {
            cells_.swap(old);
            return false;
        }
        mask_ = n - 1;
        shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(n));
        count_ = 0;
        for (const Cell &c : old)
            if (c.key) Insert(c.key, c.slot);
        return true;
    }
    std::vector<Cell> cells_;
    size_t mask_ = 0, count_ = 0;
    unsigned shift_ = 64;
};

struct MemoryState {
    std::mutex mu;
    // Chunks come zeroed from calloc, which is each member's initial value:
    // their pages are touched only as slots are taken (a process that makes
    // a few blocks does not pay for a whole chunk).
    struct FreeChunk {
        void operator()(Block *b) const { std::free(b); }
    };
    std::vector<std::unique_ptr<Block[], FreeChunk>> chunks;
    uint32_t used = 0;              // slots handed out at least once
    std::deque<uint32_t> freeSlots; // oldest first, so a stale handle meets its slot again late
    AddressIndex byStart;
    std::map<uintptr_t, Slab *> slabs; // by start
    Block &At(uint32_t slot) { return chunks[slot >> kChunkBits][slot & (kChunk - 1)]; }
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
    if (b.p && !b.slab) s.byStart.Erase(reinterpret_cast<uintptr_t>(b.p));
}
bool Index(MemoryState &s, uint32_t slot) {
    Block &b = s.At(slot);
    return !b.p || s.byStart.Insert(reinterpret_cast<uintptr_t>(b.p), slot);
}

// Releases a live block's storage (its piece's share of it). Caller holds
// the state lock and has unindexed the block.
void DropStorage(MemoryState &s, Block &b) {
    Slab *sl = b.slab;
    if (!sl) {
        RawFree(b);
        return;
    }
    sl->slots[b.member] = kNoSlot;
    if (--sl->live == 0) {
        s.slabs.erase(reinterpret_cast<uintptr_t>(sl->base));
        free(sl->base);
        delete sl;
    }
    b.slab = nullptr;
    b.p = nullptr;
    b.cap = b.size = 0;
}

// The piece block storing address a, or null. Caller holds the lock.
Block *InSlab(MemoryState &s, uintptr_t a) {
    auto it = s.slabs.upper_bound(a);
    if (it == s.slabs.begin()) return nullptr;
    --it;
    const Slab &sl = *it->second;
    const size_t off = a - it->first;
    if (off >= sl.stride * sl.count) return nullptr;
    const uint32_t slot = sl.slots[off / sl.stride];
    if (slot == kNoSlot) return nullptr;
    Block &b = s.At(slot);
    return b.live && off % sl.stride < std::max<size_t>(b.size, 1) ? &b : nullptr;
}

// Caller holds the state lock. A fresh slot; kNone when the table is full.
uint32_t TakeSlot(MemoryState &s) {
    if (!s.freeSlots.empty()) {
        const uint32_t slot = s.freeSlots.front();
        s.freeSlots.pop_front();
        return slot;
    }
    if (s.used > kSlotMask) return AddressIndex::kNone;
    if ((s.used >> kChunkBits) >= s.chunks.size()) {
        std::unique_ptr<Block[], MemoryState::FreeChunk> chunk(static_cast<Block *>(std::calloc(kChunk, sizeof(Block))));
        if (!chunk) return AddressIndex::kNone;
        s.chunks.push_back(std::move(chunk));
    }
    return s.used++;
}

void ReleaseSlot(MemoryState &s, uint32_t slot) {
    Block &b = s.At(slot);
    b.live = false;
    b.lockCount = 0;
    b.handle = 0;
    s.freeSlots.push_back(slot);
}

// Caller holds the state lock. Null (ERROR_INVALID_HANDLE) for a dead or
// unknown handle.
Block *Find(MemoryState &s, HGLOBAL h) {
    const uintptr_t v = FromHandle(h);
    if (v) {
        // A live moveable handle is its slot; checked first, as it costs no
        // probe of the address index (a fixed block below 2^29 would have to
        // share a live moveable handle's value to be shadowed).
        if (v < (uintptr_t(1) << 29)) {
            const uint32_t slot = static_cast<uint32_t>(v) & kSlotMask;
            if (slot < s.used) {
                Block &b = s.At(slot);
                if (b.live && !b.fixed && b.handle == v) return &b;
            }
        }
        // a fixed block: its own storage start
        const uint32_t at = s.byStart.Find(v);
        if (at != AddressIndex::kNone) {
            Block &b = s.At(at);
            if (b.live && b.fixed && b.handle == v) return &b;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Re-sizes the storage; moves it only when allowed. Caller holds the lock.
bool Resize(MemoryState &s, Block *b, size_t n, bool zero, bool canMove) {
    // An unlocked moveable heap block that gives back more than an eighth is
    // trimmed (below; in place in practice); mappings when they halve, as before.
    const bool trim = canMove && !b->slab &&
                      (b->mapped ? n < b->cap / 2 : !b->fixed && b->lockCount == 0 && n < b->cap - b->cap / 8);
    if (b->p && n <= b->cap && !trim) {
        if (zero && n > b->size) memset(b->p + b->size, 0, n - b->size);
        b->size = n;
        return true;
    }
    if (b->p && !canMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (b->p && n > 0 && !b->slab && (b->mapped ? n >= kMapThreshold : n < kMapThreshold)) {
        // Grown (or trimmed) where it lies when the allocator can: a block
        // written as it grows is then never copied, and a mapping grows by
        // remapping its pages. Erasing the old start before adding the new
        // one keeps the index's count, so adding cannot fail.
        const size_t oldSize = b->size, oldCap = b->cap;
        void *q = b->mapped ? mremap(b->p, b->cap, n, MREMAP_MAYMOVE) : realloc(b->p, n);
        if (q == (b->mapped ? MAP_FAILED : nullptr)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        Unindex(s, *b);
        b->p = static_cast<uint8_t *>(q);
        b->cap = n;
        b->size = n;
        s.byStart.Insert(reinterpret_cast<uintptr_t>(b->p), b->slot);
        if (zero && n > oldSize) {
            // fresh pages of a mapping are zero; bytes kept from before are not
            const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
            const size_t dirty = b->mapped ? std::min(n, (oldCap + page - 1) / page * page) : n;
            if (dirty > oldSize) memset(b->p + oldSize, 0, dirty - oldSize);
        }
        return true;
    }
    Block fresh;
    if (!RawAlloc(fresh, n, zero)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const uint32_t slot = b->slot;
    if (!s.byStart.Insert(reinterpret_cast<uintptr_t>(fresh.p), slot)) {
        RawFree(fresh);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    size_t keep = std::min(b->size, n);
    if (keep) memcpy(fresh.p, b->p, keep);
    if (zero && n > keep && !fresh.mapped) memset(fresh.p + keep, 0, n - keep);
    Unindex(s, *b);
    DropStorage(s, *b);
    b->p = fresh.p;
    b->cap = fresh.cap;
    b->size = n;
    b->mapped = fresh.mapped;
    return true;
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes) {
    Block fresh;
    fresh.share = (uFlags & GMEM_SHARE) != 0;
    fresh.fixed = !(uFlags & GMEM_MOVEABLE);
    const bool zero = (uFlags & GMEM_ZEROINIT) != 0;
    if ((fresh.fixed || dwBytes > 0) && !RawAlloc(fresh, dwBytes, zero)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    const uint32_t slot = TakeSlot(s);
    if (slot == AddressIndex::kNone) {
        RawFree(fresh);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Block &b = s.At(slot);
    const uint8_t gen = static_cast<uint8_t>(b.gen % 255 + 1);
    b = fresh;
    b.gen = gen;
    b.slot = slot;
    b.live = true;
    b.handle = b.fixed ? reinterpret_cast<uintptr_t>(b.p)
                       : (static_cast<uintptr_t>(gen) << kSlotBits) | slot;
    if (!Index(s, slot)) {
        RawFree(b);
        ReleaseSlot(s, slot);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LiveCounter(Live::GlobalBlocks)++;
    return ToHandle(b.handle);
}

YXPLAT_API HGLOBAL GlobalReAlloc(HGLOBAL hMem, size_t dwBytes, UINT uFlags) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    Block *b = Find(s, hMem);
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
            DropStorage(s, *b);
            return hMem;
        }
        bool canMove = b->lockCount == 0 || (uFlags & GMEM_MOVEABLE);
        return Resize(s, b, dwBytes, zero, canMove) ? hMem : nullptr;
    }
    // A fixed block is its own handle: when it moves, the handle changes.
    if (!Resize(s, b, dwBytes, zero, (uFlags & GMEM_MOVEABLE) != 0)) return nullptr;
    b->handle = reinterpret_cast<uintptr_t>(b->p);
    return ToHandle(b->handle);
}

YXPLAT_API LPVOID GlobalLock(HGLOBAL hMem) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    Block *b = Find(s, hMem);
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
    Block *b = Find(s, hMem);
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
    Block *b = Find(s, hMem);
    return b ? b->size : 0;
}

// Null on success, the handle itself when it is not a live block.
YXPLAT_API HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    Block *b = Find(s, hMem);
    if (!b) return hMem;
    Unindex(s, *b);
    DropStorage(s, *b);
    ReleaseSlot(s, b->slot);
    LiveCounter(Live::GlobalBlocks)--;
    return nullptr;
}

YXPLAT_API UINT YxGlobalAllocMany(UINT uFlags, size_t dwBytes, UINT nCount, HGLOBAL *phMem, LPVOID *ppLocked) {
    if (!(uFlags & GMEM_MOVEABLE) || dwBytes == 0 || nCount == 0 || !phMem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t stride = (dwBytes + 15) & ~size_t(15);
    if (stride < dwBytes || stride > kMapThreshold / nCount) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::unique_ptr<Slab> sl(new (std::nothrow) Slab);
    if (sl) sl->slots.reset(new (std::nothrow) uint32_t[nCount]);
    void *base = sl && sl->slots ? ((uFlags & GMEM_ZEROINIT) ? calloc(nCount, stride) : malloc(stride * nCount)) : nullptr;
    if (!base) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    sl->base = static_cast<uint8_t *>(base);
    sl->stride = stride;
    sl->count = sl->live = nCount;
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    for (UINT i = 0; i < nCount; ++i) {
        const uint32_t slot = TakeSlot(s);
        if (slot == AddressIndex::kNone) {
            for (UINT j = 0; j < i; ++j) ReleaseSlot(s, sl->slots[j]);
            free(base);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        sl->slots[i] = slot;
    }
    for (UINT i = 0; i < nCount; ++i) {
        Block &b = s.At(sl->slots[i]);
        const uint8_t gen = static_cast<uint8_t>(b.gen % 255 + 1);
        b = Block{};
        b.p = sl->base + i * stride;
        b.size = dwBytes;
        b.cap = stride;
        b.slot = sl->slots[i];
        b.slab = sl.get();
        b.member = i;
        b.gen = gen;
        b.live = true;
        b.share = (uFlags & GMEM_SHARE) != 0;
        b.handle = (static_cast<uintptr_t>(gen) << kSlotBits) | b.slot;
        b.lockCount = ppLocked ? 1 : 0;
        phMem[i] = ToHandle(b.handle);
        if (ppLocked) ppLocked[i] = b.p;
    }
    s.slabs.emplace(reinterpret_cast<uintptr_t>(base), sl.release());
    LiveCounter(Live::GlobalBlocks) += nCount;
    return nCount;
}

// Block starts are found at once; a pointer inside a block (rare) by a walk
// of the live blocks.
YXPLAT_API HGLOBAL GlobalHandle(const void *pMem) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    const uintptr_t a = reinterpret_cast<uintptr_t>(pMem);
    if (a) {
        const uint32_t at = s.byStart.Find(a);
        if (at != AddressIndex::kNone && s.At(at).live) return ToHandle(s.At(at).handle);
        if (const Block *b = InSlab(s, a)) return ToHandle(b->handle);
        for (uint32_t i = 0; i < s.used; ++i) {
            const Block &b = s.At(i);
            if (!b.live || !b.p) continue;
            const uintptr_t start = reinterpret_cast<uintptr_t>(b.p);
            if (a >= start && a - start < std::max<size_t>(b.size, 1)) return ToHandle(b.handle);
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

YXPLAT_API UINT GlobalFlags(HGLOBAL hMem) {
    MemoryState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    Block *b = Find(s, hMem);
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
