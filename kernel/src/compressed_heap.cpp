// The row heap of compressed bitmaps: one growable block addressed by offsets,
// first-fit allocation from a free list with splitting and merging.
#include "compressed_internal.h"

#include <algorithm>

namespace yx::kernel::rowheap {
namespace {

// Heap header fields.
constexpr uint32_t kTotal = 0;
constexpr uint32_t kLast = 4;
constexpr uint32_t kFreeHead = 8;
// Block header fields.
constexpr uint32_t kPrev = 0;
constexpr uint32_t kNext = 4;
constexpr uint32_t kUsed = 8;
constexpr uint32_t kPrevFree = 12;
constexpr uint32_t kNextFree = 16;
constexpr uint32_t kSize = 20;

// Grow rounds totals up to whole steps, so this bound is itself a multiple of kStep: 2^32 - 262144
// = 4294705152, the last whole step that fits in 32 bits.
constexpr uint64_t kLargest = 0xFFFFFFFFull - kStep + 1; // largest heap a 32-bit size can describe

inline uint32_t Get(const uint8_t *pHeap, uint32_t uAt) {
    uint32_t v;
    std::memcpy(&v, pHeap + uAt, sizeof v);
    return v;
}
inline void Set(uint8_t *pHeap, uint32_t uAt, uint32_t v) { std::memcpy(pHeap + uAt, &v, sizeof v); }

inline uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// Offset 0 holds the heap header, so it can never name a block and serves as the end mark in both
// the free list and the physical chain.
void PushFree(uint8_t *h, uint32_t b) {
    const uint32_t uHead = Get(h, kFreeHead);
    Set(h, b + kPrevFree, 0);
    Set(h, b + kNextFree, uHead);
    if (uHead) Set(h, uHead + kPrevFree, b);
    Set(h, kFreeHead, b);
}

// b must be on the free list: a block with both links 0 is taken for the only entry, and the list
// head is then set to 0.
void UnlinkFree(uint8_t *h, uint32_t b) {
    const uint32_t uPrev = Get(h, b + kPrevFree);
    const uint32_t uNext = Get(h, b + kNextFree);
    if (uPrev) Set(h, uPrev + kNextFree, uNext);
    else Set(h, kFreeHead, uNext);
    if (uNext) Set(h, uNext + kPrevFree, uPrev);
    Set(h, b + kPrevFree, 0);
    Set(h, b + kNextFree, 0);
}

// a takes in its free physical successor b.
void Absorb(uint8_t *h, uint32_t a, uint32_t b) {
    UnlinkFree(h, b);
    // b's header turns into data as well: 40 bytes taking in 60 become 124. Whether a is in use or
    // free is left alone, so Resize can extend a used block and Free can merge two free ones.
    Set(h, a + kSize, Get(h, a + kSize) + Get(h, b + kSize) + kBlockHeaderBytes);
    const uint32_t uAfter = Get(h, b + kNext);
    Set(h, a + kNext, uAfter);
    if (uAfter) Set(h, uAfter + kPrev, a);
    else Set(h, kLast, a);
}

// Leaves block b with n data bytes when the rest can hold a block of its own.
void Split(uint8_t *h, uint32_t b, uint32_t n) {
    const uint32_t uSize = Get(h, b + kSize);
    // The rest must hold a header and at least one data byte. With 100 bytes and n = 40, a new
    // block of 36 starts 64 bytes after b; with n = 76 nothing is left over and b keeps all 100.
    if (static_cast<uint64_t>(uSize) <= static_cast<uint64_t>(n) + kBlockHeaderBytes) return;
    const uint32_t r = b + kBlockHeaderBytes + n;
    const uint32_t uAfter = Get(h, b + kNext);
    Set(h, r + kPrev, b);
    Set(h, r + kNext, uAfter);
    Set(h, r + kUsed, 0);
    Set(h, r + kSize, uSize - n - kBlockHeaderBytes);
    if (uAfter) Set(h, uAfter + kPrev, r);
    else Set(h, kLast, r);
    Set(h, b + kNext, r);
    Set(h, b + kSize, n);
    PushFree(h, r);
    // Two free blocks never stay side by side, which is why Free and FitsAfterFree look at just
    // one neighbour on each side.
    if (uAfter && !Get(h, uAfter + kUsed)) Absorb(h, r, uAfter);
}

uint32_t FirstFit(const uint8_t *h, uint32_t n) {
    // PushFree adds at the head, so the most recently freed space is tried first.
    for (uint32_t b = Get(h, kFreeHead); b; b = Get(h, b + kNextFree))
        if (Get(h, b + kSize) >= n) return b;
    return 0;
}

// Makes b the last physical block; the caller still has to set kLast and the previous block's
// kNext.
void InitFreeBlock(uint8_t *h, uint32_t b, uint32_t uPrev, uint32_t uSize) {
    Set(h, b + kPrev, uPrev);
    Set(h, b + kNext, 0);
    Set(h, b + kUsed, 0);
    Set(h, b + kSize, uSize);
    PushFree(h, b);
}

} // namespace

uint8_t *Create(uint32_t uTotal) {
    auto *h = static_cast<uint8_t *>(Y_OsAllocInit(uTotal, 1));
    if (!h) return nullptr;
    Set(h, kTotal, uTotal);
    Set(h, kLast, kHeaderBytes);
    // PushFree links the first block to the current head, so the head must be 0 beforehand.
    Set(h, kFreeHead, 0);
    InitFreeBlock(h, kHeaderBytes, 0, uTotal - kHeaderBytes - kBlockHeaderBytes);
    return h;
}

void Destroy(uint8_t *pHeap) {
    if (pHeap) Y_OsFree(pHeap);
}

uint32_t Total(const uint8_t *pHeap) { return Get(pHeap, kTotal); }

uint32_t DataSize(const uint8_t *pHeap, uint32_t uBlock) { return Get(pHeap, uBlock + kSize); }

bool Grow(uint8_t *&rpHeap, uint32_t uBytes) {
    uint8_t *h = rpHeap;
    const uint64_t uTotal = Get(h, kTotal);
    const uint32_t uLast = Get(h, kLast);
    const bool bLastFree = uLast && !Get(h, uLast + kUsed);
    // A free last block already supplies part of uBytes. With a total of 262144, 1000 free bytes
    // at the end and 5000 wanted, 266144 is needed and the next step gives 524288. Behind a used
    // block, a new header has to fit too.
    uint64_t uNew = bLastFree ? uBytes + uTotal - Get(h, uLast + kSize) : uBytes + uTotal + kBlockHeaderBytes;
    uNew = (uNew + kStep - 1) / kStep * kStep;
    if (uNew > kLargest) return false;
    h = static_cast<uint8_t *>(Y_OsReAllocInit(h, static_cast<uint32_t>(uNew)));
    if (!h) return false;
    // The caller's pointer changes only on success; offsets stay valid when the block moves.
    rpHeap = h;
    const auto uNewTotal = static_cast<uint32_t>(uNew);
    Set(h, kTotal, uNewTotal);
    if (bLastFree) {
        Set(h, uLast + kSize, uNewTotal - uLast - kBlockHeaderBytes);
    } else if (uLast) {
        // Measured from the end of the last block, not from the old total, because Trim leaves
        // spare bytes between the two; the new block takes them in.
        const uint32_t r = uLast + kBlockHeaderBytes + Get(h, uLast + kSize);
        InitFreeBlock(h, r, uLast, uNewTotal - r - kBlockHeaderBytes);
        Set(h, uLast + kNext, r);
        Set(h, kLast, r);
    } else {
        InitFreeBlock(h, kHeaderBytes, 0, uNewTotal - kHeaderBytes - kBlockHeaderBytes);
        Set(h, kLast, kHeaderBytes);
    }
    return true;
}

bool GrowFor(uint8_t *&rpHeap, uint32_t uBytes) {
    // rows arrive one by one: grow by half the heap (at most 64 MiB at a time)
    // so that a page costs a few reallocations, never one per row
    const uint64_t uTotal = Get(rpHeap, kTotal);
    const uint64_t uAhead = std::min<uint64_t>(uTotal / 2, uint64_t{64} << 20);
    // A 4 MiB heap grows by 2 MiB here. When growing ahead is refused or fails, the plain request
    // below is still tried.
    if (uAhead > uBytes && uTotal + uAhead <= kLargest && Grow(rpHeap, static_cast<uint32_t>(uAhead))) return true;
    return Grow(rpHeap, uBytes);
}

uint32_t Allocate(uint8_t *&rpHeap, uint32_t uBytes) {
    const uint64_t n64 = RoundUp4(uBytes);
    if (n64 > kLargest) return 0;
    const auto n = static_cast<uint32_t>(n64);
    uint32_t b = FirstFit(rpHeap, n);
    if (!b) {
        if (!GrowFor(rpHeap, n)) return 0;
        b = FirstFit(rpHeap, n);
        if (!b) return 0;
    }
    // Read after the growth, which may have moved the heap.
    uint8_t *h = rpHeap;
    Set(h, b + kUsed, 1);
    Split(h, b, n);
    UnlinkFree(h, b);
    return b;
}

void Free(uint8_t *h, uint32_t b) {
    // b goes on the list before any merging, because the second Absorb unlinks it again when the
    // block before it is free.
    PushFree(h, b);
    Set(h, b + kUsed, 0);
    const uint32_t uAfter = Get(h, b + kNext);
    if (uAfter && !Get(h, uAfter + kUsed)) Absorb(h, b, uAfter);
    const uint32_t uBefore = Get(h, b + kPrev);
    if (uBefore && !Get(h, uBefore + kUsed)) Absorb(h, uBefore, b);
}

bool FitsAfterFree(const uint8_t *h, uint32_t uBlock, uint32_t uBytes) {
    const uint64_t n = RoundUp4(uBytes);
    // The cap keeps a size rounded up to 2^32 from turning into 0, which would fit anywhere.
    if (FirstFit(h, static_cast<uint32_t>(n > UINT32_MAX ? UINT32_MAX : n))) return true;
    // Adds up what Free would merge, without changing anything: 100 bytes with free neighbours of
    // 40 and 60 give 100 + 64 + 84 = 248.
    uint64_t uMerged = Get(h, uBlock + kSize);
    const uint32_t uAfter = Get(h, uBlock + kNext);
    if (uAfter && !Get(h, uAfter + kUsed)) uMerged += Get(h, uAfter + kSize) + kBlockHeaderBytes;
    const uint32_t uBefore = Get(h, uBlock + kPrev);
    if (uBefore && !Get(h, uBefore + kUsed)) uMerged += Get(h, uBefore + kSize) + kBlockHeaderBytes;
    return uMerged >= n;
}

uint32_t Resize(uint8_t *&rpHeap, uint32_t b, uint32_t uBytes, bool bKeepData) {
    const uint64_t n64 = RoundUp4(uBytes);
    if (n64 > kLargest) return 0;
    const auto n = static_cast<uint32_t>(n64);
    uint8_t *h = rpHeap;
    const uint32_t uSize = Get(h, b + kSize);
    if (uSize >= n) {
        Split(h, b, n);
        return b;
    }
    const uint32_t uAfter = Get(h, b + kNext);
    if (uAfter && !Get(h, uAfter + kUsed) &&
        static_cast<uint64_t>(uSize) + Get(h, uAfter + kSize) + kBlockHeaderBytes >= n) {
        Absorb(h, b, uAfter);
        Split(h, b, n);
        return b;
    }
    // The old block stays in use until the new one exists, so a failure leaves the row's data
    // intact.
    const uint32_t uNew = Allocate(rpHeap, n);
    if (!uNew) return 0;
    h = rpHeap;
    if (bKeepData) std::memcpy(Data(h, uNew), Data(h, b), uSize);
    Free(h, b);
    return uNew;
}

bool Trim(uint8_t *&rpHeap) {
    uint8_t *h = rpHeap;
    const uint32_t uLast = Get(h, kLast);
    if (!uLast || Get(h, uLast + kUsed)) return false;
    const uint32_t uSize = Get(h, uLast + kSize);
    const uint32_t uTotal = Get(h, kTotal);
    if (uSize <= 128) return false;
    // A free end of 129 to 152 bytes would make the heap bigger, not smaller.
    const uint32_t uNew = uTotal - uSize + 152;
    if (uNew >= uTotal) return false;
    h = static_cast<uint8_t *>(Y_OsReAlloc(h, uNew));
    if (!h) return false;
    rpHeap = h;
    // 128 data bytes stay, and the new total runs 24 bytes further than before relative to the
    // block's end; Grow picks these up.
    Set(h, uLast + kSize, 128);
    Set(h, kTotal, uNew);
    return true;
}

} // namespace yx::kernel::rowheap
