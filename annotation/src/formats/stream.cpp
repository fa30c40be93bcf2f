// Memory and file streams of the annotation formats.
#include "stream.h"

#include <algorithm>
#include <cstring>

namespace yx::ann {
namespace {

// Gives the format readers and writers one AnnStream interface over memory or an open file, by
// filling in its read, write and seek procedures. An Init function must run first; after that the
// procedures keep position in step with the bytes moved. For memory validSize is the end of the
// data, for a file it is the absolute limit for reading. Transfers may come up short, and WriteAll
// and ReadExactSlow turn that into an error status.
constexpr uint32_t kGrowStep = 0x8000;
constexpr uint32_t kFilePiece = 0x7FFF;

// At the end of the data this returns 0, but a position beyond it, which MemSeek allows, returns
// -1. With 100 valid bytes and position 90, a request for 20 gives 10.
int MemRead(AnnStream *s, void *dst, uint32_t count) {
    if (!dst || s->position > s->validSize) return -1;
    const uint32_t n = std::min(count, s->validSize - s->position);
    if (n) std::memcpy(dst, s->buffer + s->position, n);
    s->position += n;
    return static_cast<int>(n);
}

int MemWrite(AnnStream *s, const void *src, uint32_t count) {
    if (!src || s->readOnly) return -1;
    const uint64_t end = static_cast<uint64_t>(s->position) + count;
    if (end > s->capacity) {
        // At least doubled: growing by one step at a time copies the block
        // over and over, which made large saves quadratic.
        const uint64_t need = std::max<uint64_t>(end, 2ull * s->capacity);
        // Rounds up to whole steps: a first write of 10 bytes allocates 0x8000, and one ending at
        // 0x9000 then grows to 0x10000. Near the top of the 32-bit range doubling is held to
        // 0xFFFF8000 unless the data itself needs more.
        const uint64_t want = std::min<uint64_t>((need + kGrowStep - 1) / kGrowStep * kGrowStep,
                                                 std::max<uint64_t>((end + kGrowStep - 1) / kGrowStep * kGrowStep,
                                                                    0xFFFF8000ull));
        if (want <= 0xFFFFFFFFull) {
            void *p = s->buffer ? Y_OsReAlloc(s->buffer, static_cast<uint32_t>(want))
                                : Y_OsAlloc(static_cast<uint32_t>(want));
            // If growing fails the old block and capacity stand, and the write below stores what
            // still fits and returns the short count.
            if (p) {
                s->buffer = static_cast<uint8_t *>(p);
                s->capacity = static_cast<uint32_t>(want);
            }
        }
    }
    if (s->position > s->capacity) return -1;
    const uint32_t n = std::min(count, s->capacity - s->position);
    if (n) std::memcpy(s->buffer + s->position, src, n);
    s->position += n;
    s->validSize = std::max(s->validSize, s->position);
    return static_cast<int>(n);
}

int32_t MemSeek(AnnStream *s, int32_t offset, int origin) {
    int64_t p;
    switch (origin) {
    case 0: p = offset; break;
    case 1: p = static_cast<int64_t>(s->position) + offset; break;
    case 2: p = static_cast<int64_t>(s->validSize) + offset; break;
    default: return -1;
    }
    // The result is a signed 32-bit position with negative values meaning failure, so larger
    // positions are refused and the old one is kept.
    if (p < 0 || p > 0x7FFFFFFF) return -1;
    s->position = static_cast<uint32_t>(p);
    return static_cast<int32_t>(p);
}

int FileRead(AnnStream *s, void *dst, uint32_t count) {
    if (s->position > s->validSize) return 0;
    uint32_t want = std::min(count, s->validSize - s->position);
    auto *out = static_cast<uint8_t *>(dst);
    uint32_t total = 0;
    while (want > 0) {
        // Large requests go in pieces: 100000 bytes take three reads of 32767 and one of 1699. A
        // short piece does not stop the loop; only 0 or an error does, and what came before is
        // still returned.
        const int got = Y_RedirectedRead(s->fileHandle, out + total, std::min(want, kFilePiece));
        if (got <= 0) break;
        total += static_cast<uint32_t>(got);
        want -= static_cast<uint32_t>(got);
    }
    s->position += total;
    return static_cast<int>(total);
}

// The limit in validSize is not consulted here; it bounds reading only.
int FileWrite(AnnStream *s, const void *src, uint32_t count) {
    if (count == 0) return 0;
    const auto *in = static_cast<const uint8_t *>(src);
    uint32_t total = 0;
    while (total < count) {
        const int put = Y_RedirectedWrite(s->fileHandle, in + total, std::min(count - total, kFilePiece));
        if (put <= 0) break;
        total += static_cast<uint32_t>(put);
    }
    s->position += total;
    return static_cast<int>(total);
}

int32_t FileSeek(AnnStream *s, int32_t offset, int origin) {
    const int32_t r = Y_RedirectedSeek(s->fileHandle, offset, origin);
    // A failed seek leaves position as it was.
    if (r >= 0) s->position = static_cast<uint32_t>(r);
    return r;
}

} // namespace

void InitMemoryWriter(AnnStream *s) {
    std::memset(s, 0, sizeof *s);
    s->readProc = MemRead;
    s->writeProc = MemWrite;
    s->seekProc = MemSeek;
    // Marks the file's end as not yet measured; see Remaining.
    s->fileEnd = -1;
}

void InitMemoryReader(AnnStream *s, const void *bytes, uint32_t size) {
    InitMemoryWriter(s);
    // The const can be dropped because readOnly makes MemWrite refuse and FreeMemoryStream leave
    // the buffer to its owner.
    s->buffer = const_cast<uint8_t *>(static_cast<const uint8_t *>(bytes));
    s->capacity = s->validSize = size;
    s->readOnly = true;
}

void InitFileStream(AnnStream *s, YFILE h, uint32_t pos, uint32_t limit) {
    std::memset(s, 0, sizeof *s);
    s->readProc = FileRead;
    s->writeProc = FileWrite;
    s->seekProc = FileSeek;
    s->fileHandle = h;
    // Only recorded, not sought: the handle must already stand at pos.
    s->position = pos;
    s->validSize = limit;
    s->isFile = true;
    s->fileEnd = -1;
}

void FreeMemoryStream(AnnStream *s) {
    if (!s->readOnly && s->buffer) Y_OsFree(s->buffer);
    s->buffer = nullptr;
    s->capacity = s->validSize = s->position = 0;
}

uint64_t Remaining(AnnStream *s) {
    uint64_t end = s->validSize;
    if (s->isFile) {
        // The end of the file is measured once and remembered, and the file position is put back
        // afterwards. If it cannot be measured, the largest signed position stands in and the
        // stream's limit decides.
        if (s->fileEnd < 0) {
            const int32_t here = Y_RedirectedSeek(s->fileHandle, 0, 1);
            const int32_t size = Y_RedirectedSeek(s->fileHandle, 0, 2);
            if (here >= 0) Y_RedirectedSeek(s->fileHandle, here, 0);
            s->fileEnd = size >= 0 ? size : 0x7FFFFFFF;
        }
        end = std::min<uint64_t>(end, static_cast<uint64_t>(s->fileEnd));
    }
    // With limit 1500, a file of 1200 bytes and position 1000, 200 bytes remain. A position past
    // the end gives 0 rather than wrapping.
    return end > s->position ? end - s->position : 0;
}

int WriteAll(AnnStream *s, const void *p, uint32_t n) {
    if (n == 0) return 1;
    // A partial write is a failure, but the bytes that did go out are not taken back.
    return s->writeProc(s, p, n) == static_cast<int>(n) ? 1 : YX_ERR_WRITE;
}

int ReadExactSlow(AnnStream *s, void *p, uint32_t n) {
    if (n == 0) return 1;
    return s->readProc(s, p, n) == static_cast<int>(n) ? 1 : YX_ERR_READ;
}

} // namespace yx::ann
