// The buffered byte reader through which all stream parsing and decoding
// read: blocks come from the parameter record's byte source.
#include "cmp_internal.h"

#include <cstring>

namespace yx::cmp {
namespace {

// Serves bytes to the parsers out of blocks fetched from the source callback, so that they need
// not know where a block ends. The state is in t.reader: the current block with its stream offset,
// a cursor and the count of bytes left. Reads, skips and seeks stay inside the block where they
// can and go through Fill otherwise, so a pointer into a block holds only until the next fill.
constexpr int32_t kMaxRequest = 65534;

// Asks the source for the block at nPos (-1: the bytes that follow).
int Fill(YorlCmpThreadData &t, int32_t nPos, int32_t nWant) {
    CmpByteReader &r = t.reader;
    if (!t.params.pfnSource) return kErrNoSource;
    // The read-ahead is added to what is needed. At its usual 0xFFFF the sum exceeds the cap, so a
    // full request goes out.
    int64_t want = static_cast<int64_t>(nWant > 0 ? nWant : 1) + r.nReadAhead;
    if (want > kMaxRequest) want = kMaxRequest;
    // a fresh reader starts where it was put, not where the source stands
    if (nPos < 0 && !r.pBlock) nPos = r.nBlockOffset;
    uint8_t *buf = nullptr;
    int32_t count = static_cast<int32_t>(want), end = 0;
    const int32_t offset = nPos >= 0 ? nPos : r.nBlockOffset + r.nInBlock;
    const int status = t.params.pfnSource(&buf, nPos, &count, &end);
    // A smaller read-ahead set by a seek lasts for one request: 100 asks for 101 bytes once, then
    // full blocks follow.
    r.nReadAhead = 0xFFFF;
    if (status != 0) return status;
    // a source with nothing more is dry, whether or not it says so
    if (count <= 0 || !buf) return kErrDry;
    if (count > want) count = static_cast<int32_t>(want);
    r.pBlock = buf;
    r.pCursor = buf;
    r.nInBlock = count;
    r.nLeft = count;
    r.nBlockOffset = offset;
    return kCmpOk;
}

} // namespace

void CmpReaderReset(YorlCmpThreadData &t) {
    t.reader = CmpByteReader{};
    t.reader.nReadAhead = 0xFFFF;
}

int32_t CmpReaderPosition(const YorlCmpThreadData &t) {
    // Offset of the next unread byte: a block at 1000 with 500 bytes, 200 of them left, gives
    // 1300.
    return t.reader.nBlockOffset + t.reader.nInBlock - t.reader.nLeft;
}

int CmpReaderSeek(YorlCmpThreadData &t, int32_t nPos, int32_t nReadAhead) {
    CmpByteReader &r = t.reader;
    if (nPos < 0) return kErrDry;
    if (nReadAhead > 0) r.nReadAhead = nReadAhead;
    const int64_t end = static_cast<int64_t>(r.nBlockOffset) + r.nInBlock;
    // The block's end counts as inside; nothing is left then, and the next read fetches the
    // following block.
    if (r.pBlock && nPos >= r.nBlockOffset && nPos <= end) {
        r.nLeft = static_cast<int32_t>(end - nPos);
        r.pCursor = r.pBlock + (nPos - r.nBlockOffset);
        return kCmpOk;
    }
    // A short gap forward is crossed by reading on instead of moving the source. A next block too
    // short to reach the target is dry.
    if (r.pBlock && nPos > end && nPos <= end + 512) {
        int status = Fill(t, -1, static_cast<int32_t>(nPos - end + 1));
        if (status != kCmpOk) return status;
        if (nPos >= r.nBlockOffset + static_cast<int64_t>(r.nInBlock)) return kErrDry;
        r.nLeft = r.nBlockOffset + r.nInBlock - nPos;
        r.pCursor = r.pBlock + (nPos - r.nBlockOffset);
        return kCmpOk;
    }
    return Fill(t, nPos, 1);
}

int CmpReaderSkip(YorlCmpThreadData &t, int32_t n) {
    // Formed in 64 bits, since n may be negative or overflow the position.
    const int64_t target = static_cast<int64_t>(CmpReaderPosition(t)) + n;
    if (target < 0 || target > INT32_MAX) return kErrDry;
    return CmpReaderSeek(t, static_cast<int32_t>(target), 0);
}

int CmpReaderRead(YorlCmpThreadData &t, void *pDst, int32_t n) {
    CmpByteReader &r = t.reader;
    auto *d = static_cast<uint8_t *>(pDst);
    while (n > 0) {
        if (r.nLeft <= 0) {
            // On failure the bytes copied so far stay consumed.
            int status = Fill(t, -1, n);
            if (status != kCmpOk) return status;
        }
        const int32_t k = n < r.nLeft ? n : r.nLeft;
        std::memcpy(d, r.pCursor, static_cast<size_t>(k));
        r.pCursor += k;
        r.nLeft -= k;
        d += k;
        n -= k;
    }
    return kCmpOk;
}

int CmpReaderRequest(YorlCmpThreadData &t, uint8_t **ppBuf, int32_t nPos, int32_t *pnCount, int32_t *pnMode) {
    CmpByteReader &r = t.reader;
    int status;
    // The position counts only for a copy (2) or the start of a run (4); a skip or a continued run
    // goes on from the cursor.
    if (nPos >= 0 && (*pnMode == 2 || *pnMode == 4)) {
        status = CmpReaderSeek(t, nPos, 0);
        if (status != kCmpOk) return status;
    }
    switch (*pnMode) {
    case 2:
        return CmpReaderRead(t, *ppBuf, *pnCount);
    case 3:
        return CmpReaderSkip(t, *pnCount);
    case 4:
        // A run lends pieces of the block without copying. For 1000 bytes with 600 left, the first
        // call gives 600 and mode 0, the next 400 and mode 1, provided the new block holds them.
        r.nWanted = *pnCount;
        [[fallthrough]];
    case 0: {
        if (r.nWanted <= 0) {
            *pnCount = 0;
            *pnMode = 1;
            return kCmpOk;
        }
        if (r.nLeft <= 0) {
            status = Fill(t, -1, r.nWanted);
            // Running dry ends a run with a count of 0, not an error.
            if (status == kErrDry) {
                *pnCount = 0;
                *pnMode = 1;
                return kCmpOk;
            }
            if (status != kCmpOk) return status;
        }
        const int32_t k = r.nWanted < r.nLeft ? r.nWanted : r.nLeft;
        *ppBuf = r.pCursor;
        *pnCount = k;
        r.pCursor += k;
        r.nLeft -= k;
        r.nWanted -= k;
        *pnMode = r.nWanted == 0 ? 1 : 0;
        return kCmpOk;
    }
    default:
        return kErrRequestMode;
    }
}

int CmpReaderNextBlock(YorlCmpThreadData &t) {
    // Drops the unread bytes, so the position moves to the block's end.
    t.reader.nLeft = 0;
    t.reader.pCursor = t.reader.pBlock ? t.reader.pBlock + t.reader.nInBlock : nullptr;
    return Fill(t, -1, kMaxRequest);
}

// ---- the memory source of buffer decodes -----------------------------------------------
void CmpSetMemorySource(YorlCmpThreadData &t, const uint8_t *p, int32_t n) {
    // Only the pointer is kept, so the data must outlive the decode.
    t.pSourceBlock = p;
    t.nSourceSize = n;
    t.nStreamPosition = 0;
}

} // namespace yx::cmp
