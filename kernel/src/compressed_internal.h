// Run lists of 1-bit rows, the coder between bits and runs, and the row heap
// of compressed bitmaps. Private to the compressed*.cpp files.
//
// A run list is a signed 32-bit count N and N unsigned 16-bit run lengths,
// alternating 0-bits and 1-bits from a (possibly empty) 0-run. Lists follow
// each other without alignment, so every access goes through memcpy.
#pragma once

#include "kernel_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace yx::kernel::rle {

constexpr uint32_t kMaxRun = 65535;
constexpr size_t kNoLimit = SIZE_MAX;

inline int32_t LoadCount(const uint8_t *p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void StoreCount(uint8_t *p, int32_t v) { std::memcpy(p, &v, sizeof v); }
inline uint16_t LoadRun(const uint8_t *pRuns, size_t i) {
    uint16_t v;
    std::memcpy(&v, pRuns + 2 * i, sizeof v);
    return v;
}
inline void StoreRun(uint8_t *pRuns, size_t i, uint16_t v) { std::memcpy(pRuns + 2 * i, &v, sizeof v); }

// Bytes a list of N runs takes, count included.
inline size_t ListBytes(int32_t n) { return 4 + 2 * static_cast<size_t>(n); }

// Assembles one run list. Equal colours merge, empty runs vanish (but for the
// leading 0-run), and a run that would pass 65535 is cut with an empty run of
// the other colour in between.
class RunWriter {
public:
    struct State {
        uint8_t *pRuns;     // where the first run goes (after the count)
        size_t uCapacity;   // most runs
        size_t uCount;
        uint32_t uCurrent;  // length of the open run
        int nColour;        // its colour
        bool bOverflow;
    };

    RunWriter(uint8_t *pRuns, size_t uCapacity) : m{pRuns, uCapacity, 0, 0, 0, false} {}

    void Add(int nColour, uint64_t uLength) {
        if (uLength == 0) return;
        if (nColour != m.nColour) {
            Emit(m, m.uCurrent);
            m.uCurrent = 0;
            m.nColour = nColour;
        }
        if (m.uCurrent + uLength <= kMaxRun) {
            m.uCurrent += static_cast<uint32_t>(uLength);
            return;
        }
        AddLong(uLength);
    }
    // Encodes nBits bits starting at bit uBitOffset (0-7, from the top) of p[0].
    void AddBits(const uint8_t *p, unsigned uBitOffset, uint64_t nBits);
    // Closes the list; the number of runs written.
    size_t Finish() {
        Emit(m, m.uCurrent);
        m.uCurrent = 0;
        return m.uCount;
    }
    bool Overflowed() const { return m.bOverflow; }

    static void Emit(State &st, uint32_t uRun) {
        if (st.uCount >= st.uCapacity) {
            st.bOverflow = true;
            return;
        }
        StoreRun(st.pRuns, st.uCount++, static_cast<uint16_t>(uRun));
    }

private:
    void AddLong(uint64_t uLength);

    State m;
};

// Walks one run list from its start and hands pixel ranges of it, in rising
// order, to a writer. A list that ends early reads as 0-bits.
class RunCursor {
public:
    RunCursor(const uint8_t *pRuns, int32_t nCount) : m_pRuns(pRuns), m_nCount(nCount > 0 ? nCount : 0) {}
    void CopyTo(RunWriter &writer, uint64_t uFrom, uint64_t uTo);

private:
    const uint8_t *m_pRuns;
    int32_t m_nCount;
    int32_t m_nIndex = 0;
    uint64_t m_uRunStart = 0;
};

// Sets pixels [nStart, nStart + nPixels) of a run list as bits into pOut,
// after clearing (nPixels + 7) / 8 bytes. Reads no run past the last pixel.
void ExpandRuns(const uint8_t *pRuns, int32_t nCount, uint64_t uStart, uint64_t uPixels, uint8_t *pOut);

// Sum of a list's runs, reading exactly nCount runs.
uint64_t SumRuns(const uint8_t *pRuns, int32_t nCount);

} // namespace yx::kernel::rle

namespace yx::kernel::rowheap {

// Layout: header {total size, last block, first free block}, then blocks from
// offset 12, each a 24-byte header {prev, next, in use, prev free, next free,
// data size} and its data. Everything is an offset, so the heap may move.
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kBlockHeaderBytes = 24;
constexpr uint32_t kStep = 256u * 1024u;
constexpr uint32_t kLargeStart = 4u * 1024u * 1024u;

uint8_t *Create(uint32_t uTotal);
void Destroy(uint8_t *pHeap);
uint32_t Total(const uint8_t *pHeap);
inline uint8_t *Data(uint8_t *pHeap, uint32_t uBlock) { return pHeap + uBlock + kBlockHeaderBytes; }
uint32_t DataSize(const uint8_t *pHeap, uint32_t uBlock);
// Each returns the block's offset, or 0 when the heap could not grow; the heap
// may have moved (rpHeap is updated).
uint32_t Allocate(uint8_t *&rpHeap, uint32_t uBytes);
uint32_t Resize(uint8_t *&rpHeap, uint32_t uBlock, uint32_t uBytes, bool bKeepData);
void Free(uint8_t *pHeap, uint32_t uBlock);
// Whether an allocation of uBytes made right after freeing uBlock would be
// served without growing the heap.
bool FitsAfterFree(const uint8_t *pHeap, uint32_t uBlock, uint32_t uBytes);
bool Grow(uint8_t *&rpHeap, uint32_t uBytes);
// Grows for a block of uBytes as rows arrive: ahead of need, geometrically.
bool GrowFor(uint8_t *&rpHeap, uint32_t uBytes);
bool Trim(uint8_t *&rpHeap);

} // namespace yx::kernel::rowheap

namespace yx::kernel {

struct CompressedRowEntry {
    uint32_t uOffset; // run block in the row heap, 0 = never stored
    int32_t nCount;
};

// The record behind pData of a compressed bitmap.
struct CompressedRecord {
    uint8_t *pScratch;       // room for the longest run list of a row
    uint8_t *pEmptyRow;      // run list of a never-stored row wider than 65535, else null
    uint32_t uScratchSize;
    uint8_t *pHeap;
    intptr_t nReserved;
    CompressedRowEntry *pRows; // one per row, right after this record
};

} // namespace yx::kernel
