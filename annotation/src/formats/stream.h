// The byte stream every annotation writer and reader works through: a
// growing memory block or a file of the kernel's redirected I/O.
#pragma once

#include "ann_internal.h"

#include <cstring>

namespace yx::ann {

struct AnnStream {
    int (*readProc)(AnnStream *s, void *dst, uint32_t count);
    int (*writeProc)(AnnStream *s, const void *src, uint32_t count);
    int32_t (*seekProc)(AnnStream *s, int32_t offset, int origin);
    uint8_t *buffer;  // memory: the bytes (a block of Y_OsAlloc when written)
    YFILE fileHandle; // file: redirected I/O handle
    uint32_t capacity;
    uint32_t validSize; // memory: valid bytes; file: the read limit (all bits: none)
    uint32_t position;
    bool isFile;
    bool readOnly;    // memory over the caller's bytes: never grown or freed
    int64_t fileEnd;  // file: its size when known (-1 unknown)
};

// A stream that writes into a new growing block.
void InitMemoryWriter(AnnStream *s);
// A stream over the caller's bytes, for reading only.
void InitMemoryReader(AnnStream *s, const void *bytes, uint32_t size);
// A stream over a redirected file from its current position (pos), reading
// up to limit (0xFFFFFFFF: none).
void InitFileStream(AnnStream *s, YFILE h, uint32_t pos, uint32_t limit);
void FreeMemoryStream(AnnStream *s);

// Bytes that a reader can still get; an upper bound used before anything is
// sized from the data.
uint64_t Remaining(AnnStream *s);

// Writes all bytes or fails with -5.
int WriteAll(AnnStream *s, const void *p, uint32_t n);
int ReadExactSlow(AnnStream *s, void *p, uint32_t n);
// Reads exactly n bytes or fails with -7; memory is read in place, the
// readers' small values came through a call each.
inline int ReadExact(AnnStream *s, void *p, uint32_t n) {
    if (!s->isFile && s->buffer && s->position <= s->validSize && n <= s->validSize - s->position) {
        if (n) std::memcpy(p, s->buffer + s->position, n);
        s->position += n;
        return 1;
    }
    return ReadExactSlow(s, p, n);
}
// The next n bytes of a memory stream in place (and skipped), or null.
inline const uint8_t *TakeInPlace(AnnStream *s, uint32_t n) {
    if (s->isFile || !s->buffer || s->position > s->validSize || n > s->validSize - s->position) return nullptr;
    const uint8_t *p = s->buffer + s->position;
    s->position += n;
    return p;
}

} // namespace yx::ann
